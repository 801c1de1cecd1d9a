// Scratch storage a walk run every frame keeps from call to call: its vectors
// keep their capacity instead of asking the allocator afresh each frame. A
// call made while another holds the storage (a callback that draws or
// advances again) gets storage of its own for that call. The holder finds
// the storage as the last call left it and clears what it uses.
#pragma once

#include <memory>

template <class T, class Tag>
class ReusedScratch {
 public:
  ReusedScratch() : held_(!busy_) {
    if (held_)
      busy_ = true;
    else
      own_ = std::make_unique<T>();
  }
  ~ReusedScratch() {
    if (held_) busy_ = false;
  }
  ReusedScratch(const ReusedScratch&) = delete;
  ReusedScratch& operator=(const ReusedScratch&) = delete;

  T& get() { return held_ ? Kept() : *own_; }

 private:
  static T& Kept() {
    static T kept;
    return kept;
  }
  static inline bool busy_ = false;
  bool held_;
  std::unique_ptr<T> own_;
};
