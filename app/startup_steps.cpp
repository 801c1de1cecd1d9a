#include "app/startup_steps.h"

#include "base/installed.h"
#include "base/log_print.h"
#include "host/sys/measured_run.h"

void MarkStartupStep(const char* name) {
  // Where the last step ended; the first begins with the process (each test
  // counts as a run).
  static host::sys::run_figures_t last;
  static const bool registered = (ostrel::on_restore([] { last = host::sys::run_figures_t{}; }), true);
  (void)registered;
  const host::sys::run_figures_t now = host::sys::own_figures();
  print_log("Startup step: %s, %.0f ms processor, peak %.1f MiB (+%.1f), %ld page faults", name,
            now.cpu_ms - last.cpu_ms, now.peak_mib, now.peak_mib - last.peak_mib, now.minor_faults - last.minor_faults);
  last = now;
}
