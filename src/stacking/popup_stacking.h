// A popup's part in the shared column: its listing sink, its roster, the
// geometry queries and the placement, re-stack and make-room steps.
#pragma once

#include <cstdint>
#include <memory>

#include "core/thread_state.h"
#include "platform/desktop.h"
#include "stacking/window_walk.h"

namespace nubelo {

class PopupStacking {
public:
    PopupStacking(Desktop& desktop, ThreadState& state, PopupWindow& window);

    // The sink handed to every walk this popup makes (the popup window itself).
    void SetSink(std::weak_ptr<IEnumWindowsSink> sink);

    // The sink's EnumWindow: collects a tagged window into the thread's list.
    void EnumWindow(int32_t hWnd, int16_t& bStop);

    // Load steps 10 to 12: empty the list, walk, refresh WindowCount.
    void ListOtherPopups();
    void PlaceNewPopup();
    // fromTimer: the periodic re-stack (which popups of one thread share
    // within a period); false for the re-stack of a closing popup.
    void ReOrderWindowPosition(bool fromTimer);
    void MoveDownTick();  // tick of tmrMoveDown

    void GetWorkArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height);
    int32_t TargetTop() const { return TargetTop_; }

private:
    Desktop& desktop_;
    ThreadState& state_;
    PopupWindow& window_;
    std::weak_ptr<IEnumWindowsSink> sink_;
    int32_t WorkLeft_ = 0, WorkTop_ = 0, WorkWidth_ = 0, WorkHeight_ = 0;
    int32_t TargetTop_ = 0, StartTop_ = 0;
};

}  // namespace nubelo
