// Owner of a file block of the file layer (allocated with LocalAlloc).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files/local_memory.h"

struct odlBlockFree {
  void operator()(std::uint8_t* block) const { LocalFree(block); }
};
using odlBlock = std::unique_ptr<std::uint8_t, odlBlockFree>;
