/*
 * Ties each creatable CLSID to its creation function, type library and ProgIDs in one constant
 * table, exposed as a span.
 */
#include "component/creatable_classes.h"

#include "component/display.h"
#include "component/history_object.h"
#include "component/notification_object.h"
#include "nubelo.h"
#include "nubelo_notification.h"

namespace nubelo::component {
namespace {

// Initializers follow the field order of CreatableClass; a null fifth value means no versioned
// ProgID.
const CreatableClass kClasses[] = {
    {&CLSID_Display, &Display::Create, &LIBID_Nubelo, L"Nubelo.Display", nullptr, L"Nubelo Display"},
    {&CLSID_Notification, &NotificationObject::Create, &LIBID_NubeloNotification, L"Nubelo.Notification",
     L"Nubelo.Notification.1", L"Nubelo Notification"},
    {&CLSID_History, &HistoryObject::Create, &LIBID_NubeloNotification, L"Nubelo.History", nullptr,
     L"Nubelo History"},
};

}  // namespace

// The span views static storage, so callers may keep references to its rows.
std::span<const CreatableClass> CreatableClasses() { return kClasses; }

}  // namespace nubelo::component
