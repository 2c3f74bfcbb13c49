/*
 * Finds, by DISPID, the sentence that tells what a member of INotification accepts. The lookup
 * function is handed out in a constant ArgumentHelp, together with the interface and the source
 * name. The sentences are literals, so a pointer to one needs no freeing.
 */
#include "component/notification_argument_help.h"

#include "nubelo_notification.h"

namespace nubelo::component {
namespace {

// One row of the table. Nothing ties id to the type library when this is compiled: if a member's
// DISPID changes there, its row must change too, or the member gets another's sentence.
struct MemberHelp {
    DISPID id;
    const char16_t* takes;
};

// By the members' DISPIDs in the type library. Each sentence names the
// member, the kind of value, and what happens to values out of its range.
constexpr MemberHelp kMembers[] = {
    {1, u"Icon takes a whole number from -32768 to 32767; 1 to 9 pick a picture, 99 drops the icon "
        u"column, other values show the default icon"},
    {2, u"IconFile takes text: the path of an .ico file"},
    {3, u"Header takes text"},
    {4, u"Body takes text"},
    {5, u"DisplayTimeSeconds takes a whole number of seconds; 0 or less means no time limit"},
    {6, u"PopupWidth takes a whole number of twips; values below 5160 are raised to 5160"},
    {7, u"PopupHeight takes a whole number of twips; values below 1230 are raised to 1230"},
    {8, u"TransparencyLevel takes a whole number from -32768 to 32767; values outside 0 to 100 are "
        u"clamped"},
    {9, u"PauseOnHover takes True or False"},
    {10, u"WaitForRoom takes True or False"},
    {11, u"Progress takes a whole number; values outside -1 to 100 are clamped"},
    {14, u"AddButton takes the button's caption as text"},
    {16, u"Wait takes a whole number of milliseconds; a negative one waits without limit"},
    {18, u"Priority takes a whole number: 0 normal, 1 high; other values act as 0"},
    {19, u"Sound takes text: a system sound's name or a .wav file's path, or \"\" for none"},
    {20, u"Theme takes a whole number: 0 classic, 1 system; other values act as 0"},
    {21, u"Tag takes text of up to 64 characters, without control characters"},
};

// Searches from the top. An id without a row, such as 12 or 15, gives null, which the caller has
// to expect.
const char16_t* Takes(DISPID id) {
    for (const MemberHelp& member : kMembers)
        if (member.id == id) return member.takes;
    return nullptr;
}

const ArgumentHelp kHelp{&IID_INotification, L"Nubelo.Notification", Takes};

}  // namespace

const ArgumentHelp* NotificationArgumentHelp() noexcept { return &kHelp; }

}  // namespace nubelo::component
