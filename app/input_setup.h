// The shell's input and cursor services, served by the input object and the
// cursor.
#pragma once

struct shell_services_t;

// Fills the shell's input and cursor entries with the input object and the
// cursor (the start-up order tests record these entries instead).
void FillInputShellServices(shell_services_t& shell);
// Gives the scene cores' cursor requests to the cursor.
void InstallInputServices();
