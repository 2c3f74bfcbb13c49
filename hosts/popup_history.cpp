/*
 * Reads journal entries through a COM object and turns each into one line of five tab-separated
 * fields: closing time, tag, result, yes or no for seen, and header. Print needs Asked to have
 * returned true first, because CountAsked reads args[0] without testing for an empty list. The
 * count is settled before the COM object is created, and the lines gather in one string that goes
 * to out in a single call.
 */
#include "popup_history.h"

#include <windows.h>
#include <oleauto.h>

#include <cwchar>

#include "host_support.h"
#include "nubelo_notification.h"

namespace popup_history {
namespace {

constexpr long kDefaultCount = 20;

// A field as one piece of a tab-separated line.
std::wstring Escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\t') out += L"\\t";
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\\') out += L"\\\\";
        else if (c == L'\r') out += L"\\r";
        else out += c;
    }
    return out;
}

// A Date of the local clock in ISO 8601, to the second.
std::wstring IsoText(DATE date) {
    SYSTEMTIME t{};
    if (!VariantTimeToSystemTime(date, &t)) return L"";
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::wstring Text(IHistoryEntry* entry, HRESULT (STDMETHODCALLTYPE IHistoryEntry::*get)(BSTR*)) {
    BSTR value = nullptr;
    std::wstring text;
    // SysStringLen takes the length stored with the BSTR, so text after an embedded null character
    // is kept. A failed or null read gives an empty field, and the line keeps its five columns.
    if (SUCCEEDED((entry->*get)(&value)) && value) text.assign(value, SysStringLen(value));
    SysFreeString(value);
    return text;
}

std::wstring Line(IHistoryEntry* entry) {
    DATE closedAt = 0;
    VARIANT_BOOL seen = VARIANT_FALSE;
    entry->get_ClosedAt(&closedAt);
    entry->get_Seen(&seen);
    return IsoText(closedAt) + L"\t" + Escaped(Text(entry, &IHistoryEntry::get_Tag)) + L"\t" +
           Escaped(Text(entry, &IHistoryEntry::get_Result)) + L"\t" + (seen ? L"yes" : L"no") + L"\t" +
           Escaped(Text(entry, &IHistoryEntry::get_Header)) + L"\n";
}

// --history, --history N or --history=N; -1 for anything else.
long CountAsked(const std::vector<std::wstring>& args) {
    std::wstring value;
    if (args[0].size() > 10 && args[0][9] == L'=') {
        if (args.size() != 1) return -1;
        value = args[0].substr(10);
    } else if (args.size() == 1) {
        return kDefaultCount;
    } else if (args.size() == 2) {
        value = args[1];
    } else {
        return -1;
    }
    // At most nine digits, so the sum cannot pass 999999999 and fits a 32-bit long. Zero is
    // accepted and prints nothing.
    if (value.empty() || value.size() > 9) return -1;
    long count = 0;
    for (wchar_t c : value) {
        if (c < L'0' || c > L'9') return -1;
        count = count * 10 + (c - L'0');
    }
    return count;
}

}  // namespace

bool Asked(const std::vector<std::wstring>& args) {
    return !args.empty() && (args[0] == L"--history" || args[0].rfind(L"--history=", 0) == 0);
}

int Print(const std::vector<std::wstring>& args, const std::function<void(const std::wstring&)>& out,
          const std::function<void(const std::wstring&)>& fail) {
    const long wanted = CountAsked(args);
    if (wanted < 0) {
        fail(L"--history takes one whole number of entries, and no other option (--help lists the options)");
        return 2;
    }
    IHistory* history = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_History, nullptr, CLSCTX_INPROC_SERVER, IID_IHistory,
                                        reinterpret_cast<void**>(&history));
    if (FAILED(hr)) {
        std::wstring why = host::ErrorInfoText();
        const std::string code = host::HrText(hr);
        fail(L"cannot read the journal of outcomes: " + (why.empty() ? L"" : why + L" ") + L"(" +
             std::wstring(code.begin(), code.end()) + L")");
        return 1;
    }
    LONG count = 0;
    history->get_Count(&count);
    std::wstring lines;
    // Items count from 1, and the smaller of count and wanted ends the loop: with 5 entries and 20
    // asked, items 1 to 5 are read.
    for (LONG i = 1; i <= count && i <= wanted; ++i) {
        IHistoryEntry* entry = nullptr;
        if (FAILED(history->get_Item(i, &entry)) || !entry) break;
        lines += Line(entry);
        entry->Release();
    }
    history->Release();
    if (!lines.empty()) out(lines);
    return 0;
}

}  // namespace popup_history
