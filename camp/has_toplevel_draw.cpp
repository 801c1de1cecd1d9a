/*
 * Ties the drawing to the object's lifetime: the constructor registers the function and object
 * pair, and the destructor removes that same pair.
 */
#include "camp/has_toplevel_draw.h"

#include "core/frame_callbacks.h"

namespace ostrel::camp {

namespace {
void draw_toplevel_of(void* hook) { static_cast<has_toplevel_draw_t*>(hook)->draw_toplevel(); }
}  // namespace

has_toplevel_draw_t::has_toplevel_draw_t() { AddFrameCallback(0, &draw_toplevel_of, this); }

has_toplevel_draw_t::~has_toplevel_draw_t() { RemoveToplevelDraw(this, &draw_toplevel_of); }

}  // namespace ostrel::camp
