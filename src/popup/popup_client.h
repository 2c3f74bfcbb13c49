// Where a popup's request comes from and where its outcome goes. frmPopup
// is one engine for both classes: a Display popup reads the thread's request
// and writes the thread's ClosedBy by the last-writer rules; a notification
// reads its own settings and keeps its own result. The column needs neither:
// it sees tagged windows and heights only.
//
// Both are called on the popup's thread, from inside the popup's handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/window_values.h"
#include "popup/popup_request.h"
#include "popup/manners.h"

namespace nubelo {

// What only a notification turns on; a Display popup keeps every default.
struct PopupOptions {
    std::vector<std::u16string> buttons;  // captions, in place of the OK image
    int32_t progress = -1;                // -1: no bar; 0 to 100
    bool pauseOnHover = false;            // the countdown stops under the pointer
    std::u16string iconFile;              // replaces the icon's picture when it loads
    std::optional<PopupManners> manners;  // a notification's; none for Display
    bool live = false;                    // the request may change while shown
    bool fitContent = false;              // the face fits its content, its text shown as it is
};

// The slot that a popup gave up for this one: its title (the identity tag,
// so that every build sorts the new popup where it stood, at its age) and its
// rectangle on the screen.
struct TakenSlot {
    std::u16string title;
    PixelRect rect;
};

class PopupSource {
public:
    virtual ~PopupSource() = default;
    // At load, just before the popup would list the others and place itself:
    // a slot handed over by the popup that this one replaces, which has
    // given up its title by now. nullopt: a place of its own, as every
    // Display popup takes.
    virtual std::optional<TakenSlot> TakeSlot() { return std::nullopt; }
    // The request as it stands now. Read at load, and again wherever the
    // popup's life tests it afresh (the countdown, the layout); the load may
    // write a raised size back into it.
    virtual PopupRequest& Request() = 0;
    virtual const PopupOptions& Options() = 0;
};

class PopupOutcome {
public:
    virtual ~PopupOutcome() = default;
    // At load, once the request's timing is known.
    virtual void Preset(bool timed) = 0;
    // A click decided the close: called just before the window closes.
    virtual void Chosen(std::u16string_view reason) = 0;
    // The countdown ran out: called just before the window closes.
    virtual void TimeUp() = 0;
    // Every close, from the close handler, whoever asked for it.
    virtual void Closing() = 0;
    // The first end of the slide-in.
    virtual void SlidIn() = 0;
    // One of the buttons (1 to 3) was clicked; the close follows.
    virtual void ButtonClicked(int32_t index) = 0;
    // The window is gone.
    virtual void Gone() = 0;
};

}  // namespace nubelo
