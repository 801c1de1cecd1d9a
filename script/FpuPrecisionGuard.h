// Runs of Lua code are meant to happen with doubles computed at 53 bits. On
// x86-64 and arm64 doubles are always computed at 53 bits (SSE2 / NEON), so the
// guard keeps its shape for the callers and switches nothing.
#pragma once

class FpuPrecisionGuard {
 public:
  FpuPrecisionGuard() {}
  ~FpuPrecisionGuard() {}
  FpuPrecisionGuard(const FpuPrecisionGuard&) = delete;
  FpuPrecisionGuard& operator=(const FpuPrecisionGuard&) = delete;

  // Whether the switch to 53 bits took place (and will be undone).
  bool switched() const { return false; }
};
