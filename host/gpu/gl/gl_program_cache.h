// Fixed-function programs by key: built on a miss, kept for the device's life.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "host/gpu/ff_key.h"

namespace host::gpu::gl {

struct gl_program_t {
  GLuint name = 0;
  unsigned long long serial = 0;  // uniform generation last uploaded
  GLint world, view, projection, viewport;
  GLint material, power, ambient;
  GLint light_diffuse, light_specular, light_ambient, light_position, light_direction, light_attenuation,
      light_spot;
  GLint fog, fog_color, texture_matrix, clip_plane, point_size;
  GLint tfactor, constant, alpha_ref;
};

// Compiles and links a vertex and fragment source; 0 (logged) on failure.
GLuint build_program(const std::string& vertex_source, const std::string& fragment_source);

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
