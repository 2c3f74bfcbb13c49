// Nubelo's GUIDs, compiled into each C++ target that links Nubelo::Nubelo.
// Every one is defined selectany: the linker keeps one copy however many
// targets of a program compile them.
#include "nubelo_i.c"
#include "nubelo_notification_i.c"
