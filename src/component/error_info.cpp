#include <windows.h>
#include <oleauto.h>

#include "component/com_guard.h"
#include "nubelo.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/wide_text.h"

namespace nubelo::component {

HRESULT ReportError(HRESULT failure, const std::u16string& description) noexcept {
    return ReportError(failure, description, IID__Display, L"Nubelo.Display");
}

HRESULT ReportError(HRESULT failure, const std::u16string& description, REFIID iid,
                    const wchar_t* source) noexcept {
    win32::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put()))) return failure;
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source));
    // The description is copied by the error object; it needs a terminator.
    try {
        std::wstring text = win32::WideString(description);
        create->SetDescription(text.data());
    } catch (...) {
        // The error still goes out, without its text.
    }
    win32::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put()))))
        SetErrorInfo(0, info.get());
    return failure;
}

}  // namespace nubelo::component
