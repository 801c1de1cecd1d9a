// The release of the program's long-lived objects at exit: one ordered list
// of release routines, run last registered first, after the entry function
// has released the subsystems. Routines with effects outside the process
// (the voice settings written back, the archives closed) are registered here
// by their owners.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Registers a release routine (named for the log of a failing one).
void RegisterRelease(const char* name, std::function<void()> release);
// Runs every routine, last registered first, and empties the list.
void RunReleases();
// Ends the scenes that live in the program-wide process wrappers (the battle,
// the camp) while everything they use still exists: left to the end of the
// program, they would die after the statics they write to at their end (the
// direction-key stacks among them).
void ReleaseScenes();
// The names of the registered routines in registration order (tests).
std::vector<std::string> ReleaseNames();
// The names of the routines the last RunReleases ran, in the order it ran
// them (tests).
const std::vector<std::string>& LastReleaseOrder();
