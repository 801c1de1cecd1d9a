// The battle's five player preferences, kept under the registry subkey
// "main", read once at start-up and written back when the preferences page
// applies. A value missing from the registry keeps its default; a default is
// never added to the registry, only written back over a stored other value.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::battle {

namespace options {
// The skip stays on near enemies and on objects.
extern std::uint32_t skip_enable;
// Remaining HP, trap names and the like always shown.
extern std::uint32_t text_visible;
// Reopen the command menu after a free action (stored only).
extern std::uint32_t reopen;
// Stop briefly with a "!" on meeting an enemy in a corridor.
extern std::uint32_t exclamation;
// Tidying of the item list: 0 none, 1 none inside a dungeon, 2 available,
// 3 automatic.
extern std::uint32_t sort_mode;
// The five back to their defaults (the page's reset button).
void reset_defaults();
}  // namespace options

void read_options();
void write_options();

// The battle page of the preferences dialog as the dialog lends it while it
// opens: its controls by id, and the dialog's help-text hook.
class options_page_t {
 public:
  virtual ~options_page_t() = default;
  virtual void set_check(std::int32_t control, bool checked) = 0;
  virtual void add_combo_entry(std::int32_t control, const std::string& text) = 0;
  virtual void select_combo(std::int32_t control, std::int32_t index) = 0;
  virtual void enable(std::int32_t control, bool enabled) = 0;
  virtual void show(std::int32_t control, bool shown) = 0;
  virtual void set_help_text(std::int32_t control, const std::string& text) = 0;
};

// Fills the page from the options when the dialog opens it.
void init_options_page(options_page_t& page);

}  // namespace ostrel::battle
