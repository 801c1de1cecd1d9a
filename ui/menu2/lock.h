// The grid-menu toolkit's one lock: it guards the widget and advancable
// containers and stays held while widgets are called back, so it is
// re-entrant for the thread that holds it.
#pragma once

#include <mutex>

namespace menu2 {

std::recursive_mutex& GetLock();

}  // namespace menu2
