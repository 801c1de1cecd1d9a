// The SDL2 back end of the message layer. Private to host/: the GPU back end
// takes the game window from here, and the dialog and input back ends see
// every SDL event the layer takes from SDL's queue.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "host/win/win_backend.h"

namespace host::win::sdl {

// Maps one SDL event of the window with the given id to a layer event; false
// for events the layer does not use (other windows, the application quit
// event, joysticks, ...). The application quit event is never a quit: the
// window's close request arrives as its own event.
bool sdl_translate_event(const SDL_Event& in, std::uint32_t window_id, event_t& out);

// The virtual key, set-1 scan code and extended flag of an SDL scan code;
// false for keys without a virtual key.
bool sdl_scancode_to_vk(SDL_Scancode code, int& vk, int& scan, bool& extended);

// A client area the game asks for and the one a window shows on the display:
// the game's own size where it fits the display's work area (less the
// window's frame and the menu strip's rows), else the largest size of the
// same aspect that fits; never below 1 x 1. The picture is drawn scaled into
// the shown area and pointer positions are mapped back to the game's units.
struct client_fit_t {
  int width = 0;   // shown client size, in screen pixels
  int height = 0;
};
client_fit_t fit_client_area(int width, int height, int work_width, int work_height);

// A shown position mapped to the game's units (and back), for one axis.
int to_game_units(int shown, int shown_size, int game_size);
int to_shown_units(int game, int shown_size, int game_size);

// The game window (null before CreateWindowExA made it, and under other back ends).
SDL_Window* sdl_main_window();

// Every SDL event the layer takes is shown to the observers first, in the
// order they were added. Main thread only. Returns an id for removal.
using event_observer_t = std::function<void(const SDL_Event&)>;
int add_event_observer(event_observer_t observer);
void remove_event_observer(int id);

}  // namespace host::win::sdl
