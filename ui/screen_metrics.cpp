/*
 * Holds the one shared set of screen figures, built with its defaults on first use.
 */
#include "ui/screen_metrics.h"

namespace ui {

screen_metrics_t& ScreenMetrics() {
  static screen_metrics_t metrics;
  return metrics;
}

}  // namespace ui
