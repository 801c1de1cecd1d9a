/*
 * Reads GL's fixed state into a value, writes such a value back, and wraps both in a keeper that
 * also covers bindings, current vertex attributes and clear values. The keeper's constructor runs
 * save and its destructor runs restore, so the scope of the object is the span in which GL may be
 * changed freely. Both need the same context current. restore sends everything without comparing,
 * while apply_fixed_state can also send only the groups that differ from a known state.
 */
#include "host/gpu/gl/gl_raw_state.h"

namespace host::gpu::x {

namespace {

void enable(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }

}  // namespace

// Asks GL itself rather than a cached copy, so the result is right whoever set the state last.
fixed_state_t read_fixed_state() {
  fixed_state_t s;
  glGetIntegerv(GL_VIEWPORT, s.viewport.box);
  glGetFloatv(GL_DEPTH_RANGE, s.viewport.range);
  s.scissor.on = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, s.scissor.box);
  s.blend.on = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend.src_rgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &s.blend.dst_rgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blend.src_alpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blend.dst_alpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blend.equation_rgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blend.equation_alpha);
  glGetFloatv(GL_BLEND_COLOR, s.blend.colour);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.blend.mask);
  s.depth.test = glIsEnabled(GL_DEPTH_TEST);
  s.depth.clamp = glIsEnabled(GL_DEPTH_CLAMP);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth.mask);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depth.func);
  s.stencil.on = glIsEnabled(GL_STENCIL_TEST);
  // Row 0 is the front face and row 1 the back. The order of the seven names must match that of
  // `fields` below, since the loop pairs them by position.
  const GLenum names[2][7] = {
      {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
       GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK},
      {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_FAIL,
       GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_BACK_WRITEMASK}};
  for (int f = 0; f < 2; ++f) {
    stencil_face_t& face = s.stencil.face[f];
    GLint* fields[7] = {&face.func, &face.ref, &face.value_mask, &face.fail, &face.zfail, &face.zpass,
                        &face.write_mask};
    for (int i = 0; i < 7; ++i) glGetIntegerv(names[f][i], fields[i]);
  }
  s.raster.cull = glIsEnabled(GL_CULL_FACE);
  glGetIntegerv(GL_CULL_FACE_MODE, &s.raster.cull_mode);
  glGetIntegerv(GL_FRONT_FACE, &s.raster.front_face);
  s.raster.offset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.raster.offset_factor);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.raster.offset_units);
  for (int i = 0; i < 8; ++i) s.raster.clip[i] = glIsEnabled(GL_CLIP_DISTANCE0 + i);
  return s;
}


// Works by whole groups: one differing field sends its group again, so a new scissor box sends the
// enable and the box but no blend call. `have` must be what GL really holds; a stale one makes a
// needed group look equal and leaves it unset.
void apply_fixed_state(const fixed_state_t& want, const fixed_state_t* have) {
  if (!have || !(want.viewport == have->viewport)) {
    glViewport(want.viewport.box[0], want.viewport.box[1], want.viewport.box[2], want.viewport.box[3]);
    glDepthRange(want.viewport.range[0], want.viewport.range[1]);
  }
  if (!have || !(want.scissor == have->scissor)) {
    enable(GL_SCISSOR_TEST, want.scissor.on);
    glScissor(want.scissor.box[0], want.scissor.box[1], want.scissor.box[2], want.scissor.box[3]);
  }
  if (!have || !(want.blend == have->blend)) {
    const blend_t& b = want.blend;
    enable(GL_BLEND, b.on);
    // These values are set even when blending is off, so GL ends up matching `want` in full and
    // `want` can serve as the next `have`.
    glBlendFuncSeparate(static_cast<GLenum>(b.src_rgb), static_cast<GLenum>(b.dst_rgb),
                        static_cast<GLenum>(b.src_alpha), static_cast<GLenum>(b.dst_alpha));
    glBlendEquationSeparate(static_cast<GLenum>(b.equation_rgb), static_cast<GLenum>(b.equation_alpha));
    glBlendColor(b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
    glColorMask(b.mask[0], b.mask[1], b.mask[2], b.mask[3]);
  }
  if (!have || !(want.depth == have->depth)) {
    enable(GL_DEPTH_TEST, want.depth.test);
    enable(GL_DEPTH_CLAMP, want.depth.clamp);
    glDepthMask(want.depth.mask);
    glDepthFunc(static_cast<GLenum>(want.depth.func));
  }
  if (!have || !(want.stencil == have->stencil)) {
    enable(GL_STENCIL_TEST, want.stencil.on);
    for (int f = 0; f < 2; ++f) {
      const stencil_face_t& s = want.stencil.face[f];
      const GLenum face = f == 0 ? GL_FRONT : GL_BACK;
      // The masks were read as signed integers; the cast gives the same bits back as unsigned, so
      // -1 becomes all ones.
      glStencilFuncSeparate(face, static_cast<GLenum>(s.func), s.ref, static_cast<GLuint>(s.value_mask));
      glStencilOpSeparate(face, static_cast<GLenum>(s.fail), static_cast<GLenum>(s.zfail),
                          static_cast<GLenum>(s.zpass));
      // The write mask is set per face, because glStencilMask would give both faces one value.
      glStencilMaskSeparate(face, static_cast<GLuint>(s.write_mask));
    }
  }
  if (!have || !(want.raster == have->raster)) {
    const raster_t& r = want.raster;
    enable(GL_CULL_FACE, r.cull);
    glCullFace(static_cast<GLenum>(r.cull_mode));
    glFrontFace(static_cast<GLenum>(r.front_face));
    enable(GL_POLYGON_OFFSET_FILL, r.offset);
    glPolygonOffset(r.offset_factor, r.offset_units);
    for (int i = 0; i < 8; ++i) enable(GL_CLIP_DISTANCE0 + i, r.clip[i]);
  }
}

// Changes nothing lasting in GL: the active unit is the only state it moves, and it puts that
// back. The element buffer is not read, as it belongs to the vertex array.
void raw_saved_gl_t::save() {
  state = read_fixed_state();
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array);
  glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &copy_write);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  // Texture bindings are read through the active unit, so each unit has to be made active in turn.
  // `active` was read before this loop for that reason.
  for (int u = 0; u < raw_units; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_2d[u]);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &texture_cube[u]);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler[u]);
  }
  glActiveTexture(static_cast<GLenum>(active));
  // The current value is what a shader gets for an attribute whose array is disabled. It is
  // context state, not part of the vertex array, so it needs its own copy.
  for (int a = 0; a < raw_attributes; ++a)
    glGetVertexAttribfv(static_cast<GLuint>(a), GL_CURRENT_VERTEX_ATTRIB, current[a]);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clear_depth);
  glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clear_stencil);
}

// Binds the saved names again, so the objects behind them must still exist when the keeper goes.
void raw_saved_gl_t::restore() {
  // No `have` is passed because the code in between may have changed any of these states, so every
  // group is sent.
  apply_fixed_state(state, nullptr);
  // Draw and read framebuffers go back one by one: binding GL_FRAMEBUFFER would set both to the
  // same name, and they may have differed.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(fbo));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
  glUseProgram(static_cast<GLuint>(program));
  // Also brings back the element buffer that this vertex array holds.
  glBindVertexArray(static_cast<GLuint>(vao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array));
  glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(copy_write));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  for (int u = 0; u < raw_units; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_2d[u]));
    glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(texture_cube[u]));
    glBindSampler(static_cast<GLuint>(u), static_cast<GLuint>(sampler[u]));
  }
  // Comes after the loop, which leaves the last unit active.
  glActiveTexture(static_cast<GLenum>(active));
  for (int a = 0; a < raw_attributes; ++a) glVertexAttrib4fv(static_cast<GLuint>(a), current[a]);
  glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
  glClearDepth(clear_depth);
  glClearStencil(clear_stencil);
}

}  // namespace host::gpu::x
