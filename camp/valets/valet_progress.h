// What a valet was before a change (its level, youriki rank, skills and
// youkon parts), and the report shown after it: a notice naming what rose
// (the rank, the youkon, the level) followed by the lines of what was gained
// (the new level, each youkon step's bonus, each new skill). The build-up,
// youriki and youkon menus take one before they change a valet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/master_tables.h"

namespace ostrel::camp {

class system_t;

struct valet_progress_t {
  struct skill_t {
    std::int32_t skill_id = 0;
    std::uint8_t flag = 0;
  };

  std::int32_t valet = 0;
  std::int32_t level = 0;
  std::int32_t rank = 0;
  std::vector<skill_t> skills;
  // Words 1 to 3 are the youkon parts, each kept within 0 to 255 (the range
  // the bonus texts are numbered in).
  std::int32_t youkon[4] = {0, 0, 0, 0};
  // What the caller keeps on screen until the report has been read.
  std::vector<std::shared_ptr<void>> keep;
  // Read the level the build-up raises (the valet's best state) in place of
  // its level now: what the build-up menu compares.
  bool buildup_state = false;

  // The valet's state now (all zero without a record); `valet` and `keep`
  // are left as they are.
  void take(std::int32_t valet_id);

  // The report's text against the valet's state now; empty when nothing
  // changed.
  std::string report_text() const;

  // Shows the report in a notice moved by `shift`; the box's token, or null
  // when nothing changed (the kept objects are released and the callback
  // runs at once). Otherwise the kept objects live until the box closes,
  // then the callback runs.
  std::shared_ptr<void> report(system_t& system, std::function<void()> callback, float shift);
};

// The id of the bonus text of youkon part g reaching value v (group 1).
std::int32_t youkon_step_text_id(std::int32_t part, std::int32_t value);

}  // namespace ostrel::camp
