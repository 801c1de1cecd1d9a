#include "ui/menu2/lock.h"

namespace menu2 {

std::recursive_mutex& GetLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();  // outlives every static that takes it at exit
  return *lock;
}

}  // namespace menu2
