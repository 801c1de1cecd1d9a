// The heap of the file layer's memory blocks (loaded files, compressed blocks,
// record-table images): allocated with LocalAlloc, freed by their owner with
// LocalFree.
#pragma once

#include "host/base/win_types.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Null when the block cannot be had (also for sizes the heap refuses).
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Returns null on success, like the system call.
HLOCAL LocalFree(HLOCAL block);
