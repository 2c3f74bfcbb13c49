/*
 * Turns an error value of the engine into an HRESULT and a description. Each ReportOf overload
 * picks the table for its enum, and Find searches that table row by row. The descriptions are
 * views of string literals, so a report may be copied and kept without owning any text.
 */
#include "component/notification_errors.h"

namespace nubelo::component {
namespace {

using ShowError = Notification::ShowError;
using AddButtonError = Notification::AddButtonError;

// Typed by the enum, so that a value of one enum cannot be looked up in the table of another.
template <class Error>
struct Row {
    Error error;
    HRESULT hr;
    std::u16string_view description;
};

// A notification that is not new cannot show again; one that is new and
// still fails could not be given a window (or a place in the queue).
const Row<ShowError> kShowErrors[] = {
    {ShowError::AlreadyWaiting, kNotValidState, u"The notification is already waiting for room to show."},
    {ShowError::AlreadyShown, kNotValidState, u"The notification is already shown."},
    {ShowError::Closed, kNotValidState, u"The notification has closed; a new one must be made to show again."},
    {ShowError::NoTimerLeft, E_FAIL, u"The notification could not wait for room: no timer is left."},
    {ShowError::WindowNotCreated, E_FAIL, u"The notification's window could not be created."},
    {ShowError::WindowNotShown, E_FAIL, u"The notification's window could not be shown."},
    {ShowError::OutOfMemory, E_FAIL, u"The notification could not be shown: out of memory."},
};

const Row<AddButtonError> kAddButtonErrors[] = {
    {AddButtonError::EmptyCaption, E_INVALIDARG, u"A button needs a caption."},
    {AddButtonError::TooMany, E_INVALIDARG, u"A notification has at most three buttons."},
    {AddButtonError::NotNew, kNotValidState, u"Buttons can only be added before Show."},
};

const Row<TagProblem> kTagProblems[] = {
    {TagProblem::TooLong, E_INVALIDARG, u"A tag has at most 64 characters."},
    {TagProblem::ControlCharacter, E_INVALIDARG, u"A tag cannot hold control characters (a tab or a line break, say)."},
};

// N comes from the array itself, so a new row is searched with no count to update. A value without
// a row, None among them, yields E_UNEXPECTED and not success: callers must test for None first.
template <class Error, size_t N>
ErrorReport Find(const Row<Error> (&rows)[N], Error error) {
    for (const Row<Error>& row : rows)
        if (row.error == error) return {row.hr, row.description};
    return {E_UNEXPECTED, u"The notification failed."};
}

}  // namespace

ErrorReport ReportOf(ShowError error) { return Find(kShowErrors, error); }
ErrorReport ReportOf(AddButtonError error) { return Find(kAddButtonErrors, error); }
ErrorReport ReportOf(TagProblem problem) { return Find(kTagProblems, problem); }

}  // namespace nubelo::component
