/*
 * Builds the program's one FieldRenderState on the first call and shares it.
 */
#include "field/render_state.h"

#include "platform/d3d/d3d_texture.h"

FieldRenderState& GetFieldRenderState() {
  static FieldRenderState state;
  return state;
}
