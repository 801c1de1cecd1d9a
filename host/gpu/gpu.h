// Host-side controls of the Direct3D-shaped device that Direct3D itself does
// not have: back-end choice and test hooks. The device draws into the window
// the window family made for its HWND (host::win::native_window); for a null
// HWND, or one the family does not know, it makes its own window (hidden on
// headless runs).
// Game code needs only d3d9.h; start-up and tests use this header.
#pragma once

#include "host/gpu/d3d9.h"

namespace host::gpu {

// Back ends in order of preference: "gl" (OpenGL 3.3 core through SDL; on a
// headless run SDL's off-screen driver renders on Mesa's software rasteriser)
// and "null" (keeps every state and CPU images, draws nothing; chosen only by
// name). The choice for Direct3DCreate9 is: the name set here, then the
// environment variable SOLMARCH_GPU, then "gl". When "gl" cannot start, the
// null back end runs instead and one warning is logged.
void set_backend_name(const char* name);  // null clears the choice

// Direct3DCreate9 with an explicit back end ("gl" or "null"); null when the
// named back end cannot start (no fallback).
IDirect3D9* create_direct3d(const char* backend_name);

// Name of the back end behind a Direct3D object or device ("gl" or "null").
const char* backend_name(IDirect3D9* d3d);
const char* backend_name(IDirect3DDevice9* device);

// Test hook: makes TestCooperativeLevel report the given result
// (D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, or D3D_OK to end the simulation).
// Meanwhile Present returns D3DERR_DEVICELOST and draws, clears and fills
// are dropped; Reset fails with D3DERR_DEVICELOST while lost, and a
// successful Reset (after D3DERR_DEVICENOTRESET) ends the simulation.
void simulate_device_state(IDirect3DDevice9* device, HRESULT state);
// Test hook: the next Present answers `result` without presenting (a
// failure a back end can report, such as D3DERR_DRIVERINTERNALERROR).
void simulate_present_result(IDirect3DDevice9* device, HRESULT result);
// Number of frames the device presented successfully.
UINT present_count(IDirect3DDevice9* device);

// Programs of the effect runtime: GLSL 330 sources of its own, drawn with the
// device's vertex input, targets, blend, depth, stencil, raster state and
// textures in place of the fixed-function program. Vertex inputs sit at the
// fixed slots: a_position 0, a_normal 1, a_color0 2 (BGRA colours arrive as
// RGBA), a_color1 3, a_texcoord0..7 4..11, a_tangent 12, a_binormal 13,
// a_blendweight 14. The sources carry no #version line; the vertex source
// ends with `gl_Position = d3d_position(clip);`, where clip is the Direct3D
// clip-space position (depth 0..1): the device supplies d3d_position, which
// keeps Direct3D's pixel centres and the top-left origin of targets.
// Matrices given row-major as Direct3D keeps them multiply as `M * v`.
struct program_t;

// Null (the compile or link log is logged) when the sources do not build.
program_t* create_program(IDirect3DDevice9* device, const char* vertex_source, const char* fragment_source);
// Unbinds the program when it is in use, then frees it.
void release_program(IDirect3DDevice9* device, program_t* program);
// Draws from now on use the program; null returns to fixed function.
HRESULT set_program(IDirect3DDevice9* device, program_t* program);
// Sets a uniform by name: `count` floats (vectors, matrices and arrays take
// as many as they hold) or, for samplers and integers, ints. Unknown names
// are ignored, as the effect runtime sets parameters a pass may not use.
HRESULT set_uniform(IDirect3DDevice9* device, program_t* program, const char* name, const float* values,
                    UINT count);
HRESULT set_uniform_int(IDirect3DDevice9* device, program_t* program, const char* name, const int* values,
                        UINT count);

// A device that hands its calls on to one of this layer's devices (a
// recorder, a counter) names that device here, so the program calls below
// reach it through the wrapper; null forgets the wrapper. Any other device
// not made by this layer is refused: the program calls fail and log.
void set_wrapped_device(IDirect3DDevice9* wrapper, IDirect3DDevice9* wrapped);
// Whether the program calls accept the device (one of this layer's, or a
// wrapper of one).
bool takes_programs(IDirect3DDevice9* device);

// Whether the frames drawn from now on are never looked at: a headless run
// with nobody to show them to and no screenshot of them. While set, draws and
// clears go through every state and resource as always, but the driver shades
// no vertex and writes no pixel (the software rasteriser's costliest work);
// uploads, copies and read-backs are kept. Off by default. Drawing whose pixels are kept after all (the
// frame a save's snapshot copies, a page's text drawn once into its texture)
// turns it off while it draws and back on after.
void set_pixels_unseen(bool unseen);
bool pixels_unseen();

// Number of fixed-function programs built so far (each distinct state
// combination builds one). Always 0 on the null back end.
UINT program_count(IDirect3DDevice9* device);

}  // namespace host::gpu
