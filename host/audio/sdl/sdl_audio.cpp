// The audio device: SDL2 audio pulling the mixer from its own thread. When no
// real device opens, SDL's dummy driver pulls it at the real rate instead, so
// cursors move and one-shot buffers end as on a machine with sound.
#include <SDL.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "host/audio/mixer.h"
#include "host/base/headless.h"
#include "host/base/host_log.h"

namespace host::audio {
namespace {

struct sdl_output_t {
  std::mutex lock;
  SDL_AudioDeviceID device = 0;
  bool subsystem = false;  // through SDL_InitSubSystem (else SDL_AudioInit)
  std::string name;
  std::string driver;
};

sdl_output_t& sdl_output() {
  static sdl_output_t* output = new sdl_output_t;
  return *output;
}

void sdl_audio_callback(void*, Uint8* stream, int len) {
  pull(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 4);
}

SDL_AudioDeviceID sdl_open_device() {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(output_rate);
  want.format = AUDIO_S16SYS;
  want.channels = output_channels;
  want.samples = 1024;
  want.callback = &sdl_audio_callback;
  SDL_AudioSpec have{};
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

// ALSA writes its own lines to standard error where a machine has no sound
// card (eight on every start) though the game already says in one log line
// that it goes on silently. Its error handler is set in the library SDL
// itself loads, so nothing is linked for it; the library stays loaded, as
// the handler must outlive SDL's use of it.
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return true;
    using handler_t = void (*)(const char*, int, const char*, int, const char*, ...);
    using set_handler_t = int (*)(handler_t);
    if (auto set = reinterpret_cast<set_handler_t>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&alsa_says_nothing);
    return true;
  }();
  (void)done;
}

}  // namespace

void open_output() {
  sdl_output_t& o = sdl_output();
  std::lock_guard<std::mutex> hold(o.lock);
  if (o.device || host::headless()) return;
  quiet_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    o.subsystem = true;
    o.device = sdl_open_device();
    if (!o.device) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      o.subsystem = false;
    }
  }
  if (!o.device) {
    host::log("audio: no audio device (%s); the game goes on silently", SDL_GetError());
    if (SDL_AudioInit("dummy") != 0) return;
    o.device = sdl_open_device();
    if (!o.device) {
      SDL_AudioQuit();
      return;
    }
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  o.driver = driver ? driver : "";
  o.name = o.driver == "dummy" ? "" : "SDL audio output";
  SDL_PauseAudioDevice(o.device, 0);
}

void close_output() {
  sdl_output_t& o = sdl_output();
  std::lock_guard<std::mutex> hold(o.lock);
  if (!o.device) return;
  SDL_CloseAudioDevice(o.device);
  o.device = 0;
  if (o.subsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    SDL_AudioQuit();
  }
  o.subsystem = false;
  o.name.clear();
  o.driver.clear();
}

bool output_open() {
  sdl_output_t& o = sdl_output();
  std::lock_guard<std::mutex> hold(o.lock);
  return o.device != 0 && !o.name.empty();
}

const char* output_name() {
  sdl_output_t& o = sdl_output();
  std::lock_guard<std::mutex> hold(o.lock);
  return o.name.c_str();
}

const char* output_driver() {
  sdl_output_t& o = sdl_output();
  std::lock_guard<std::mutex> hold(o.lock);
  return o.driver.c_str();
}

}  // namespace host::audio
