#include "battle/options.h"

#include "base/registry_store.h"

namespace ostrel::battle {

namespace options {
std::uint32_t skip_enable = 0;
std::uint32_t text_visible = 1;
std::uint32_t reopen = 1;
std::uint32_t exclamation = 1;
std::uint32_t sort_mode = 2;

void reset_defaults() {
  skip_enable = 0;
  text_visible = 1;
  reopen = 1;
  exclamation = 1;
  sort_mode = 2;
}
}  // namespace options

namespace {

struct option_t {
  const char* name;
  std::uint32_t* value;
  std::uint32_t fallback;
};

const option_t kOptions[] = {
    {"BtlSkipEnable", &options::skip_enable, 0}, {"BtlTextVisible", &options::text_visible, 1},
    {"BtlReopen", &options::reopen, 1},          {"BtlExclamation", &options::exclamation, 1},
    {"BtlSortMode", &options::sort_mode, 2},
};

}  // namespace

void read_options() {
  for (const option_t& o : kOptions) {
    // Only a 4-byte value is an option; anything else leaves the current one.
    DWORD value = 0;
    DWORD size = 0;
    if (RegReadDword("main", o.name, &value, sizeof value, &size) && size == sizeof value) *o.value = value;
  }
}

void write_options() {
  for (const option_t& o : kOptions) {
    if (*o.value != o.fallback)
      RegWriteDword("main", o.name, *o.value);
    else if (RegValueExists("main", o.name))
      RegWriteDword("main", o.name, o.fallback);
  }
}

}  // namespace ostrel::battle
