// The shell's input and cursor services, served by the input object and the
// cursor.
#pragma once

// Fills the shell's input and cursor services that are still empty (a test's
// doubles stay) and gives the scene cores' cursor requests to the cursor.
void InstallInputServices();
