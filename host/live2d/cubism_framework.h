// The framework's start-up and shut-down, the allocator the program lends it
// and its log. Objects the framework makes for the program go through the
// allocator (CubismNew, CubismDelete).
#pragma once

#include <cstdarg>
#include <new>
#include <utility>

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class ICubismAllocator {
 public:
  virtual ~ICubismAllocator() = default;
  virtual void* Allocate(csmSizeType size) = 0;
  virtual void Deallocate(void* memory) = 0;
  virtual void* AllocateAligned(csmSizeType size, csmUint32 alignment) = 0;
  virtual void DeallocateAligned(void* alignedMemory) = 0;
};

class CubismFramework {
 public:
  enum LogLevel : csmInt32 {
    LogLevel_Verbose = 0,
    LogLevel_Debug = 1,
    LogLevel_Info = 2,
    LogLevel_Warning = 3,
    LogLevel_Error = 4,
    LogLevel_Off = 5,
  };
  using csmLogFunction = void (*)(const csmChar* message);

  struct Option {
    csmLogFunction LogFunction = nullptr;
    LogLevel LoggingLevel = LogLevel_Info;
  };

  // Keeps the allocator and the options; false (nothing kept) without an
  // allocator. A second start-up changes nothing and answers true.
  static bool StartUp(ICubismAllocator* allocator, const Option* option);
  static bool IsStarted();
  // Ready for models; needs a start-up first.
  static void Initialize();
  static bool IsInitialized();
  // Ends the initialised state; the next start-up may lend another allocator.
  static void Dispose();
  // Forgets the allocator and the options (after Dispose).
  static void CleanUp();

  static ICubismAllocator* GetAllocator();
  // Ids live for the whole run, so an id kept by a model stays valid across
  // a Dispose and the next Initialize.
  static CubismIdManager* GetIdManager();

  // Writes the message through the log function when its level is at or
  // above the configured one.
  static void Log(LogLevel level, const csmChar* format, ...) __attribute__((format(printf, 2, 3)));
  static void VLog(LogLevel level, const csmChar* format, std::va_list args);
};

// Memory of the framework's objects: the lent allocator while one is lent,
// else the C++ heap. Each block remembers where it came from, so a block
// made before the start-up is still freed where it was made.
void* CubismAllocate(csmSizeType size);
void CubismDeallocate(void* memory);

template <typename T, typename... Args>
T* CubismNew(Args&&... args) {
  static_assert(alignof(T) <= 16, "framework objects are at most 16-byte aligned");
  void* memory = CubismAllocate(sizeof(T));
  if (!memory) return nullptr;
  try {
    return new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    CubismDeallocate(memory);
    throw;
  }
}

template <typename T>
void CubismDelete(T* object) {
  if (!object) return;
  object->~T();
  CubismDeallocate(object);
}

}  // namespace Live2D::Cubism::Framework
