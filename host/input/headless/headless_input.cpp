/*
 * Keeps a keyboard and a set of pads in memory and serves them through the back end interface, so
 * a test decides what the input layer reads. The scripting functions reach the running back end
 * through the layer and write straight into its key array and pad map, which the next poll reads.
 * A pad has to be plugged in first, because the setters address it by the id that returned.
 */
#include "host/input/headless/headless_input.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/input/input_backend.h"

namespace host::input {
namespace {

// The two shapes are independent: setting an axis or button in `reading` does not change
// `gamepad`, so a test scripts each shape it wants read.
struct scripted_pad_t {
  device_t device;
  joystick_reading_t reading;
  XINPUT_GAMEPAD gamepad{};
};

class headless_backend_t final : public backend_t {
 public:
  const char* name() const override { return "headless"; }

  void keyboard(BYTE keys[256]) override { std::memcpy(keys, keys_, 256); }

  std::vector<device_t> devices() override {
    std::vector<device_t> out;
    for (const auto& [id, pad] : pads_) out.push_back(pad.device);
    return out;
  }

  bool read_joystick(int id, joystick_reading_t& out) override {
    auto it = pads_.find(id);
    if (it == pads_.end()) return false;
    out = it->second.reading;
    return true;
  }

  // A pad plugged in as a plain joystick fails here and leaves `out` untouched, though
  // read_joystick still serves it.
  bool read_controller(int id, XINPUT_GAMEPAD& out) override {
    auto it = pads_.find(id);
    if (it == pads_.end() || !it->second.device.controller) return false;
    out = it->second.gamepad;
    return true;
  }

  BYTE keys_[256] = {};
  std::map<int, scripted_pad_t> pads_;
  // Starts at 1 because plug_pad returns 0 for failure. Ids only count up, so a replugged pad
  // counts as a new device.
  int next_id_ = 1;
};

headless_backend_t* running_headless() { return dynamic_cast<headless_backend_t*>(&current_backend()); }

// The pointer goes into the map and lasts until that pad is unplugged or the back end is
// destroyed.
scripted_pad_t* pad(int id) {
  auto* b = running_headless();
  if (!b) return nullptr;
  auto it = b->pads_.find(id);
  return it == b->pads_.end() ? nullptr : &it->second;
}

}  // namespace

std::unique_ptr<backend_t> create_headless_backend() { return std::make_unique<headless_backend_t>(); }

namespace headless {

bool set_key(BYTE dik, bool down) {
  auto* b = running_headless();
  if (!b) return false;
  b->keys_[dik] = down ? 0x80 : 0;
  return true;
}

bool release_all_keys() {
  auto* b = running_headless();
  if (!b) return false;
  std::fill(std::begin(b->keys_), std::end(b->keys_), BYTE{0});
  return true;
}

int plug_pad(const pad_description_t& description) {
  auto* b = running_headless();
  if (!b) return 0;
  scripted_pad_t p;
  p.device.id = b->next_id_++;
  p.device.name = description.name;
  std::memcpy(p.device.guid, description.product, 16);
  p.device.controller = description.controller;
  p.device.type = description.controller ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
  p.device.axes = description.axes;
  p.device.buttons = description.buttons;
  p.device.hats = description.hats;
  // The vector sizes set here are the bounds the setters check; a negative count gives an empty
  // vector.
  p.reading.axes.assign(static_cast<std::size_t>(std::max(description.axes, 0)), 0);
  p.reading.buttons.assign(static_cast<std::size_t>(std::max(description.buttons, 0)), false);
  p.reading.hats.assign(static_cast<std::size_t>(std::max(description.hats, 0)), 0);
  const int id = p.device.id;
  b->pads_.emplace(id, std::move(p));
  return id;
}

bool unplug_pad(int id) {
  auto* b = running_headless();
  return b && b->pads_.erase(id) > 0;
}

bool set_pad_axis(int id, int axis, int value) {
  scripted_pad_t* p = pad(id);
  if (!p || axis < 0 || static_cast<std::size_t>(axis) >= p->reading.axes.size()) return false;
  // Out-of-range values are clamped, not refused: 40000 is stored as 32767 and the call still
  // returns true.
  p->reading.axes[static_cast<std::size_t>(axis)] = std::clamp(value, -32768, 32767);
  return true;
}

bool set_pad_button(int id, int button, bool down) {
  scripted_pad_t* p = pad(id);
  if (!p || button < 0 || static_cast<std::size_t>(button) >= p->reading.buttons.size()) return false;
  p->reading.buttons[static_cast<std::size_t>(button)] = down;
  return true;
}

bool set_pad_hat(int id, int hat, int bits) {
  scripted_pad_t* p = pad(id);
  if (!p || hat < 0 || static_cast<std::size_t>(hat) >= p->reading.hats.size()) return false;
  p->reading.hats[static_cast<std::size_t>(hat)] = bits;
  return true;
}

bool set_pad_gamepad(int id, const XINPUT_GAMEPAD& gamepad) {
  scripted_pad_t* p = pad(id);
  if (!p || !p->device.controller) return false;
  p->gamepad = gamepad;
  return true;
}

}  // namespace headless
}  // namespace host::input
