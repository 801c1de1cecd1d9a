/*
 * Holds the process-wide start-up state, the log filter and the memory functions behind CubismNew
 * and CubismDelete. StartUp stores the allocator and options, Initialize needs that first, and
 * CleanUp clears everything. CubismAllocate reads the same state, so the stored allocator decides
 * where each new block comes from.
 */
#include "host/live2d/cubism_framework.h"

#include <cstdio>
#include <cstdlib>

namespace Live2D::Cubism::Framework {

namespace {

struct framework_state_t {
  ICubismAllocator* allocator = nullptr;
  CubismFramework::Option option;
  bool started = false;
  bool initialized = false;
};

// Built on first use, so allocations made during static initialisation elsewhere already find it
// constructed.
framework_state_t& framework_state() {
  static framework_state_t s;
  return s;
}

}  // namespace

bool CubismFramework::StartUp(ICubismAllocator* allocator, const Option* option) {
  framework_state_t& s = framework_state();
  // Tested before the allocator, so a repeated call answers true even when it passes null.
  if (s.started) {
    Log(LogLevel_Info, "[CSM]CubismFramework::StartUp() is already done.");
    return true;
  }
  if (!allocator) return false;
  s.allocator = allocator;
  s.option = option ? *option : Option{};
  s.started = true;
  return true;
}

bool CubismFramework::IsStarted() { return framework_state().started; }

void CubismFramework::Initialize() {
  framework_state_t& s = framework_state();
  if (!s.started) {
    // Before the first StartUp no log function is set and this goes nowhere; after a Dispose the
    // options remain, so it is written.
    Log(LogLevel_Warning, "[CSM]CubismFramework is not started.");
    return;
  }
  s.initialized = true;
}

bool CubismFramework::IsInitialized() { return framework_state().initialized; }

void CubismFramework::Dispose() {
  framework_state_t& s = framework_state();
  // The allocator and options stay set here; new blocks still use that allocator until CleanUp or
  // another StartUp.
  if (!s.initialized) return;
  s.initialized = false;
  s.started = false;
}

void CubismFramework::CleanUp() {
  framework_state_t& s = framework_state();
  s.initialized = false;
  s.started = false;
  s.allocator = nullptr;
  s.option = Option{};
}

ICubismAllocator* CubismFramework::GetAllocator() { return framework_state().allocator; }

CubismIdManager* CubismFramework::GetIdManager() {
  static CubismIdManager manager;
  return &manager;
}

void CubismFramework::VLog(LogLevel level, const csmChar* format, std::va_list args) {
  const framework_state_t& s = framework_state();
  if (!s.option.LogFunction || level < s.option.LoggingLevel || !format) return;
  // A longer message is cut to 1023 characters plus the terminator.
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  s.option.LogFunction(line);
}

void CubismFramework::Log(LogLevel level, const csmChar* format, ...) {
  std::va_list args;
  va_start(args, format);
  VLog(level, format, args);
  va_end(args);
}

// A 16-byte header before each block names the allocator it came from
// (null: the heap), keeping the object 16-byte aligned.
constexpr csmSizeType kHeader = 16;

// A 40-byte object asks for 56 bytes and starts at offset 16. Failure gives null on the heap path
// too, which CubismNew passes on.
void* CubismAllocate(csmSizeType size) {
  ICubismAllocator* a = framework_state().allocator;
  void* block = a ? a->AllocateAligned(size + kHeader, 16) : ::operator new(size + kHeader, std::nothrow);
  if (!block) return nullptr;
  *static_cast<ICubismAllocator**>(block) = a;
  return static_cast<csmByte*>(block) + kHeader;
}

// Takes only pointers from CubismAllocate, since it reads the header just before them. The
// allocator named there must still exist, even after CleanUp.
void CubismDeallocate(void* memory) {
  if (!memory) return;
  void* block = static_cast<csmByte*>(memory) - kHeader;
  ICubismAllocator* a = *static_cast<ICubismAllocator**>(block);
  if (a)
    a->DeallocateAligned(block);
  else
    ::operator delete(block);
}

}  // namespace Live2D::Cubism::Framework
