#include <windows.h>
#include <oleauto.h>

#include "component/com_guard.h"
#include "component/com_ptr.h"
#include "nubelo.h"

namespace nubelo::component {

HRESULT ReportError(HRESULT failure, const std::u16string& description) noexcept {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put()))) return failure;
    create->SetGUID(IID__Display);
    create->SetSource(const_cast<LPOLESTR>(L"Nubelo.Display"));
    // The description is copied by the error object; it needs a terminator.
    try {
        std::wstring text(description.begin(), description.end());
        create->SetDescription(text.data());
    } catch (...) {
        // The error still goes out, without its text.
    }
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put()))))
        SetErrorInfo(0, info.get());
    return failure;
}

}  // namespace nubelo::component
