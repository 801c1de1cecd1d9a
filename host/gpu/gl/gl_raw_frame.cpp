/*
 * Records the GL work of a frame and plays it back from private copies of the objects it names.
 * While g_raw_frame_record is set, the raw_record hooks query the current context and append an
 * op_t per call; draws, clears and blits that involve the window's own framebuffer are only
 * counted as skipped. end_record has build copy the objects and work out which uniforms each draw
 * must upload. draw_frame then runs the ops in order through play, and read_last_target fetches
 * the picture. Recording, building and playing need a current GL context, and the device's
 * textures and renderbuffers must still exist when build runs.
 */
#include "host/gpu/gl/gl_raw_frame.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gl/gl_raw_state.h"

namespace host::gpu::x {

// The record the hooks append to, null while none is running. It points into a raw_frame_t's own
// impl and owns nothing, so it must be cleared before that object goes.
raw_frame_record_t* g_raw_frame_record = nullptr;

// Named, not anonymous: the recorder declared in the header holds these.
namespace frame_parts {

constexpr int kUnits = raw_units;
constexpr int kAttributes = raw_attributes;

// ---- What an op names ---------------------------------------------------------

struct attachment_t {
  GLenum kind = GL_NONE;  // GL_TEXTURE, GL_RENDERBUFFER or GL_NONE
  GLuint name = 0;
  GLint level = 0;
  GLenum face = 0;  // a cube face, else 0
  // Compared field by field, so that targets_t can be a map key and a stencil attachment can be
  // checked against the depth one.
  auto operator<=>(const attachment_t&) const = default;
};

// What an op renders into, held as a value: ops with equal targets share one replay framebuffer
// through fbo_of. depth_stencil decides which attachment point the replay uses for the depth
// object.
struct targets_t {
  attachment_t colour, depth;
  bool depth_stencil = false;
  auto operator<=>(const targets_t&) const = default;
};

// Returns the default, kind GL_NONE, when nothing is attached at the point. Level and cube face
// are asked for textures alone, since GL rejects those queries for a renderbuffer.
attachment_t read_attachment(GLenum framebuffer, GLenum point) {
  attachment_t a;
  GLint type = GL_NONE, name = 0;
  glGetFramebufferAttachmentParameteriv(framebuffer, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_TEXTURE && type != GL_RENDERBUFFER) return a;
  glGetFramebufferAttachmentParameteriv(framebuffer, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  a.kind = static_cast<GLenum>(type);
  a.name = static_cast<GLuint>(name);
  if (type == GL_TEXTURE) {
    GLint level = 0, face = 0;
    glGetFramebufferAttachmentParameteriv(framebuffer, point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
    glGetFramebufferAttachmentParameteriv(framebuffer, point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    a.level = level;
    a.face = static_cast<GLenum>(face);
  }
  return a;
}

// The bound framebuffer's targets; false for the window's own.
bool read_targets(GLenum framebuffer, GLenum binding, targets_t& t) {
  // Checked before anything is queried: framebuffer 0 has no GL_COLOR_ATTACHMENT0 to ask about. On
  // false, t is left as it was.
  GLint bound = 0;
  glGetIntegerv(binding, &bound);
  if (bound == 0) return false;
  t.colour = read_attachment(framebuffer, GL_COLOR_ATTACHMENT0);
  t.depth = read_attachment(framebuffer, GL_DEPTH_ATTACHMENT);
  const attachment_t stencil = read_attachment(framebuffer, GL_STENCIL_ATTACHMENT);
  // Equality covers kind, name, level and face, so this holds when one object serves both points
  // and not when two separate ones do.
  t.depth_stencil = t.depth.kind != GL_NONE && stencil == t.depth;
  return true;
}

// A sampler object's parameters as a value, so that equal ones met in different draws can share
// one replay sampler. The defaults are those of a fresh GL sampler.
struct sampler_params_t {
  GLint min = GL_NEAREST_MIPMAP_LINEAR, mag = GL_LINEAR, wrap[3] = {GL_REPEAT, GL_REPEAT, GL_REPEAT};
  GLint compare_mode = GL_NONE, compare_func = GL_LEQUAL;
  GLfloat min_lod = -1000, max_lod = 1000, bias = 0, anisotropy = 1, border[4] = {};
  auto operator<=>(const sampler_params_t&) const = default;
};

// anisotropy tells whether the context knows GL_TEXTURE_MAX_ANISOTROPY_EXT. Asking for it
// otherwise is a GL error, so the field then keeps its default of 1.
sampler_params_t read_sampler(GLuint sampler, bool anisotropy) {
  sampler_params_t p;
  glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &p.min);
  glGetSamplerParameteriv(sampler, GL_TEXTURE_MAG_FILTER, &p.mag);
  glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &p.wrap[0]);
  glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_T, &p.wrap[1]);
  glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_R, &p.wrap[2]);
  glGetSamplerParameteriv(sampler, GL_TEXTURE_COMPARE_MODE, &p.compare_mode);
  glGetSamplerParameteriv(sampler, GL_TEXTURE_COMPARE_FUNC, &p.compare_func);
  glGetSamplerParameterfv(sampler, GL_TEXTURE_MIN_LOD, &p.min_lod);
  glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_LOD, &p.max_lod);
  glGetSamplerParameterfv(sampler, GL_TEXTURE_LOD_BIAS, &p.bias);
  glGetSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, p.border);
  if (anisotropy) glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &p.anisotropy);
  return p;
}

// The mirror of read_sampler: a parameter added there must be added here too, or it would tell
// samplers apart without reaching the replay.
void write_sampler(GLuint sampler, const sampler_params_t& p, bool anisotropy) {
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, p.min);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, p.mag);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, p.wrap[0]);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, p.wrap[1]);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, p.wrap[2]);
  glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, p.compare_mode);
  glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, p.compare_func);
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, p.min_lod);
  glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, p.max_lod);
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, p.bias);
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, p.border);
  if (anisotropy) glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, p.anisotropy);
}

// A uniform of a program: an array is one slot, uploaded whole.
struct uniform_slot_t {
  std::string name;
  GLenum type = 0;
  int elements = 1, words = 1;  // words an element
  bool integer = false;
  // One location for each array element, because glGetUniform reads a single element at a time,
  // while the replay uploads the whole array from its first location.
  std::vector<GLint> element_locations;  // the device program's
  GLint location = -1;                   // the replay's
  std::size_t at = 0;                    // first word in a draw's floats or ints
};

// Gives the words one element takes and whether they are read as ints or floats, which picks the
// draw's array they go into. Bools and samplers count as ints, a sampler's single word being its
// texture unit. 0 marks a type that program() leaves out of the slots.
int words_of(GLenum type, bool& integer) {
  integer = false;
  switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: break;
  }
  integer = true;
  switch (type) {
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_3D: return 1;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: return 2;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: return 3;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4: return 4;
    default: return 0;  // not read
  }
}

// For these slots draw() goes on to look up the texture and sampler bound to the unit the value
// names.
bool is_sampler(GLenum type) {
  return type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_2D_SHADOW || type == GL_SAMPLER_3D;
}

// A device program as the replay needs it: its shader texts and its uniforms. float_words and
// int_words are the sizes of the two value arrays every draw with this program carries; the slots
// divide them up without gaps.
struct program_info_t {
  GLuint device = 0, replay = 0;
  std::string vertex, fragment;
  std::vector<uniform_slot_t> slots;
  std::size_t float_words = 0, int_words = 0;
};

// A vertex attribute as the device had it set. While on, it is fetched from a buffer by offset and
// stride; while off, the shader sees the constant in current. buffer is an index into buffer_bytes
// and stays -1 until draw() assigns a copy.
struct attribute_t {
  GLboolean on = GL_FALSE, normalized = GL_FALSE, integer = GL_FALSE;
  GLint size = 4;
  GLenum type = GL_FLOAT;
  GLsizei stride = 0;
  std::uintptr_t offset = 0;
  GLuint device_buffer = 0;
  int buffer = -1;  // the replay's
  GLfloat current[4] = {0, 0, 0, 1};
};

// Bytes of one component. Types not named here count as 4, which fits GL_FLOAT and the 32-bit
// integers.
std::size_t type_bytes(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return 2;
    default: return 4;
  }
}

// GL reports the size GL_BGRA for attributes stored blue first, which have four components.
// GL_BGRA of GL_UNSIGNED_BYTE gives 4 * 1 = 4 bytes, three GL_FLOAT give 3 * 4 = 12.
std::size_t attribute_bytes(const attribute_t& a) {
  return (a.size == GL_BGRA ? 4 : static_cast<std::size_t>(a.size)) * type_bytes(a.type);
}

enum class op_kind_t { draw, clear, fill, blit, mipmaps };

// One recorded call. A single struct serves all kinds, and the groups below are filled just for
// the kinds they name. The hooks fill in what the device had; build adds fbo, read_fbo, vao and
// uploads. program and the texture fields stay device names and are translated while playing.
struct op_t {
  op_kind_t kind = op_kind_t::draw;
  targets_t targets, read;  // read: a blit's source
  int fbo = -1, read_fbo = -1;
  fixed_state_t state;
  // A draw.
  int program = -1;
  std::vector<GLfloat> floats;     // uniform values, in the program's slot order
  std::vector<GLint> ints;
  std::vector<int> uploads;        // slots to upload before the draw
  GLuint textures[kUnits] = {};    // device names
  GLenum texture_kinds[kUnits] = {};
  int sampler[kUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
  attribute_t attributes[kAttributes];
  GLuint device_elements = 0;
  int elements = -1;
  GLuint vao = 0;
  GLenum mode = GL_TRIANGLES, index_type = GL_UNSIGNED_SHORT;
  GLsizei count = 0;
  bool indexed = false;
  std::uintptr_t index_offset = 0;
  GLint base_vertex = 0, first = 0;
  // A clear or fill.
  GLbitfield bits = 0;
  GLfloat colour[4] = {};
  GLdouble depth = 1;
  GLint stencil = 0;
  // A fill or blit.
  RECT rect{}, source{};
  bool linear = false;
  // A mipmap build.
  GLuint texture = 0;
  GLenum texture_target = GL_TEXTURE_2D;
};

// replay is 0 until build makes the copy, and stays 0 when the device has deleted the texture by
// then. target must be right before the build, as the copy is bound and created with it.
struct texture_copy_t {
  GLuint replay = 0;
  GLenum target = GL_TEXTURE_2D;
  bool drawn_into = false;
};

}  // namespace frame_parts

using namespace frame_parts;

// What one recording gathers. Ops refer to buffer_bytes and samplers by index, so both may only
// grow at the end; build creates its GL objects in the same order, and the indices carry over
// unchanged.
struct raw_frame_record_t {
  std::vector<op_t> ops;
  std::map<GLuint, program_info_t> programs;          // by the device's name
  std::map<GLuint, int> buffers;                      // device buffer -> replay buffer bytes
  std::vector<std::vector<unsigned char>> buffer_bytes;
  std::vector<GLuint> volatile_buffers;               // copied at each draw
  std::vector<sampler_params_t> samplers;
  std::map<GLuint, texture_copy_t> textures;          // by the device's name
  bool anisotropy = false;
  raw_frame_counts_t counts;

  bool is_volatile(GLuint b) const {
    return std::find(volatile_buffers.begin(), volatile_buffers.end(), b) != volatile_buffers.end();
  }

  // Goes through GL_COPY_READ_BUFFER and restores its binding, so the device's array and element
  // bindings are not disturbed. The range is cut to the buffer: 200 bytes from 4000 of a 4096-byte
  // buffer give 96, and a start at or past the end gives an empty vector.
  std::vector<unsigned char> read_buffer(GLuint buffer, std::uintptr_t from, std::size_t bytes) {
    GLint saved = 0, size = 0;
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &saved);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<unsigned char> out;
    if (from < static_cast<std::uintptr_t>(size)) {
      bytes = std::min<std::size_t>(bytes, static_cast<std::size_t>(size) - from);
      out.resize(bytes);
      glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(from), static_cast<GLsizeiptr>(bytes), out.data());
    }
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(saved));
    return out;
  }

  // A whole static buffer, once.
  int static_buffer(GLuint buffer) {
    // Later draws get the same index without reading again, which is right only while nobody
    // writes the buffer; draw() therefore asks is_volatile first. The huge size passed below is
    // cut to the buffer's real size by read_buffer.
    auto found = buffers.find(buffer);
    if (found != buffers.end()) return found->second;
    buffer_bytes.push_back(read_buffer(buffer, 0, ~std::size_t{0} >> 1));
    return buffers.emplace(buffer, static_cast<int>(buffer_bytes.size()) - 1).first->second;
  }

  // Unlike static_buffer it remembers no source, so every call adds a new entry. That lets two
  // draws hold different contents of one rewritten buffer.
  int copied_bytes(std::vector<unsigned char> bytes) {
    buffer_bytes.push_back(std::move(bytes));
    return static_cast<int>(buffer_bytes.size()) - 1;
  }

  // Reads a device program on first use and returns the kept entry afterwards. The shader texts
  // can still be fetched because shaders live while they are attached, even when already flagged
  // for deletion. References to entries stay valid as more programs are added, since std::map does
  // not move its nodes.
  program_info_t& program(GLuint name) {
    auto found = programs.find(name);
    if (found != programs.end()) return found->second;
    program_info_t& p = programs[name];
    p.device = name;
    GLuint shaders[4] = {};
    GLsizei n = 0;
    glGetAttachedShaders(name, 4, &n, shaders);
    for (GLsizei i = 0; i < n; ++i) {
      GLint type = 0, length = 0;
      glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
      glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
      std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
      glGetShaderSource(shaders[i], length, nullptr, text.data());
      // Drops the terminating null that GL counts in the source length, and the padding of an
      // empty source.
      text.resize(std::strlen(text.c_str()));
      (type == GL_VERTEX_SHADER ? p.vertex : p.fragment) = text;
    }
    GLint count = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char text[256] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(name, static_cast<GLuint>(i), sizeof text, nullptr, &size, &type, text);
      uniform_slot_t slot;
      slot.words = words_of(type, slot.integer);
      if (slot.words == 0) continue;
      slot.name = text;
      // GL names an active array by its first element, as in "u_light_diffuse[0]". The bare name
      // is kept, from which the element names are built below and with which build finds the
      // replay's location.
      if (slot.name.size() > 3 && slot.name.compare(slot.name.size() - 3, 3, "[0]") == 0)
        slot.name.resize(slot.name.size() - 3);
      slot.type = type;
      slot.elements = size;
      for (GLint e = 0; e < size; ++e) {
        const std::string element = size > 1 ? slot.name + "[" + std::to_string(e) + "]" : slot.name;
        slot.element_locations.push_back(glGetUniformLocation(name, element.c_str()));
      }
      // Places the slot at the end of its array. With 16 float words taken, an array of 8 vec4
      // starts at 16 and raises float_words to 48; its element 3 is then found at 16 + 3 * 4 = 28.
      std::size_t& words = slot.integer ? p.int_words : p.float_words;
      slot.at = words;
      words += static_cast<std::size_t>(slot.words * slot.elements);
      p.slots.push_back(std::move(slot));
    }
    ++counts.programs;
    return p;
  }

  void draw(GLenum mode, GLsizei count, bool indexed, GLenum index_type, std::uintptr_t index_offset, GLint base_vertex,
            GLint first, GLuint stream_vertices, GLuint stream_indices) {
    // Takes a snapshot of everything the draw depends on by querying GL, so the device's state for
    // the draw must be in place when the hook runs. It goes from targets and fixed state to
    // uniforms with their textures, then the indices, which yield the vertex range, and last the
    // attributes, whose copies need that range.
    op_t op;
    op.kind = op_kind_t::draw;
    if (!read_targets(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING, op.targets)) {
      ++counts.skipped;
      return;
    }
    // Must come before any buffer is looked up below: a stream buffer not yet marked would be
    // taken for a static one and copied once for the whole frame.
    for (GLuint s : {stream_vertices, stream_indices})
      if (s && !is_volatile(s)) volatile_buffers.push_back(s);
    op.state = read_fixed_state();
    op.mode = mode;
    op.count = count;
    op.indexed = indexed;
    op.index_type = index_type;
    op.index_offset = index_offset;
    op.base_vertex = base_vertex;
    op.first = first;
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    program_info_t& p = program(static_cast<GLuint>(current));
    // This is the device's program name, not an index; build and play look it up in programs with
    // it.
    op.program = static_cast<int>(p.device);
    op.floats.assign(p.float_words, 0.0f);
    op.ints.assign(p.int_words, 0);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (const uniform_slot_t& slot : p.slots)
      for (int e = 0; e < slot.elements; ++e) {
        // Values are read into the same layout set_uniform later uploads from. An element without
        // a location is skipped and keeps its zeros.
        const std::size_t at = slot.at + static_cast<std::size_t>(e * slot.words);
        const GLint location = slot.element_locations[static_cast<std::size_t>(e)];
        if (location < 0) continue;
        if (slot.integer) glGetUniformiv(p.device, location, &op.ints[at]);
        else glGetUniformfv(p.device, location, &op.floats[at]);
        if (!is_sampler(slot.type)) continue;
        // The sampler's value just read is the unit it samples. A unit out of range is left out,
        // and its texture stays unrecorded.
        const int unit = op.ints[at];
        if (unit < 0 || unit >= kUnits) continue;
        const GLenum kind = slot.type == GL_SAMPLER_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint texture = 0, sampler = 0;
        glGetIntegerv(kind == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        op.textures[unit] = static_cast<GLuint>(texture);
        op.texture_kinds[unit] = kind;
        // Makes the entry that tells build to copy this texture, and notes the target to bind it
        // to. Texture 0 needs none, as texture_copy answers 0 for unknown names.
        if (texture) textures[static_cast<GLuint>(texture)].target = kind;
        if (sampler) {
          const sampler_params_t params = read_sampler(static_cast<GLuint>(sampler), anisotropy);
          auto same = std::find(samplers.begin(), samplers.end(), params);
          // Equal parameter sets share an entry. insert returns an iterator into the possibly
          // moved storage, so the subtraction below is valid either way.
          if (same == samplers.end()) same = samplers.insert(samplers.end(), params);
          op.sampler[unit] = static_cast<int>(same - samplers.begin());
        }
      }
    // The loop above switched units to query them. The device goes on after the hook and must find
    // its active unit as it left it.
    glActiveTexture(static_cast<GLenum>(active));
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    // The vertices the draw reads, for copying the part of a stream buffer it uses.
    long long lowest = first, highest = static_cast<long long>(first) + count - 1;
    if (indexed) {
      const std::size_t size = index_type == GL_UNSIGNED_INT ? 4 : 2;
      std::vector<unsigned char> bytes = read_buffer(static_cast<GLuint>(elements), index_offset, size * count);
      // Start values outside any vertex number a 32-bit index plus base vertex can reach, so the
      // first index replaces both.
      lowest = 1LL << 40;
      highest = -1;
      for (std::size_t i = 0; i + size <= bytes.size(); i += size) {
        std::uint32_t v = 0;
        if (size == 4) std::memcpy(&v, &bytes[i], 4);
        else {
          std::uint16_t s = 0;
          std::memcpy(&s, &bytes[i], 2);
          v = s;
        }
        lowest = std::min<long long>(lowest, v + static_cast<long long>(base_vertex));
        highest = std::max<long long>(highest, v + static_cast<long long>(base_vertex));
      }
      // A stream's index bytes were read from index_offset on, so the copy starts at the draw's
      // first index and the offset becomes 0. A static buffer is copied whole and keeps its
      // offset.
      if (is_volatile(static_cast<GLuint>(elements))) {
        op.elements = copied_bytes(std::move(bytes));
        op.index_offset = 0;
      } else {
        op.elements = static_buffer(static_cast<GLuint>(elements));
      }
    }
    // Keeps the unsigned byte offsets computed from it below from wrapping when a base vertex is
    // negative.
    lowest = std::max<long long>(lowest, 0);
    for (int i = 0; i < kAttributes; ++i) {
      attribute_t& a = op.attributes[i];
      GLint value = 0;
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
      a.on = value != 0;
      // A disabled array reads no buffer; the shader gets the context's constant for the
      // attribute, so that is what is kept.
      if (!a.on) {
        glGetVertexAttribfv(static_cast<GLuint>(i), GL_CURRENT_VERTEX_ATTRIB, a.current);
        continue;
      }
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_TYPE, &value);
      a.type = static_cast<GLenum>(value);
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &value);
      a.normalized = value != 0;
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_INTEGER, &value);
      a.integer = value != 0;
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
      a.stride = value;
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &value);
      a.device_buffer = static_cast<GLuint>(value);
      void* pointer = nullptr;
      glGetVertexAttribPointerv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
      a.offset = reinterpret_cast<std::uintptr_t>(pointer);
      // GL takes stride 0 to mean tightly packed. The real distance is needed for the byte ranges
      // below, so three floats become a stride of 12.
      if (a.stride == 0) a.stride = static_cast<GLsizei>(attribute_bytes(a));
    }
    // Stream buffers: the bytes of the read vertices, one copy a buffer. When
    // every attribute reads such a copy, the draw's vertex numbers are moved
    // down to the copies' first vertex (a stream draw names its vertices by a
    // base vertex far into the buffer, from attribute pointers at its start).
    bool all_copied = true;
    // A static buffer among the attributes rules the shift out: its copy is whole and is still
    // addressed by the device's vertex numbers.
    for (const attribute_t& a : op.attributes)
      if (a.on && a.buffer < 0 && !is_volatile(a.device_buffer)) all_copied = false;
    const long long shift = all_copied ? lowest : 0;
    // The shift moves base_vertex or first, not the indices. With base vertex 1000 and indices 0
    // to 2, lowest is 1000 and highest 1002; shifted by 1000, the replay draws with base vertex 0.
    if (indexed) op.base_vertex -= static_cast<GLint>(shift);
    else op.first -= static_cast<GLint>(shift);
    for (int i = 0; i < kAttributes; ++i) {
      attribute_t& a = op.attributes[i];
      if (!a.on || a.buffer >= 0) continue;
      if (!is_volatile(a.device_buffer)) {
        a.buffer = static_buffer(a.device_buffer);
        continue;
      }
      // Finds the bytes that all attributes in this buffer read together. With stride 32, vertices
      // 1000 to 1002, three floats at offset 0 and four bytes at offset 12, the range runs from
      // 32000 to 1002 * 32 + 12 + 4 = 32080, a copy of 80 bytes.
      std::uintptr_t from = ~std::uintptr_t{0}, to = 0;
      for (const attribute_t& b : op.attributes)
        if (b.on && b.device_buffer == a.device_buffer) {
          from = std::min<std::uintptr_t>(from, b.offset + static_cast<std::uintptr_t>(lowest) * b.stride);
          to = std::max<std::uintptr_t>(to, b.offset + static_cast<std::uintptr_t>(std::max(highest, 0LL)) * b.stride +
                                                attribute_bytes(b));
        }
      const int copy = copied_bytes(read_buffer(a.device_buffer, from, to > from ? to - from : 0));
      // Every attribute sharing the buffer gets the same copy, which keeps interleaved data
      // together and makes the outer loop skip them later. In the example the offsets become 0 +
      // 32000 - 32000 = 0 and 12 + 32000 - 32000 = 12.
      for (attribute_t& b : op.attributes)
        if (b.on && b.device_buffer == a.device_buffer && b.buffer < 0) {
          b.buffer = copy;
          b.offset = b.offset + static_cast<std::uintptr_t>(shift) * b.stride - from;
        }
    }
    // Tells build to give this texture empty storage instead of copying its texels, as the replay
    // draws them itself.
    mark_drawn_into(op.targets.colour);
    ++counts.draws;
    // A list of 36 vertices counts 12 triangles and a strip of 4 counts 2. Other modes add a draw
    // but no triangles.
    if (mode == GL_TRIANGLES) counts.triangles += count / 3;
    else if (mode == GL_TRIANGLE_STRIP && count > 2) counts.triangles += count - 2;
    ops.push_back(std::move(op));
  }

  // Creates the entry if the texture was not sampled. A cube face fixes the target here, since a
  // texture met only as a render target has no sampler type to tell it.
  void mark_drawn_into(const attachment_t& a) {
    if (a.kind == GL_TEXTURE) {
      texture_copy_t& t = textures[a.name];
      t.drawn_into = true;
      if (a.face) t.target = GL_TEXTURE_CUBE_MAP;
    }
  }
};

namespace {

// Allocates at least 4 bytes, so an empty copy still has a data store to bind. The copy-write
// target is used because binding an element buffer would change the bound vertex array.
GLuint copy_buffer(const std::vector<unsigned char>& bytes) {
  GLuint b = 0;
  glGenBuffers(1, &b);
  glBindBuffer(GL_COPY_WRITE_BUFFER, b);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(bytes.size(), 4)),
               bytes.empty() ? nullptr : bytes.data(), GL_STATIC_DRAW);
  return b;
}

// A copy of a device texture: its levels' texels, or for a target the same
// storage unfilled.
GLuint copy_texture(GLuint device, GLenum target, bool contents) {
  // Works in two passes: read all levels from the device's texture, then create the copy and
  // upload them. It binds on whatever unit is active and leaves the copy bound, so its caller must
  // not count on the earlier binding.
  glBindTexture(target, device);
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, max_level = 0, base_level = 0;
  glGetTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glGetTexParameteriv(target, GL_TEXTURE_MAX_LEVEL, &max_level);
  glGetTexParameteriv(target, GL_TEXTURE_BASE_LEVEL, &base_level);
  const GLenum int_params[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T,
                               GL_TEXTURE_WRAP_R,     GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC};
  GLint params[7] = {};
  // The texture's own sampling parameters matter too: they apply wherever a draw has no sampler
  // object bound.
  for (int i = 0; i < 7; ++i) glGetTexParameteriv(target, int_params[i], &params[i]);
  struct level_t {
    GLenum face;
    GLint level, width, height, internal, compressed, depth, stencil;
    std::vector<unsigned char> bytes;
  };
  std::vector<level_t> levels;
  const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  for (int f = 0; f < faces; ++f)
    for (GLint l = 0; l <= std::min(max_level, 15); ++l) {
      level_t v{target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f) : GL_TEXTURE_2D,
                l, 0, 0, 0, 0, 0, 0, {}};
      glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_WIDTH, &v.width);
      glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_HEIGHT, &v.height);
      if (v.width == 0 || v.height == 0) break;
      glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_INTERNAL_FORMAT, &v.internal);
      glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_COMPRESSED, &v.compressed);
      glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_DEPTH_SIZE, &v.depth);
      glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_STENCIL_SIZE, &v.stencil);
      // Compressed blocks are fetched as stored and go up again unchanged, so they are not decoded
      // and encoded a second time.
      if (contents && v.compressed) {
        GLint size = 0;
        glGetTexLevelParameteriv(v.face, l, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        v.bytes.resize(static_cast<std::size_t>(size));
        glGetCompressedTexImage(v.face, l, v.bytes.data());
      } else if (contents && !v.depth) {
        // Other colour formats travel as four floats a texel, whatever the device stored: a 4 by 4
        // level takes 4 * 4 * 16 = 256 bytes. Swizzles act on sampling and not on this read, so
        // they are copied apart from the texels.
        v.bytes.resize(static_cast<std::size_t>(v.width) * v.height * 4 * sizeof(GLfloat));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(v.face, l, GL_RGBA, GL_FLOAT, v.bytes.data());
      }
      levels.push_back(std::move(v));
    }
  GLuint copy = 0;
  glGenTextures(1, &copy);
  glBindTexture(target, copy);
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, base_level);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, max_level);
  for (int i = 0; i < 7; ++i) glTexParameteri(target, int_params[i], params[i]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL checks format and type against the internal format even when no texels are given, so depth
  // levels need a depth format here. Their texels were not read, and they get storage only, like
  // the levels of a drawn-into texture.
  for (const level_t& v : levels) {
    if (v.compressed && !v.bytes.empty()) {
      glCompressedTexImage2D(v.face, v.level, static_cast<GLenum>(v.internal), v.width, v.height, 0,
                             static_cast<GLsizei>(v.bytes.size()), v.bytes.data());
    } else if (v.depth) {
      glTexImage2D(v.face, v.level, v.internal, v.width, v.height, 0, v.stencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT,
                   v.stencil ? GL_UNSIGNED_INT_24_8 : GL_FLOAT, nullptr);
    } else {
      glTexImage2D(v.face, v.level, v.internal, v.width, v.height, 0, GL_RGBA, GL_FLOAT,
                   v.bytes.empty() ? nullptr : v.bytes.data());
    }
  }
  return copy;
}

// Matches size and format but not contents, which stay undefined until an op of the replay clears
// or draws into the copy.
GLuint copy_renderbuffer(GLuint device) {
  glBindRenderbuffer(GL_RENDERBUFFER, device);
  GLint width = 0, height = 0, internal = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
  GLuint copy = 0;
  glGenRenderbuffers(1, &copy);
  glBindRenderbuffer(GL_RENDERBUFFER, copy);
  glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(internal), width, height);
  return copy;
}

// Uploads all elements of a slot to the program in use; the caller passes null for the pointer the
// slot's type does not read. Matrices go up untransposed, in the column order glGetUniformfv
// delivered them.
void set_uniform(const uniform_slot_t& slot, const GLfloat* f, const GLint* words) {
  if (slot.location < 0) return;
  const GLsizei n = slot.elements;
  switch (slot.type) {
    case GL_FLOAT: glUniform1fv(slot.location, n, f); break;
    case GL_FLOAT_VEC2: glUniform2fv(slot.location, n, f); break;
    case GL_FLOAT_VEC3: glUniform3fv(slot.location, n, f); break;
    case GL_FLOAT_VEC4: glUniform4fv(slot.location, n, f); break;
    case GL_FLOAT_MAT2: glUniformMatrix2fv(slot.location, n, GL_FALSE, f); break;
    case GL_FLOAT_MAT3: glUniformMatrix3fv(slot.location, n, GL_FALSE, f); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(slot.location, n, GL_FALSE, f); break;
    default:
      // Ints, bools and samplers arrive here, and the integer calls accept all three, so the word
      // count alone picks the call.
      switch (slot.words) {
        case 1: glUniform1iv(slot.location, n, words); break;
        case 2: glUniform2iv(slot.location, n, words); break;
        case 3: glUniform3iv(slot.location, n, words); break;
        default: glUniform4iv(slot.location, n, words); break;
      }
  }
}

}  // namespace

// ---- The hooks ------------------------------------------------------------------

void raw_record_draw(unsigned mode, int count, bool indexed, unsigned index_type, std::uintptr_t index_offset,
                     int base_vertex, int first_vertex, unsigned stream_vertices, unsigned stream_indices) {
  // Outside a recording this test is all the hook costs, and no GL query is made.
  if (!g_raw_frame_record) return;
  g_raw_frame_record->draw(mode, count, indexed, index_type, index_offset, base_vertex, first_vertex, stream_vertices,
                           stream_indices);
}

void raw_record_clear(unsigned bits) {
  raw_frame_record_t* r = g_raw_frame_record;
  if (!r) return;
  op_t op;
  op.kind = op_kind_t::clear;
  // Either way nothing is added to ops, so the replay leaves this clear out and the skipped count
  // shows it.
  if (!read_targets(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING, op.targets)) {
    ++r->counts.skipped;
    return;
  }
  op.state = read_fixed_state();
  op.bits = bits;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, op.colour);
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &op.depth);
  glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &op.stencil);
  // A clear of depth or stencil alone leaves the colour texels as they are, so those must still be
  // copied.
  if (bits & GL_COLOR_BUFFER_BIT) r->mark_drawn_into(op.targets.colour);
  ++r->counts.clears;
  r->ops.push_back(std::move(op));
}

void raw_record_fill(unsigned texture, unsigned face, int level, const RECT& rect, DWORD colour) {
  raw_frame_record_t* r = g_raw_frame_record;
  if (!r) return;
  op_t op;
  op.kind = op_kind_t::fill;
  // The caller names the target, so the bound framebuffer is not asked. GL_TEXTURE_2D becomes face
  // 0, the form read_attachment gives a flat texture, so that equal targets compare equal.
  op.targets.colour = {GL_TEXTURE, texture, level, face == GL_TEXTURE_2D ? 0u : face};
  op.rect = rect;
  // Splits the colour as alpha, red, green, blue from the top byte down: 0x80FF4000 gives red 1,
  // green 64/255, blue 0 and alpha 128/255.
  op.colour[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  op.colour[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  op.colour[2] = static_cast<float>(colour & 0xFF) / 255.0f;
  op.colour[3] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
  r->mark_drawn_into(op.targets.colour);
  ++r->counts.fills;
  r->ops.push_back(std::move(op));
}

void raw_record_blit(const RECT& source, const RECT& dest, bool linear) {
  raw_frame_record_t* r = g_raw_frame_record;
  if (!r) return;
  op_t op;
  op.kind = op_kind_t::blit;
  if (!read_targets(GL_DRAW_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER_BINDING, op.targets) ||
      !read_targets(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, op.read)) {
    ++r->counts.skipped;
    return;
  }
  // A blit copies colour only. Without depth, its targets compare equal to those of fills on the
  // same texture and share their framebuffer.
  op.targets.depth = op.read.depth = {};
  op.targets.depth_stencil = op.read.depth_stencil = false;
  op.source = source;
  op.rect = dest;
  op.linear = linear;
  r->mark_drawn_into(op.targets.colour);
  // The lookup itself creates the entry, so build copies the source. It is not marked as drawn
  // into, and keeps its contents unless another op draws into it.
  if (op.read.colour.kind == GL_TEXTURE) r->textures[op.read.colour.name];
  ++r->counts.blits;
  r->ops.push_back(std::move(op));
}

void raw_record_mipmaps(unsigned texture, unsigned target) {
  raw_frame_record_t* r = g_raw_frame_record;
  if (!r) return;
  op_t op;
  op.kind = op_kind_t::mipmaps;
  op.texture = texture;
  op.texture_target = target;
  // Makes sure the texture is copied and bound to the right target. The op keeps its place in the
  // order, so the levels are rebuilt after the draws recorded before it.
  r->textures[texture].target = target;
  ++r->counts.mipmaps;
  r->ops.push_back(std::move(op));
}

void raw_record_buffer_written(unsigned buffer) {
  raw_frame_record_t* r = g_raw_frame_record;
  // From now on draws copy what they read of this buffer. Draws recorded earlier keep the index of
  // the copy they already have.
  if (r && !r->is_volatile(buffer)) r->volatile_buffers.push_back(buffer);
}

// ---- The replay -------------------------------------------------------------------

struct raw_frame_t::impl_t {
  raw_frame_record_t record;
  bool recording = false, ready = false, first_frame = true;
  // buffers, samplers and fbos are addressed by the indices stored in ops and attributes, so
  // entries are appended and not reordered.
  std::vector<GLuint> buffers, vaos, samplers, fbos, renderbuffers;
  std::map<GLuint, GLuint> renderbuffer_copies;
  std::map<targets_t, int> fbo_of;
  std::map<GLuint, GLuint> program_copies;  // device name -> replay name
  // Runs parallel to record.ops, with an empty entry for every op that is not a draw.
  std::vector<std::vector<int>> first_uploads;  // per op: every slot (the first frame's)

  // Needs the context current once a build has made objects, and returns before any GL call when
  // it finds no vertex arrays, buffers or programs. Textures that were not copied have name 0,
  // which glDeleteTextures ignores.
  ~impl_t() {
    if (vaos.empty() && buffers.empty() && program_copies.empty()) return;
    glDeleteVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data());
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    glDeleteSamplers(static_cast<GLsizei>(samplers.size()), samplers.data());
    glDeleteFramebuffers(static_cast<GLsizei>(fbos.size()), fbos.data());
    for (auto& [device, copy] : renderbuffer_copies) glDeleteRenderbuffers(1, &copy);
    for (auto& [device, copy] : record.textures) glDeleteTextures(1, &copy.replay);
    for (auto& [device, copy] : program_copies) glDeleteProgram(copy);
  }

  GLuint texture_copy(GLuint device) {
    auto found = record.textures.find(device);
    return found == record.textures.end() ? 0 : found->second.replay;
  }

  // Attaches the replay's copy, so textures must have been copied before. A renderbuffer is copied
  // when first attached and then shared: two framebuffers using one depth buffer must see each
  // other's depth.
  void attach(GLenum point, const attachment_t& a) {
    if (a.kind == GL_TEXTURE) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, point, a.face ? a.face : GL_TEXTURE_2D, texture_copy(a.name), a.level);
    } else if (a.kind == GL_RENDERBUFFER) {
      auto found = renderbuffer_copies.find(a.name);
      if (found == renderbuffer_copies.end())
        found = renderbuffer_copies.emplace(a.name, copy_renderbuffer(a.name)).first;
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, found->second);
    }
  }

  // Makes one framebuffer for each distinct set of targets and returns its index in fbos. Drawing
  // to six faces of a cube texture therefore gives six of them. A newly made one is left bound.
  int fbo(const targets_t& t) {
    auto found = fbo_of.find(t);
    if (found != fbo_of.end()) return found->second;
    GLuint f = 0;
    glGenFramebuffers(1, &f);
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    attach(GL_COLOR_ATTACHMENT0, t.colour);
    if (t.depth.kind != GL_NONE) attach(t.depth_stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, t.depth);
    fbos.push_back(f);
    return fbo_of.emplace(t, static_cast<int>(fbos.size()) - 1).first->second;
  }

  // The order matters: framebuffers attach the texture copies, and vertex arrays name the buffer
  // copies, so both come after. A program that fails to link ends the build with false and the
  // objects made so far stay for the destructor.
  bool build(const char** why) {
    raw_frame_record_t& r = record;
    // Programs, from the device's own shader texts.
    for (auto& [device, p] : r.programs) {
      const GLuint copy = link_raw_program(p.vertex.c_str(), p.fragment.c_str(), why);
      if (!copy) return false;
      program_copies[device] = copy;
      // Locations belong to one linked program, so the device's cannot be reused. -1 means the
      // copy lacks the uniform, and set_uniform skips it.
      for (uniform_slot_t& slot : p.slots) slot.location = glGetUniformLocation(copy, slot.name.c_str());
    }
    // Textures: contents copied, targets made empty.
    for (auto& [device, t] : r.textures) {
      // The device may have deleted a texture since it was recorded. Contents are read here, at
      // the end of the recording, not at the op that used them.
      if (!glIsTexture(device)) continue;
      t.replay = copy_texture(device, t.target, !t.drawn_into);
      ++r.counts.textures;
      if (t.drawn_into) ++r.counts.targets;
    }
    for (const std::vector<unsigned char>& bytes : r.buffer_bytes) buffers.push_back(copy_buffer(bytes));
    r.counts.buffers = static_cast<int>(buffers.size());
    for (const sampler_params_t& params : r.samplers) {
      GLuint s = 0;
      glGenSamplers(1, &s);
      write_sampler(s, params, r.anisotropy);
      samplers.push_back(s);
    }
    // A vertex array and the uniforms that change, each draw.
    // Per program: the values its last draw in the frame left.
    std::map<int, std::pair<std::vector<GLfloat>, std::vector<GLint>>> last;
    // Starts each program from the values its last draw leaves, because that is what the program
    // holds when the next frame begins. If one draw sets a value to 1 and the next to 2, both
    // upload it in every frame; a program with a single draw uploads nothing after the first
    // frame.
    for (const op_t& op : r.ops)
      if (op.kind == op_kind_t::draw) last[op.program] = {op.floats, op.ints};
    for (op_t& op : r.ops) {
      if (op.kind == op_kind_t::draw || op.kind == op_kind_t::clear || op.kind == op_kind_t::fill ||
          op.kind == op_kind_t::blit)
        op.fbo = fbo(op.targets);
      if (op.kind == op_kind_t::blit) op.read_fbo = fbo(op.read);
      // Added for every op, before the test for draws, so that play can index this list by op
      // number.
      first_uploads.emplace_back();
      if (op.kind != op_kind_t::draw) continue;
      const program_info_t& p = r.programs[static_cast<GLuint>(op.program)];
      auto& [had_floats, had_ints] = last[op.program];
      for (std::size_t s = 0; s < p.slots.size(); ++s) {
        const uniform_slot_t& slot = p.slots[s];
        const std::size_t words = static_cast<std::size_t>(slot.words * slot.elements);
        const auto from = static_cast<std::ptrdiff_t>(slot.at), to = from + static_cast<std::ptrdiff_t>(words);
        // Floats compare by their bits: -0 and 0 differ to a shader dividing by them.
        const bool same = slot.integer ? std::equal(op.ints.begin() + from, op.ints.begin() + to, had_ints.begin() + from)
                                       : std::memcmp(&op.floats[slot.at], &had_floats[slot.at],
                                                     words * sizeof(GLfloat)) == 0;
        if (!same) op.uploads.push_back(static_cast<int>(s));
        // The first frame finds the program copies with no values yet, so it uploads every slot,
        // changed or not.
        first_uploads.back().push_back(static_cast<int>(s));
      }
      // These are references into last, so the program's next draw is compared with this one.
      had_floats = op.floats;
      had_ints = op.ints;
      GLuint vao = 0;
      // One vertex array per draw holds all its attribute pointers, so play sets them up with a
      // single bind.
      glGenVertexArrays(1, &vao);
      glBindVertexArray(vao);
      for (int i = 0; i < kAttributes; ++i) {
        const attribute_t& a = op.attributes[i];
        if (!a.on || a.buffer < 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, buffers[static_cast<std::size_t>(a.buffer)]);
        glEnableVertexAttribArray(static_cast<GLuint>(i));
        const void* at = reinterpret_cast<const void*>(a.offset);
        // Integer attributes need this call to reach the shader unconverted; the other one would
        // turn them into floats.
        if (a.integer) glVertexAttribIPointer(static_cast<GLuint>(i), a.size, a.type, a.stride, at);
        else glVertexAttribPointer(static_cast<GLuint>(i), a.size, a.type, a.normalized, a.stride, at);
      }
      // The element binding is part of the vertex array, so it has to be made while that is bound.
      // Unbinding afterwards keeps later binds from changing it.
      if (op.elements >= 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[static_cast<std::size_t>(op.elements)]);
      glBindVertexArray(0);
      op.vao = vao;
      vaos.push_back(vao);
    }
    return true;
  }

  // Issues the ops in order and skips state already set. What it knows of the context lives in
  // locals and starts unknown each frame, as other code may use the context in between. Uniform
  // values are the exception: they stay with the replay's own programs from frame to frame.
  void play() {
    fixed_state_t have{};
    bool known = false;
    int bound_fbo = -1;
    GLuint program = ~0u;
    GLuint unit_texture[kUnits], unit_sampler[kUnits];
    // Marks a unit as unknown. 0 would not do, because it is a binding a draw may ask for.
    std::fill(std::begin(unit_texture), std::end(unit_texture), ~0u);
    std::fill(std::begin(unit_sampler), std::end(unit_sampler), ~0u);
    GLfloat current[kAttributes][4];
    bool current_known[kAttributes] = {};
    GLfloat clear_colour[4] = {-1, -1, -1, -1};
    // GL clamps the clear depth to 0 to 1, so a recorded value cannot match this and the first
    // clear sets it.
    GLdouble clear_depth = -1;
    GLint clear_stencil = -1;
    auto bind_fbo = [&](int f) {
      if (f == bound_fbo) return;
      glBindFramebuffer(GL_FRAMEBUFFER, fbos[static_cast<std::size_t>(f)]);
      bound_fbo = f;
    };
    auto set_state = [&](const fixed_state_t& want) {
      // Passes the state set before, so it can be compared with the wanted one; the first call of
      // a frame has none to offer and passes null.
      apply_fixed_state(want, known ? &have : nullptr);
      have = want;
      known = true;
    };
    // Fills and copies work inside a rectangle with every channel written.
    auto plain_state = [&](const RECT* scissor) {
      // Starts from the state already set and changes only scissor and colour mask, so a fill or
      // blit causes few state changes. The next draw then compares with what was really left set.
      fixed_state_t want = known ? have : fixed_state_t{};
      want.scissor.on = scissor ? GL_TRUE : GL_FALSE;
      // GL wants a corner and a size where RECT has two corners: left 10, top 20, right 110,
      // bottom 70 become the box 10, 20, 100, 50.
      if (scissor)
        want.scissor.box[0] = scissor->left, want.scissor.box[1] = scissor->top,
        want.scissor.box[2] = scissor->right - scissor->left, want.scissor.box[3] = scissor->bottom - scissor->top;
      // glClear obeys the colour mask, so a channel switched off by the last draw would otherwise
      // be missing from a fill.
      std::fill(std::begin(want.blend.mask), std::end(want.blend.mask), GL_TRUE);
      set_state(want);
    };
    for (std::size_t i = 0; i < record.ops.size(); ++i) {
      const op_t& op = record.ops[i];
      switch (op.kind) {
        case op_kind_t::draw: {
          bind_fbo(op.fbo);
          set_state(op.state);
          const program_info_t& p = record.programs[static_cast<GLuint>(op.program)];
          const GLuint copy = program_copies[p.device];
          if (copy != program) {
            glUseProgram(copy);
            program = copy;
          }
          // The uploads list assumes that the previous draw with this program left its values, so
          // ops may not be skipped or reordered while playing.
          for (int s : first_frame ? first_uploads[i] : op.uploads) {
            const uniform_slot_t& slot = p.slots[static_cast<std::size_t>(s)];
            if (slot.integer) set_uniform(slot, nullptr, &op.ints[slot.at]);
            else set_uniform(slot, &op.floats[slot.at], nullptr);
          }
          for (int u = 0; u < kUnits; ++u) {
            // A unit the draw's samplers do not read has kind 0 and keeps whatever is bound.
            if (!op.texture_kinds[u]) continue;
            const GLuint t = texture_copy(op.textures[u]);
            if (unit_texture[u] != t) {
              glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
              glBindTexture(op.texture_kinds[u], t);
              unit_texture[u] = t;
            }
            // Without a sampler object, 0 is bound so that the texture's own parameters apply,
            // which copy_texture carried over.
            const GLuint s = op.sampler[u] < 0 ? 0 : samplers[static_cast<std::size_t>(op.sampler[u])];
            if (unit_sampler[u] != s) {
              glBindSampler(static_cast<GLuint>(u), s);
              unit_sampler[u] = s;
            }
          }
          glBindVertexArray(op.vao);
          for (int a = 0; a < kAttributes; ++a) {
            const attribute_t& at = op.attributes[a];
            // Constant attribute values belong to the context and not to the vertex array, so they
            // persist from draw to draw and are tracked here. The known flag covers the first use,
            // when current holds nothing yet.
            if (at.on || (current_known[a] && std::memcmp(current[a], at.current, sizeof current[a]) == 0)) continue;
            glVertexAttrib4fv(static_cast<GLuint>(a), at.current);
            std::memcpy(current[a], at.current, sizeof current[a]);
            current_known[a] = true;
          }
          if (op.indexed)
            glDrawElementsBaseVertex(op.mode, op.count, op.index_type, reinterpret_cast<const void*>(op.index_offset),
                                     op.base_vertex);
          else
            glDrawArrays(op.mode, op.first, op.count);
          break;
        }
        case op_kind_t::clear:
          bind_fbo(op.fbo);
          set_state(op.state);
          if (std::memcmp(clear_colour, op.colour, sizeof clear_colour) != 0) {
            glClearColor(op.colour[0], op.colour[1], op.colour[2], op.colour[3]);
            std::memcpy(clear_colour, op.colour, sizeof clear_colour);
          }
          if (clear_depth != op.depth) glClearDepth(clear_depth = op.depth);
          if (clear_stencil != op.stencil) glClearStencil(clear_stencil = op.stencil);
          glClear(op.bits);
          break;
        case op_kind_t::fill:
          bind_fbo(op.fbo);
          // The scissor is what confines the clear below to the rectangle, as glClear itself takes
          // none.
          plain_state(&op.rect);
          if (std::memcmp(clear_colour, op.colour, sizeof clear_colour) != 0) {
            glClearColor(op.colour[0], op.colour[1], op.colour[2], op.colour[3]);
            std::memcpy(clear_colour, op.colour, sizeof clear_colour);
          }
          glClear(GL_COLOR_BUFFER_BIT);
          break;
        case op_kind_t::blit:
          // The scissor also cuts a blit's destination, so one left by an earlier draw has to be
          // off here.
          plain_state(nullptr);
          glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[static_cast<std::size_t>(op.read_fbo)]);
          glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[static_cast<std::size_t>(op.fbo)]);
          // Read and draw now name different framebuffers, while bind_fbo sets both at once.
          // Forgetting the index makes the next op bind again.
          bound_fbo = -1;
          glBlitFramebuffer(op.source.left, op.source.top, op.source.right, op.source.bottom, op.rect.left, op.rect.top,
                            op.rect.right, op.rect.bottom, GL_COLOR_BUFFER_BIT, op.linear ? GL_LINEAR : GL_NEAREST);
          break;
        case op_kind_t::mipmaps:
          glActiveTexture(GL_TEXTURE0);
          glBindTexture(op.texture_target, texture_copy(op.texture));
          // The bind above went past the tracking, so unit 0 is marked unknown and the next draw
          // that reads it binds its own texture.
          unit_texture[0] = ~0u;
          glGenerateMipmap(op.texture_target);
          break;
      }
    }
    // Cleared only after all ops have run, since each draw of the first frame uses its full list.
    first_frame = false;
  }
};

raw_frame_t::raw_frame_t() : impl_(std::make_unique<impl_t>()) {}
raw_frame_t::~raw_frame_t() {
  // Stops a recording still running into this object; the hooks would otherwise write into freed
  // memory.
  if (g_raw_frame_record == &impl_->record) g_raw_frame_record = nullptr;
}

void raw_frame_t::begin_record() {
  impl_->record = raw_frame_record_t{};
  // Anisotropic filtering is core from GL 4.6 and an extension before. This asks the context,
  // which must be current, and must come after the record is reset, as that sets the flag to
  // false.
  impl_->record.anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  impl_->recording = true;
  // Set last, when the record is ready for the hooks. There is one pointer, so this takes over
  // from any other raw_frame_t still recording.
  g_raw_frame_record = &impl_->record;
}

// textures, targets and buffers are counted by build, so they mean something only after
// end_record; the other counts grow while recording.
const raw_frame_counts_t& raw_frame_t::counts() const { return impl_->record.counts; }


bool raw_frame_t::end_record(const char** why) {
  impl_t& m = *impl_;
  // Detached before the build, so that no hook can add ops while build walks them.
  if (g_raw_frame_record == &m.record) g_raw_frame_record = nullptr;
  m.recording = false;
  if (m.record.ops.empty()) {
    if (why) *why = "nothing was recorded";
    return false;
  }
  {
    raw_saved_gl_t saved;
    // A failed build leaves ready false, and with it draw_frame does nothing and read_last_target
    // returns false.
    m.ready = m.build(why);
  }
  return m.ready;
}

void raw_frame_t::draw_frame() {
  impl_t& m = *impl_;
  if (!m.ready) return;
  raw_saved_gl_t saved;
  m.play();
  // Waits until GL has finished the whole frame, so time measured around this call includes the
  // drawing and not just the issuing of commands.
  glFinish();
}

bool raw_frame_t::read_last_target(std::vector<DWORD>& argb, int& width, int& height) {
  impl_t& m = *impl_;
  if (!m.ready) return false;
  // Finds the last op that rendered into a framebuffer, passing over mipmap builds, which have
  // none. A result in a renderbuffer is refused, as the size below is asked of a texture. The
  // pixels are those of the last draw_frame, so one must have run before.
  const op_t* last = nullptr;
  for (const op_t& op : m.record.ops)
    if (op.fbo >= 0 && op.kind != op_kind_t::mipmaps) last = &op;
  if (!last || last->targets.colour.kind != GL_TEXTURE) return false;
  raw_saved_gl_t saved;
  const GLuint texture = m.texture_copy(last->targets.colour.name);
  const GLenum face = last->targets.colour.face ? last->targets.colour.face : GL_TEXTURE_2D;
  glBindTexture(face == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture);
  // Asks for the size of the level drawn into, not of level 0: level 1 of a 256 by 128 texture
  // gives 128 by 64.
  glGetTexLevelParameteriv(face, last->targets.colour.level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(face, last->targets.colour.level, GL_TEXTURE_HEIGHT, &height);
  argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbos[static_cast<std::size_t>(last->fbo)]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Blue comes first in memory, so on a little-endian machine each DWORD reads as alpha, red,
  // green, blue from the top: opaque red arrives as bytes 00 00 FF FF and reads 0xFFFF0000. Rows
  // come in GL's order, y = 0 first.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
  return true;
}

}  // namespace host::gpu::x
