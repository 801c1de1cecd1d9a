// Fixed-function programs by key: built on a miss, kept for the device's life.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "host/base/win_types.h"
#include "host/gpu/device_state.h"
#include "host/gpu/ff_key.h"

namespace host::gpu::gl {

// The values of a fixed-function program's uniforms, as last uploaded.
struct ff_uniform_values_t {
  float world[16], view[16], projection[16], viewport[4], normal_matrix[9];
  float material[16], power, ambient[4];
  UINT light_count;
  float light_diffuse[max_active_lights][4], light_specular[max_active_lights][4],
      light_ambient[max_active_lights][4], light_position[max_active_lights][4],
      light_direction[max_active_lights][4], light_attenuation[max_active_lights][4],
      light_spot[max_active_lights][4];
  float fog[4], fog_color[4], texture_matrix[max_stages][16], clip_plane[max_clip_planes][4], point_size;
  float tfactor[4], constant[max_stages][4], alpha_ref;
};

struct gl_program_t {
  GLuint name = 0;
  unsigned long long serial = 0;  // uniform generation last uploaded
  bool uploaded_valid = false;    // whether `uploaded` holds what the program has
  ff_uniform_values_t uploaded;
  GLint world, view, projection, viewport, normal_matrix;
  GLint material, power, ambient;
  GLint light_diffuse, light_specular, light_ambient, light_position, light_direction, light_attenuation,
      light_spot;
  GLint fog, fog_color, texture_matrix, clip_plane, point_size;
  GLint tfactor, constant, alpha_ref;
};

// Compiles and links a vertex and fragment source; 0 (logged) on failure.
GLuint build_program(const std::string& vertex_source, const std::string& fragment_source);
// The two halves of build_program: a program of both compiled stages, not
// linked yet (0, logged, when a stage does not compile), and its link
// (false, logged, when it fails).
GLuint compile_program(const std::string& vertex_source, const std::string& fragment_source);
bool link_program(GLuint name);

class program_cache {
 public:
  program_cache() = default;
  ~program_cache();
  program_cache(const program_cache&) = delete;
  program_cache& operator=(const program_cache&) = delete;

  // The program for the key, built on first use; null when it fails to build
  // (logged once per key).
  gl_program_t* get(const ff_key_t& key);
  UINT size() const { return static_cast<UINT>(programs_.size()); }
  void clear();

 private:
  std::unordered_map<ff_key_t, std::unique_ptr<gl_program_t>, ff_key_hash_t> programs_;
};

}  // namespace host::gpu::gl
