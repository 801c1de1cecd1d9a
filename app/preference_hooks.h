// What the preference dialog asks of the shell and the battle: the dialog
// mode, a frame behind the dialog, the cursor table and the battle options.
#pragma once

// Start-up fills the preference dialog's hooks.
void InstallPreferenceHooks();
