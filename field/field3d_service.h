// The 3D field as the rest of the program reaches it: field definitions,
// field maps and models behind the core's field service, which start-up
// installs.
#pragma once

#include <memory>

namespace ostrel::field {

// Installs the field as the program's 3D field service.
void install_field3d();

}  // namespace ostrel::field
