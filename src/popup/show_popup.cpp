#include "popup/show_popup.h"

#include <exception>
#include <memory>

#include "core/ascii_text.h"
#include "popup/close_reason.h"
#include "popup/frm_popup.h"

namespace nubelo {
namespace {

// A Display popup reads the thread's request as it stands at each reading.
class ThreadRequest final : public PopupSource {
public:
    explicit ThreadRequest(ThreadStatePtr state) : state_(std::move(state)) {}
    PopupRequest& Request() override { return state_->request; }
    const PopupOptions& Options() override { return none_; }

private:
    ThreadStatePtr state_;
    const PopupOptions none_;
};

// ... and reports through the thread's one ClosedBy: the last write wins.
class ClosedByRules final : public PopupOutcome {
public:
    explicit ClosedByRules(ThreadStatePtr state) : state_(std::move(state)) {}
    void Preset(bool timed) override { state_->ClosedBy = CreationPreset(timed); }
    void Chosen(std::u16string_view reason) override { state_->ClosedBy = reason; }
    void TimeUp() override {}  // the close handler fills in the reason
    void Closing() override { FillReasonAtClose(state_->ClosedBy); }
    void SlidIn() override {}
    void ButtonClicked(int32_t) override {}
    void Gone() override {}

private:
    ThreadStatePtr state_;
};

}  // namespace

bool ShowPopup(Desktop& desktop, Toolkit& toolkit, const ThreadStatePtr& state, std::u16string* error) {
    auto fail = [&](const std::u16string& why) {
        if (error) *error = why;
        return false;
    };
    try {
        if (!state) return fail(u"No thread state.");
        // Modal exactly for VARIANT_TRUE; 1 and every other value are modeless.
        const bool modal = state->request.ModalForm == -1;
        auto popup = std::make_shared<frmPopup>(desktop, state, std::make_shared<ThreadRequest>(state),
                                                std::make_shared<ClosedByRules>(state));
        PopupWindow* window = popup->Attach(toolkit);
        if (!window) return fail(u"The popup window could not be created.");
        if (!toolkit.Show(*window, modal)) return fail(u"The popup window could not be shown.");
        // The window keeps the popup alive from here until it has closed.
        return true;
    } catch (const std::exception& e) {
        return fail(u"The popup could not be shown: " + WidenAscii(e.what()));
    } catch (...) {
        return fail(u"The popup could not be shown.");
    }
}

}  // namespace nubelo
