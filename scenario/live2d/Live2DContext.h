// The program's Live2D layer around the framework: the context that lends
// the framework its allocator and options and owns the texture manager, the
// clock whose existence says that Live2D is started, and the start-up,
// shut-down and reset of the whole.
#pragma once

#include <cstdint>

#include "host/live2d/cubism_framework.h"
#include "scenario/live2d/LAppAllocator.h"

class LAppTextureManager;
class Live2DView;

class Live2DContext {
 public:
  // The one context, made on first call; null after the shut-down until the
  // next call.
  static Live2DContext* Get();
  // The context when it exists, without making it.
  static Live2DContext* Current();

  // First member: the context's address is the allocator the framework gets.
  LAppAllocator allocator;
  Live2D::Cubism::Framework::CubismFramework::Option options;
  Live2DView* view = nullptr;
  LAppTextureManager* textureManager = nullptr;

  // The composite shader of the drawn models. Nothing draws them here (the
  // model core is closed), so there is no effect to make: false, unlogged.
  bool CreateShader() { return false; }

  ~Live2DContext();

 private:
  Live2DContext();
};

// The animation clock: the time gathered toward the next model step and the
// speed factor of every model.
struct Live2DClock {
  double time = 0.0;
  double speed = 1.0;
};

// Exists from the start-up to the shut-down: every scenario Live2D
// operation does nothing without it.
extern Live2DClock* g_Live2DClock;
// The step the models advance by in the current update (seconds).
extern double g_Live2DModelStep;

// The start-up, after the Direct3D device exists.
void Live2DStartUp();
// The shut-down, after the scenario and the script host: the models, the
// framework, the textures, then the context and the clock.
void Live2DShutdown();
// The full scenario reset's part: the clock back to its start, every model
// released (deleted two scene passes later).
void Live2DReset();

// A whole file by a path in the program's code page (loose files first,
// then the archives); null when it cannot be read. Free with LocalFree.
void* LoadFileToMemory(const char* path, std::uint32_t* outSize);
