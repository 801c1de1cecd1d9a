// The questions before returning to the title and before quitting, asked in
// in-game message boxes, with their answers: a restart of the story at its
// start script, or the end of the program (after the quit voice, when the
// scripts' "post_quit" hook played one).
#pragma once

namespace ostrel::system {

// Asks whether to return to the title; true.
bool ConfirmReturnToTitle();
void OnRestartAnswer(int answer);
// Asks whether to quit; a second request while the question is open asks nothing.
void ConfirmQuit();
// In a run nobody sits at the quit question goes to the scripted answerer
// (a message box of the host) instead of a box in the game.
void AnswerQuitQuestionByScript(bool scripted);
void OnQuitAnswer(int answer);

// The program's own window messages of the quit: the end of the program, and
// a wait before further messages (wparam milliseconds, lparam the mode).
inline constexpr unsigned kQuitMessage = 0x40A;
inline constexpr unsigned kQuitWaitMessage = 0x40C;

}  // namespace ostrel::system
