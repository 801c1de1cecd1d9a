// The start-up's steps as a run meets them: each step's processor time, how
// far it raised the peak resident memory and the pages it first touched
// (minor page faults), a log line each, so that the
// start-up benchmark shows what the game does before and in its first frame
// beyond the least first draw.
#pragma once

// Ends the step of that name, begun where the last one ended (or at the
// process's start), and logs
// "Startup step: <name>, <ms> ms processor, peak <MiB> MiB (+<MiB>), <N> page faults".
void MarkStartupStep(const char* name);
