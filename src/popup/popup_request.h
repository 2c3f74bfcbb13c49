// What a popup is asked to show: the eight request settings that a Display
// object writes for its thread, and that a notification fills from its own.
#pragma once

#include <cstdint>
#include <string>

namespace nubelo {

// The eight request settings, with their initial values.
struct PopupRequest {
    int16_t Icon = 0;
    std::u16string Header;
    std::u16string Body;
    int32_t DisplayTimeSeconds = 0;
    int32_t PopupHeight = 0;
    int32_t PopupWidth = 0;
    int16_t TransparencyLevel = 0;
    int16_t ModalForm = 0;  // stored exactly as passed; modal only when -1

    bool Timed() const { return DisplayTimeSeconds > 0; }
};

}  // namespace nubelo
