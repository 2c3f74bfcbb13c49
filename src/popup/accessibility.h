// What a popup tells assistive technology: the content of its accessible
// object (the header as its name, the body as its description, its close
// image and OK image or buttons as push buttons), the one announcement once
// it has slid in, and the changes of its texts after that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace nubelo {

// A label's text as the popup draws it: "&&" shows one "&", a single "&"
// marks the access key and does not show.
std::u16string DisplayedText(std::u16string_view label);

// The content of a popup with these texts: "Close" first, then "OK" when
// okShown, or instead the buttons given, first to last, named by their
// captions as they show.
// With literal, the texts are read exactly as given, as a face that shows
// its text as it is draws them.
AccessibleContent AccessibleContentFor(std::u16string_view header, std::u16string_view body, bool okShown,
                                       const std::vector<AccessibleButton>& buttons = {}, bool literal = false);

// What the announcement says: the header and the body, as they show.
std::u16string AnnouncementText(const AccessibleContent& content);

// One popup's side of it. Before the announcement a change of the content
// raises nothing (the announcement reads it whole); after it, each changed
// text raises its change.
class PopupAnnouncer {
public:
    void Publish(PopupWindow& window, AccessibleContent content);
    // The first call announces the popup; later ones do nothing.
    void Announce(PopupWindow& window);
    bool Announced() const { return announced_; }
    const AccessibleContent& Content() const { return content_; }

private:
    AccessibleContent content_;
    bool announced_ = false;
};

}  // namespace nubelo
