// The History class: the journal of outcomes as an automation collection,
// read-only. The object reads the journal once, when it is made, and its
// entries and enumerators share that snapshot; nothing of it changes
// afterwards, so every call may come from any thread.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "component/type_info_dispatch.h"
#include "core/journal.h"
#include "nubelo_notification.h"
#include "platform/win32/module_ref.h"

namespace nubelo::component {

using HistorySnapshot = std::shared_ptr<const std::vector<JournalEntry>>;  // newest first

class HistoryObject final : public TypeInfoDispatch<IHistory>, public ISupportErrorInfo {
public:
    // The class factory's creation function. A journal that exists but
    // cannot be read fails it, with a description; no journal gives an
    // empty collection.
    static HRESULT Create(REFIID iid, void** result);

    STDMETHODIMP QueryInterface(REFIID iid, void** result) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IHistory
    STDMETHODIMP get_Item(LONG index, IHistoryEntry** entry) override;
    STDMETHODIMP get_Count(LONG* value) override;
    STDMETHODIMP get__NewEnum(IUnknown** value) override;
    STDMETHODIMP Find(BSTR tag, IHistoryEntry** entry) override;

    // ISupportErrorInfo: IHistory reports its errors through IErrorInfo.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    HistoryObject(win32::ComPtr<ITypeInfo> typeInfo, HistorySnapshot entries);
    ~HistoryObject() = default;
    HistoryObject(const HistoryObject&) = delete;
    HistoryObject& operator=(const HistoryObject&) = delete;

    win32::ObjectReferences references_;  // first in, last out
    HistorySnapshot entries_;
};

}  // namespace nubelo::component
