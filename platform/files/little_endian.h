// Little-endian numbers in archive and block headers, read and written byte by
// byte so neither alignment nor the host's byte order matters.
#pragma once

#include "host/base/win_types.h"

inline WORD Read16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD Read32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline ULONGLONG Read64(const BYTE* p) {
  return static_cast<ULONGLONG>(Read32(p)) | (static_cast<ULONGLONG>(Read32(p + 4)) << 32);
}
inline void Write32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
