/*
 * Chooses the reason text for each way a popup closes; an empty reason means that none has been
 * written yet.
 */
#include "popup/close_reason.h"

namespace nubelo {

std::u16string CreationPreset(bool timed) { return timed ? std::u16string() : std::u16string(kOkClick); }

ClickRule RuleForClick(Control control, bool timed) {
    switch (control) {
    case Control::Ok:
        return {true, kOkClick};
    case Control::Exit:
        return {true, kExit};
    default:  // the popup's surface
        if (timed) return {true, kClick};
        return {};
    }
}

// The index must be a single digit, as it is added to u'0': 2 gives "BUTTON2".
std::u16string ButtonResult(int index) { return u"BUTTON" + std::u16string(1, char16_t(u'0' + index)); }

void FillReasonAtClose(std::u16string& closedBy) {
    if (closedBy.empty()) closedBy = kAutoClose;
}

}  // namespace nubelo
