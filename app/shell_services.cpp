/*
 * Holds the program's single service set, built on the first call.
 */
#include "app/shell_services.h"

shell_services_t& ShellServices() {
  static shell_services_t services;
  return services;
}
