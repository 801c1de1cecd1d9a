// Quit signals: the handler only records the signal (nothing else is safe in
// a handler); the message loop reads it and quits on its own thread.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "host/sys/sys.h"

namespace host::sys {
namespace {

volatile sig_atomic_t g_quit_signal = 0;
std::atomic<bool> g_installed{false};

void on_quit_signal(int signal_number) {
  // The first signal was not enough (the program hangs, or the user means
  // it): end now, without running anything of the program's.
  if (g_quit_signal != 0) _exit(128 + signal_number);
  g_quit_signal = signal_number;
}

void handle(int signal_number) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return;
  if (signal_number == SIGINT && current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = &on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_quit_signals() {
  handle(SIGINT);
  handle(SIGTERM);
  g_installed = true;
}

bool quit_signals_installed() { return g_installed; }

int quit_signal() { return g_quit_signal; }

}  // namespace host::sys
