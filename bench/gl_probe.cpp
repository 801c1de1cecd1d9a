// The bare program the start-up benchmark measures the game against: the
// same off-screen window and OpenGL 3.3 context as the game's GL device, one
// frame presented, nothing else. It links only SDL and GL.
//
// With --draw it shows instead what any first frame costs on the driver: the
// context, then a window of the game's size presenting one triangle drawn
// with a one-line shader and a 256x256 texture. The benchmark prints it as
// the floor beneath the game's figures.
#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/gpu/gl/gl_probe.h"

namespace {

GLuint Stage(GLenum kind, const char* source) {
  const GLuint stage = glCreateShader(kind);
  glShaderSource(stage, 1, &source, nullptr);
  glCompileShader(stage);
  return stage;
}

bool DrawOneTriangle(const char** why) {
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = "SDL video does not start";
    return false;
  }
  constexpr int width = 800, height = 600;  // the game's window in its default settings
  SDL_Window* context_window = host::gpu::gl::create_context_window();
  SDL_GLContext context = context_window ? SDL_GL_CreateContext(context_window) : nullptr;
  SDL_Window* window = context ? SDL_CreateWindow("solmarch", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                                  height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)
                               : nullptr;
  const bool ok = window && SDL_GL_MakeCurrent(window, context) == 0;
  if (ok) {
    const GLuint program = glCreateProgram();
    const GLuint vertex = Stage(GL_VERTEX_SHADER,
                                "#version 330\nlayout(location = 0) in vec2 p; out vec2 uv;\n"
                                "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n");
    const GLuint fragment = Stage(GL_FRAGMENT_SHADER,
                                  "#version 330\nin vec2 uv; uniform sampler2D t; out vec4 o;\n"
                                  "void main() { o = texture(t, uv); }\n");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glUseProgram(program);
    const std::vector<GLuint> texels(256 * 256, 0xff8040c0u);
    GLuint texture = 0, array = 0, buffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    const float corners[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    glFinish();
  } else {
    *why = !context ? "no OpenGL 3.3 core context" : "no window of the game's size";
  }
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
  if (context_window) SDL_DestroyWindow(context_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool draw = argc > 1 && std::strcmp(argv[1], "--draw") == 0;
  const char* why = "";
  if (!(draw ? DrawOneTriangle(&why) : host::gpu::gl::probe_present(&why))) {
    std::printf("the probe failed: %s\npresented=0\n", why);
    return 1;
  }
  std::printf("presented=1\n");
  return 0;
}
