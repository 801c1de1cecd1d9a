// Puts the online services in place: their dialogs, and the script
// functions' network entries (update check, information page, login state).
// Apart from the services themselves, which the update check and the
// information page use, so that none of them includes the installer back.
#pragma once

// Fills the script functions' network entries with the online services.
void InstallOnlineServices();
