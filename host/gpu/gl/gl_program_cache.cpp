/*
 * Turns shader text into linked GL programs and keeps one for each fixed-function key. A miss in
 * get generates both sources, runs them through compile_program and link_program, looks up the
 * uniform locations and ties each sampler to its texture unit. Failures are logged and travel up
 * as 0, false or null. Every function here needs the GL context current, the destructor included.
 */
#include "host/gpu/gl/gl_program_cache.h"

#include <string>

#include "host/base/host_log.h"
#include "host/gpu/ff_glsl.h"
#include "host/gpu/vertex_layout.h"

namespace host::gpu::gl {
namespace {

// Returns 0 after logging the driver's message, cut to fit 2048 bytes, and deletes the failed
// shader, so callers have nothing to release.
GLuint compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    host::log("gl::program_cache: shader does not compile: %s", info);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint compile_program(const std::string& vertex_source, const std::string& fragment_source) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_source);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source);
  // Both stages are compiled before this check, so a pair with two faults logs both; the one that
  // did compile is released here.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint name = glCreateProgram();
  glAttachShader(name, vs);
  glAttachShader(name, fs);
  // Attached shaders live on until the program goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return name;
}

bool link_program(GLuint name) {
  glLinkProgram(name);
  GLint ok = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetProgramInfoLog(name, sizeof info, nullptr, info);
    host::log("gl::program_cache: program does not link: %s", info);
    return false;
  }
  return true;
}

GLuint build_program(const std::string& vertex_source, const std::string& fragment_source) {
  const GLuint name = compile_program(vertex_source, fragment_source);
  // link_program leaves a failed program alive, so it is deleted here.
  if (name && !link_program(name)) {
    glDeleteProgram(name);
    return 0;
  }
  return name;
}

program_cache::~program_cache() { clear(); }

// Pointers handed out by get dangle after this. Entries with name 0 are failed builds and hold no
// GL object.
void program_cache::clear() {
  for (auto& [key, program] : programs_)
    if (program->name) glDeleteProgram(program->name);
  programs_.clear();
}

gl_program_t* program_cache::get(const ff_key_t& key) {
  auto found = programs_.find(key);
  if (found != programs_.end()) return found->second->name ? found->second.get() : nullptr;
  auto program = std::make_unique<gl_program_t>();
  gl_program_t* p = program.get();
  // The entry goes in before the build, so a failing key stays with name 0 and later calls return
  // null without compiling again. The pointer stays good when the map rehashes, as the map holds
  // only the unique_ptr.
  programs_.emplace(key, std::move(program));

  GLuint name = build_program(ff_vertex_source(key), ff_fragment_source(key));
  if (!name) return nullptr;
  p->name = name;
  auto at = [name](const char* uniform) { return glGetUniformLocation(name, uniform); };
  p->world = at("u_world");
  p->view = at("u_view");
  p->normal_matrix = at("u_normal_matrix");
  p->projection = at("u_projection");
  p->viewport = at("u_viewport");
  p->material = at("u_material");
  p->power = at("u_power");
  p->ambient = at("u_ambient");
  p->light_diffuse = at("u_light_diffuse");
  p->light_specular = at("u_light_specular");
  p->light_ambient = at("u_light_ambient");
  p->light_position = at("u_light_position");
  p->light_direction = at("u_light_direction");
  p->light_attenuation = at("u_light_attenuation");
  p->light_spot = at("u_light_spot");
  p->fog = at("u_fog");
  p->fog_color = at("u_fog_color");
  p->texture_matrix = at("u_texture_matrix");
  p->clip_plane = at("u_clip_plane");
  p->point_size = at("u_point_size");
  p->tfactor = at("u_tfactor");
  p->constant = at("u_constant");
  p->alpha_ref = at("u_alpha_ref");
  // glUniform1i writes to the program in use. Sampler i reads unit i; a sampler the linker dropped
  // has location -1 and is passed over. A newly built program is left in use, while a hit does not
  // touch the binding.
  glUseProgram(name);
  for (int i = 0; i < static_cast<int>(max_stages); ++i) {
    std::string sampler = "u_sampler" + std::to_string(i);
    GLint loc = at(sampler.c_str());
    if (loc >= 0) glUniform1i(loc, i);
  }
  return p;
}

}  // namespace host::gpu::gl
