// The preferences the settings serve to the shell: installed at start-up
// unless a test installed its own.
#pragma once

namespace ostrel::settings {

void InstallPreferences();

}  // namespace ostrel::settings
