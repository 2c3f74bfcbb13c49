// What each member of INotification takes, in the words a script's author
// reads when an argument of theirs could not become the member's type.
#pragma once

#include "component/checked_dispatch.h"

namespace nubelo::component {

// For the class's checked dispatch; lives as long as the module.
const ArgumentHelp* NotificationArgumentHelp() noexcept;

}  // namespace nubelo::component
