/*
 * Turns a popup's labels into the texts its window exposes to assistive technology.
 * AccessibleContentFor builds the content, Publish stores it and hands it to the window, and
 * Announce joins the stored name and description into one message. Publish has to run before
 * Announce, which otherwise finds both texts empty and cannot be repeated.
 */
#include "popup/accessibility.h"

#include <utility>

namespace nubelo {

std::u16string DisplayedText(std::u16string_view label) {
    std::u16string shown;
    shown.reserve(label.size());
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] != u'&') {
            shown += label[i];
        } else if (i + 1 < label.size() && label[i + 1] == u'&') {
            shown += u'&';
            // Steps over the second ampersand so that it is not taken for a marker itself: "A&&B"
            // gives "A&B", "&OK" gives "OK", and a lone "&" at the end vanishes.
            ++i;
        }
    }
    return shown;
}

AccessibleContent AccessibleContentFor(std::u16string_view header, std::u16string_view body, bool okShown,
                                       const std::vector<AccessibleButton>& buttons, bool literal) {
    const auto shown = [literal](std::u16string_view text) {
        return literal ? std::u16string(text) : DisplayedText(text);
    };
    AccessibleContent content;
    content.name = shown(header);
    content.description = shown(body);
    content.buttons.push_back({Control::Exit, u"Close"});
    if (!buttons.empty()) {
        for (const AccessibleButton& b : buttons) content.buttons.push_back({b.control, shown(b.name)});
    } else if (okShown) {
        content.buttons.push_back({Control::Ok, u"OK"});
    }
    return content;
}

std::u16string AnnouncementText(const AccessibleContent& content) {
    if (content.name.empty()) return content.description;
    if (content.description.empty()) return content.name;
    return content.name + u"\n" + content.description;
}

void PopupAnnouncer::Publish(PopupWindow& window, AccessibleContent content) {
    // Both comparisons must precede the move, which overwrites the old texts; changed buttons
    // raise no notification.
    const bool nameChanged = content.name != content_.name;
    const bool descriptionChanged = content.description != content_.description;
    content_ = std::move(content);
    window.SetAccessibleContent(content_);
    if (!announced_) return;
    if (nameChanged) window.NotifyAccessibleChange(AccessibleChange::Name);
    if (descriptionChanged) window.NotifyAccessibleChange(AccessibleChange::Description);
}

void PopupAnnouncer::Announce(PopupWindow& window) {
    if (announced_) return;
    // Set before the call, so a nested Announce returns at once.
    announced_ = true;
    window.Announce(AnnouncementText(content_));
}

}  // namespace nubelo
