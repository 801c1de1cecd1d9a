// One counted reference to a sound buffer that remembers the buffer's serial.
// A device restart, or stopping a sound channel whose name a voice buffer
// shares, destroys the buffer whatever holds it; so every use first asks the
// device whether this very buffer is still listed, and a buffer that is gone
// is forgotten, never released.
#pragma once

#include <cstdint>
#include <utility>

#include "base/smart_ptr.h"

class DSSound;

namespace Script {

class ListedSound {
 public:
  ListedSound() = default;
  // Takes over the reference the creator holds.
  static ListedSound Attach(DSSound* sound);
  // Out of line, as is the destructor: the buffer's type is only declared here.
  ListedSound(ListedSound&& other) noexcept;
  ListedSound& operator=(ListedSound&& other) noexcept;
  ListedSound(const ListedSound&) = delete;
  ListedSound& operator=(const ListedSound&) = delete;
  ~ListedSound();

  // The buffer while the device still lists it, else null (and forgotten).
  DSSound* Get();
  // The buffer while it is listed and reports playing, else null.
  DSSound* Playing();
  // Whether a buffer is held (listed or not).
  bool Holds() const { return sound_.get() != nullptr; }
  // Gives the reference back when the buffer is still listed.
  void Reset();
  // Stops the buffer, when listed, and gives the reference back.
  void StopAndReset();
  // Stops and frees the buffer, when listed, whatever else holds it.
  void Destroy();

 private:
  com_ptr<DSSound> sound_;
  std::uint64_t serial_ = 0;
};

}  // namespace Script
