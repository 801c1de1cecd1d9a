// Points every folder root of host::fs (data, write, documents, temp,
// settings, downloads) at folders inside one fresh temp folder for the
// object's life, then restores the previous roots and removes the folder.
#pragma once

#include <string>

#include "host/fs/fs.h"

namespace test_support {

class temp_roots_t {
 public:
  temp_roots_t();
  ~temp_roots_t();
  temp_roots_t(const temp_roots_t&) = delete;
  temp_roots_t& operator=(const temp_roots_t&) = delete;

  // The temp folder holding every root, ending with '/'.
  const std::string& base() const { return base_; }
  // The disk path of one root (ending with '/'); all roots exist.
  std::string root(host::fs::folder_t which) const { return host::fs::folder(which); }

 private:
  std::string base_;
  std::string previous_[6];
};

}  // namespace test_support
