// What a call of the notification engine that failed tells a COM client: one
// table for each of the engine's error enums, giving each error its HRESULT
// and the description that goes into the error object.
#pragma once

#include <windows.h>

#include <string_view>

#include "core/tag_letter.h"
#include "popup/notification.h"

namespace nubelo::component {

// A call that the notification's state does not allow (E_NOT_VALID_STATE).
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE), as a constant.
inline constexpr HRESULT kNotValidState = static_cast<HRESULT>(0x80070000u | ERROR_INVALID_STATE);

struct ErrorReport {
    HRESULT hr = E_FAIL;
    std::u16string_view description;
};

// The report of an error other than None.
ErrorReport ReportOf(Notification::ShowError error);
ErrorReport ReportOf(Notification::AddButtonError error);
ErrorReport ReportOf(TagProblem problem);

}  // namespace nubelo::component
