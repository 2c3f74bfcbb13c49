/*
 * Gives COM clients the journal of outcomes as a collection. Create fills a vector of entries, and
 * from then on the collection, its enumerators and its entries each hold a share of it, so an
 * entry stays usable after the collection is released. Item and Find turn their argument into a
 * position in that vector and the enumerator walks the positions from 0; all three end in
 * HistoryEntryObject::Make. An entry keeps its position, not a copy, and converts times and text
 * when a property is read.
 */
#include "component/history_object.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "component/com_guard.h"
#include "component/single_interface.h"
#include "component/type_library.h"
#include "core/ascii_text.h"
#include "platform/win32/automation_values.h"
#include "platform/win32/journal_files.h"

namespace nubelo::component {
namespace {

constexpr wchar_t kHistorySource[] = L"Nubelo.History";

HRESULT HistoryFail(HRESULT failure, const std::u16string& description) {
    return ReportError(failure, description, IID_IHistory, kHistorySource);
}

// The journal's UTC time as a Date of the local clock.
HRESULT LocalDate(int64_t utcMs, DATE* out) {
    ULARGE_INTEGER ticks{};
    // utcMs counts from 1970, which lies 11644473600000 ms after the start of FILETIME in 1601. A
    // utcMs of 0 thus becomes 116444736000000000 ticks.
    ticks.QuadPart = uint64_t(utcMs + 11644473600000) * 10000;  // 100 ns since 1601
    const FILETIME utcTime{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc{}, local{};
    // SystemTimeToTzSpecificLocalTime applies the daylight saving rule for the date being
    // converted, not the offset in force now, so a summer entry read in winter keeps its summer
    // hour. The null stands for the current time zone.
    if (!FileTimeToSystemTime(&utcTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return E_FAIL;
    // SystemTimeToVariantTime does not carry milliseconds into the DATE, so they are set aside and
    // added below as a fraction of a day: 500 ms adds 500 / 86400000, about 0.0000058. Plain
    // addition is right only for dates that are not negative, since the fraction of a negative
    // DATE counts the other way.
    const WORD ms = local.wMilliseconds;
    local.wMilliseconds = 0;
    if (!SystemTimeToVariantTime(&local, out)) return E_FAIL;
    *out += ms / 86400000.0;  // every date of the journal lies after 1899
    return S_OK;
}

// One entry of a snapshot.
class HistoryEntryObject final
    : public SingleInterface<IHistoryEntry, TypeInfoDispatch<IHistoryEntry>, &IID_IDispatch> {
public:
    // index must lie inside the snapshot, as Entry() does not check it again. The allocation may
    // throw, so callers run this under Guarded. The new object goes out without another AddRef:
    // its first reference is the caller's.
    static HRESULT Make(const HistorySnapshot& entries, size_t index, IHistoryEntry** result) {
        *result = nullptr;
        win32::ComPtr<ITypeInfo> typeInfo;
        NUBELO_RETURN_IF_FAILED(LoadModuleTypeInfo(TypeLibrary::Notification, IID_IHistoryEntry, typeInfo.put()));
        *result = new HistoryEntryObject(std::move(typeInfo), entries, index);
        return S_OK;
    }

    // An entry with no shown time answers Empty with S_OK. The type is set only after the
    // conversion has worked, so a failure leaves the VARIANT Empty too.
    STDMETHODIMP get_ShownAt(VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        if (!Entry().shownAtMs) return S_OK;
        DATE date = 0;
        NUBELO_RETURN_IF_FAILED(LocalDate(*Entry().shownAtMs, &date));
        V_VT(value) = VT_DATE;
        V_DATE(value) = date;
        return S_OK;
    }
    STDMETHODIMP get_ClosedAt(DATE* value) override {
        if (!value) return E_POINTER;
        *value = 0;
        return LocalDate(Entry().closedAtMs, value);
    }
    STDMETHODIMP get_Tag(BSTR* value) override { return win32::CopyOut(Entry().tag, value); }
    STDMETHODIMP get_Header(BSTR* value) override { return win32::CopyOut(Entry().header, value); }
    STDMETHODIMP get_Body(BSTR* value) override { return win32::CopyOut(Entry().body, value); }
    STDMETHODIMP get_Result(BSTR* value) override { return win32::CopyOut(Entry().result, value); }
    // VARIANT_TRUE is -1; a plain 1 would not compare equal to True in a script.
    STDMETHODIMP get_Seen(VARIANT_BOOL* value) override {
        if (!value) return E_POINTER;
        *value = Entry().seen ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    HistoryEntryObject(win32::ComPtr<ITypeInfo> typeInfo, HistorySnapshot entries, size_t index)
        : SingleInterface(std::move(typeInfo)), entries_(std::move(entries)), index_(index) {}
    ~HistoryEntryObject() override = default;
    // The reference stays good for the life of this object: entries_ holds the vector, and nobody
    // can change it through the const pointer.
    const JournalEntry& Entry() const { return (*entries_)[index_]; }

    HistorySnapshot entries_;
    size_t index_;
};

// For Each over a snapshot, newest first.
class HistoryEnumerator final : public SingleInterface<IEnumVARIANT> {
public:
    HistoryEnumerator(HistorySnapshot entries, size_t next) : entries_(std::move(entries)), next_(next) {}

    // Hands out up to count entries and returns S_FALSE when fewer were left. Over 3 entries,
    // Next(2) gives two and S_OK, and a second Next(2) gives one, *fetched 1 and S_FALSE. fetched
    // may be null only for a count of 0 or 1, where the return value alone tells whether an item
    // came.
    STDMETHODIMP Next(ULONG count, VARIANT* items, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (count && !items) return E_POINTER;
        if (count > 1 && !fetched) return E_INVALIDARG;
        ULONG done = 0;
        for (; done < count && next_ < entries_->size(); ++done, ++next_) {
            IHistoryEntry* entry = nullptr;
            const HRESULT hr = Guarded([&] { return HistoryEntryObject::Make(entries_, next_, &entry); });
            // The entries already stored are released and *fetched is still 0, so after a failure
            // the caller has nothing to free.
            if (FAILED(hr)) {
                for (ULONG i = 0; i < done; ++i) VariantClear(&items[i]);
                return hr;
            }
            // VariantInit, not VariantClear: the caller's array may hold garbage, which must not
            // be taken for a value to free. The VARIANT then takes over the reference in entry.
            VariantInit(&items[done]);
            V_VT(&items[done]) = VT_DISPATCH;
            V_DISPATCH(&items[done]) = entry;
        }
        if (fetched) *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    // Comparing count with what is left keeps next_ from passing the end. At position 3 of 5,
    // Skip(2) moves to 5 and returns S_OK, while Skip(4) also stops at 5 but returns S_FALSE.
    STDMETHODIMP Skip(ULONG count) override {
        const size_t left = entries_->size() - next_;
        next_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        next_ = 0;
        return S_OK;
    }
    // The clone starts at the current position and then moves on its own; only the snapshot is
    // shared.
    STDMETHODIMP Clone(IEnumVARIANT** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        return Guarded([&] {
            *result = new HistoryEnumerator(entries_, next_);
            return S_OK;
        });
    }

private:
    HistorySnapshot entries_;
    // Position of the next entry, from 0 to entries_->size() inclusive. Skip's unsigned
    // subtraction relies on it never being larger.
    size_t next_;
};

}  // namespace

HistoryObject::HistoryObject(win32::ComPtr<ITypeInfo> typeInfo, HistorySnapshot entries)
    : TypeInfoDispatch(std::move(typeInfo)), entries_(std::move(entries)) {}

HRESULT HistoryObject::Create(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    // Clears what an earlier call left on this thread, so that a description found after a failure
    // belongs to this call.
    SetErrorInfo(0, nullptr);
    win32::ComPtr<ITypeInfo> typeInfo;
    NUBELO_RETURN_IF_FAILED(LoadModuleTypeInfo(TypeLibrary::Notification, IID_IHistory, typeInfo.put()));
    // Writable only here, while it is filled; the object takes it as a pointer to a const vector.
    auto entries = std::make_shared<std::vector<JournalEntry>>();
    if (std::unique_ptr<JournalFiles> files = win32::OpenUserJournal()) {
        if (ReadJournal(*files, *entries) == JournalRead::Unreadable)
            return HistoryFail(HRESULT_FROM_WIN32(ERROR_READ_FAULT),
                        u"The journal of outcomes in " + win32::UserJournalFolder() + u" exists but cannot be read");
    }
    return win32::HandOut(new HistoryObject(std::move(typeInfo), std::move(entries)), iid, result);
}

// IUnknown is reachable through both bases, so it is answered through IHistory each time: COM
// compares IUnknown pointers to tell whether two references mean the same object.
STDMETHODIMP HistoryObject::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHistory) {
        *result = static_cast<IHistory*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
        *result = static_cast<ISupportErrorInfo*>(this);
    } else {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) HistoryObject::AddRef() { return references_.AddRef(); }

STDMETHODIMP_(ULONG) HistoryObject::Release() {
    const ULONG left = references_.Release();
    // No member may be touched after the delete, hence the count in a local.
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP HistoryObject::get_Item(LONG index, IHistoryEntry** entry) {
    SetErrorInfo(0, nullptr);
    if (!entry) return E_POINTER;
    *entry = nullptr;
    return Guarded([&] {
        const size_t count = entries_->size();
        // The test for less than 1 comes first, so a negative index never reaches the cast to
        // size_t. With 3 entries, Item(3) reads position 2 and Item(4) fails with DISP_E_BADINDEX.
        if (index < 1 || size_t(index) > count)
            return HistoryFail(DISP_E_BADINDEX, u"Item takes an index from 1 (the newest) to Count (" +
                                             WidenAscii(IntegerText(static_cast<long long>(count))) + u")");
        return HistoryEntryObject::Make(entries_, size_t(index - 1), entry);
    });
}

STDMETHODIMP HistoryObject::get_Count(LONG* value) {
    if (!value) return E_POINTER;
    *value = LONG(entries_->size());
    return S_OK;
}

STDMETHODIMP HistoryObject::get__NewEnum(IUnknown** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    // Each For Each gets an enumerator of its own, so nested loops over one collection do not
    // disturb each other.
    return Guarded([&] {
        *value = new HistoryEnumerator(entries_, 0);
        return S_OK;
    });
}

STDMETHODIMP HistoryObject::Find(BSTR tag, IHistoryEntry** entry) {
    SetErrorInfo(0, nullptr);
    if (!entry) return E_POINTER;
    *entry = nullptr;
    return Guarded([&] {
        const JournalEntry* found = LatestWithTag(*entries_, win32::TextOf(tag));
        if (!found) return S_OK;  // Nothing
        // found points into the snapshot's own array, so its distance from data() is the entry's
        // index.
        return HistoryEntryObject::Make(entries_, size_t(found - entries_->data()), entry);
    });
}

// IHistory is the interface that HistoryFail names in its error objects.
STDMETHODIMP HistoryObject::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IHistory ? S_OK : S_FALSE;
}

}  // namespace nubelo::component
