// The walk over all top-level windows (mWindow) and its sink interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "stacking/column_lists.h"

namespace nubelo {

// The callback interface of the walk. Private to the component.
class IEnumWindowsSink {
public:
    virtual ~IEnumWindowsSink() = default;
    // Called once per top-level window; bStop is 0 on entry, any other value
    // ends the walk after this window.
    virtual void EnumWindow(int32_t hWnd, int16_t& bStop) = 0;
    virtual int32_t Identifier() = 0;
};

// Walks all top-level windows into sink, holding it in the lists' CurrentSink
// for the walk's duration. A nested call on the same thread does nothing. The
// sink slot is empty again on every path out. The lists note the handles met
// and whether the walk met them all. A sink that throws ends the walk at that
// window; nothing escapes to the caller.
void EnumerateWindows(ColumnLists& lists, Desktop& desktop,
                      const std::shared_ptr<IEnumWindowsSink>& sink);

// The enumeration callback: hands h to the thread's current sink. True goes
// on with the walk, false ends it (bStop set, no sink, or the sink failed).
bool EnumWindowsCallback(ColumnLists& lists, WindowHandle h);

// The title and class name through the 8-bit reads; "" when there is none or
// the handle names no window. The count the copy returns decides the length.
std::u16string GetWindowTitle(Desktop& desktop, WindowHandle hWnd);
std::u16string GetWindowClass(Desktop& desktop, WindowHandle hWnd);

}  // namespace nubelo
