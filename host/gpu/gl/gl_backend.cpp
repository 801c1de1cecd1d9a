// The OpenGL 3.3 core back end. Every colour target is a GL texture stored top
// row first (GL row 0 is the top row), so uploads, read-backs and blits need
// no flip; drawing flips y in the generated programs instead, and the back
// buffer is flipped once when it is shown in the window.
#include <epoxy/gl.h>
#include <malloc.h>
#include <unistd.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/base/headless.h"
#include "host/base/heap.h"
#include "host/base/host_log.h"
#include "host/gpu/backend.h"
#include "host/gpu/ff_glsl.h"
#include "host/gpu/ff_key.h"
#include "host/gpu/format.h"
#include "host/gpu/gl/gl_fill_batch.h"
#include "host/gpu/gl/gl_formats.h"
#include "host/gpu/gl/gl_probe.h"
#include "host/gpu/gl/gl_program_cache.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_state.h"
#include "host/gpu/gpu.h"
#include "host/gpu/present_overlay.h"
#include "host/gpu/resources.h"
#include "host/win/win.h"

namespace host::gpu {

namespace gl {
namespace {

GLenum primitive(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// The streaming buffers start small, since the driver clears each store it
// allocates and a menu frame streams a few kilobytes, and double at each wrap
// up to a size that holds thousands of small draws between wraps.
constexpr GLsizeiptr stream_first_capacity = 64 << 10;
constexpr GLsizeiptr stream_capacity = 4 << 20;

// The window sizes a display is offered in full screen beside its own modes:
// 4:3 and 16:9 from the smallest the settings take up to 4K.
struct common_size_t {
  UINT width;
  UINT height;
};
constexpr common_size_t common_sizes[] = {{800, 600},   {1024, 768},  {1280, 720},  {1366, 768}, {1600, 900},
                                        {1920, 1080}, {2560, 1440}, {3840, 2160}};

class gl_backend_t;

// A GL texture (colour) or renderbuffer (depth) behind a resource.
struct gl_image_t final : backend_object_t {
  gl_backend_t* owner;
  GLuint texture = 0;
  GLuint renderbuffer = 0;
  GLenum target = GL_TEXTURE_2D;
  explicit gl_image_t(gl_backend_t* o) : owner(o) {}
  ~gl_image_t() override;
};

struct gl_buffer_t final : backend_object_t {
  gl_backend_t* owner;
  GLuint name = 0;
  explicit gl_buffer_t(gl_backend_t* o) : owner(o) {}
  ~gl_buffer_t() override;
};

struct gl_effect_program_t final : program_t {
  struct uniform_t {
    GLint location;
    GLenum type;
    // The values last sent, as given: an effect commits every parameter
    // before each draw, and the same values again would leave the program
    // as it is (nothing else writes its named uniforms).
    std::vector<std::uint32_t> sent;
    bool sent_ints = false;
  };
  // Looked up by the caller's name without making a string of it.
  struct name_hash_t {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  gl_backend_t* owner;
  GLuint name = 0;
  // Linked at its first use: an effect holds passes the first frames never
  // draw with, and linking is the costly half of building a program.
  bool linked = false, link_failed = false;
  GLint viewport = -1;
  GLint alpha_test = -1, fog_color = -1;  // the device's alpha test and fog, applied by the program
  std::unordered_map<std::string, uniform_t, name_hash_t, std::equal_to<>> uniforms;  // looked up once per name
  explicit gl_effect_program_t(gl_backend_t* o) : owner(o) {}
  ~gl_effect_program_t() override;
};

class gl_backend_t final : public backend_t {
 public:
  gl_backend_t() { bound_texture_dirty(); }
  ~gl_backend_t() override {
    if (context_) {
      make_current();
      fills_.release_objects();
      programs_.clear();
      SDL_GL_DeleteContext(context_);
    }
    if (probe_window_) SDL_DestroyWindow(probe_window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open() {
    // Headless runs render through SDL's off-screen driver unless the caller chose a driver.
    if (host::headless() && !SDL_WasInit(SDL_INIT_VIDEO) && !std::getenv("SDL_VIDEODRIVER"))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      host::log("gl: SDL video does not start: %s", SDL_GetError());
      return false;
    }
    video_ = true;
    probe_window_ = create_context_window();
    if (!probe_window_) {
      host::log("gl: no window for an OpenGL context: %s", SDL_GetError());
      return false;
    }
    context_ = SDL_GL_CreateContext(probe_window_);
    if (!context_) {
      host::log("gl: OpenGL 3.3 core context not available: %s", SDL_GetError());
      return false;
    }
    window_ = probe_window_;
    make_current();
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    max_texture_ = static_cast<UINT>(std::min(max, 16384));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    renderer_ = r ? r : "";
    vendor_ = v ? v : "";
    version_ = ver ? ver : "";
    mirror_once_ = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
    anisotropy_ = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                  epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    return true;
  }

  void make_current() {
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_)
      SDL_GL_MakeCurrent(window_, context_);
    // Frames nobody looks at write no pixel: every draw and clear still runs,
    // the rasteriser drops what they would write.
    if (discarding_ != pixels_unseen()) {
      discarding_ = pixels_unseen();
      if (discarding_)
        glEnable(GL_RASTERIZER_DISCARD);
      else
        glDisable(GL_RASTERIZER_DISCARD);
    }
  }

  const char* name() const override { return "gl"; }

  void identifier(D3DADAPTER_IDENTIFIER9& id) override {
    std::snprintf(id.Description, sizeof id.Description, "%s", renderer_.c_str());
    std::snprintf(id.Driver, sizeof id.Driver, "%s", vendor_.c_str());
    std::snprintf(id.DeviceName, sizeof id.DeviceName, "%s", "\\\\.\\DISPLAY1");
    // The GL version gives the high word pair, the driver's own release the low.
    int gl_major = 0, gl_minor = 0, a = 0, b = 0, c = 0;
    std::sscanf(version_.c_str(), "%d.%d", &gl_major, &gl_minor);
    std::size_t at = version_.find_last_of(' ');
    if (at != std::string::npos) std::sscanf(version_.c_str() + at + 1, "%d.%d.%d", &a, &b, &c);
    id.DriverVersion.HighPart = static_cast<LONG>((gl_major & 0xffff) << 16 | (gl_minor & 0xffff));
    id.DriverVersion.LowPart = static_cast<DWORD>((a & 0xffff) << 16 | ((b * 100 + c) & 0xffff));
    std::string vendor = vendor_;
    if (vendor.find("NVIDIA") != std::string::npos) id.VendorId = 0x10DE;
    else if (vendor.find("AMD") != std::string::npos || vendor.find("ATI") != std::string::npos) id.VendorId = 0x1002;
    else if (vendor.find("Intel") != std::string::npos) id.VendorId = 0x8086;
  }

  D3DDISPLAYMODE desktop_mode() override {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {1280, 720, 60, D3DFMT_X8R8G8B8};
    return {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate), D3DFMT_X8R8G8B8};
  }

  std::vector<D3DDISPLAYMODE> display_modes() override {
    std::vector<D3DDISPLAYMODE> out;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
      D3DDISPLAYMODE d = {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(m.refresh_rate),
                          D3DFMT_X8R8G8B8};
      bool seen = std::any_of(out.begin(), out.end(), [&](const D3DDISPLAYMODE& o) {
        return o.Width == d.Width && o.Height == d.Height && o.RefreshRate == d.RefreshRate;
      });
      if (!seen) out.push_back(d);
    }
    const D3DDISPLAYMODE desktop = desktop_mode();
    if (out.empty()) out.push_back(desktop);
    // Full screen keeps the desktop's own mode and scales the back buffer to
    // it (SDL_WINDOW_FULLSCREEN_DESKTOP), so any size up to the desktop's
    // shows full screen, not only the display's own modes (a display that
    // lists its native mode alone would leave every window size "without a
    // full-screen mode"): the common sizes that fit are offered too.
    for (const common_size_t& size : common_sizes) {
      if (size.width > desktop.Width || size.height > desktop.Height) continue;
      const bool listed = std::any_of(out.begin(), out.end(), [&size](const D3DDISPLAYMODE& o) {
        return o.Width == size.width && o.Height == size.height;
      });
      if (!listed) out.push_back({size.width, size.height, desktop.RefreshRate, D3DFMT_X8R8G8B8});
    }
    return out;
  }

  UINT max_texture_size() override { return max_texture_; }

  HRESULT start_device(const D3DPRESENT_PARAMETERS& pp, HWND hwnd) override {
    SDL_Window* target = nullptr;
    if (hwnd) target = static_cast<SDL_Window*>(host::win::native_window(hwnd));
    if (!target && !headless()) {
      target = SDL_CreateWindow("solmarch", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight),
                                SDL_WINDOW_OPENGL | (pp.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP));
      own_window_ = target;
    }
    window_ = target ? target : probe_window_;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
      host::log("gl: cannot draw into the window: %s", SDL_GetError());
      window_ = probe_window_;
      make_current();
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &stream_vbo_);
    glGenBuffers(1, &stream_ibo_);
    glGenFramebuffers(1, &draw_fbo_);
    glGenFramebuffers(1, &util_read_fbo_);
    glGenFramebuffers(1, &util_draw_fbo_);
    glGenSamplers(static_cast<GLsizei>(max_samplers), samplers_);
    for (UINT i = 0; i < max_samplers; ++i) {
      glBindSampler(i, samplers_[i]);
      sampler_applied_[i].valid = false;
    }
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex's colour
    glFrontFace(GL_CCW);  // culling and two-sided stencil count on it (see apply_raster)
    glDisable(GL_DEPTH_CLAMP);
    depth_clamp_ = false;
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    set_interval(pp.PresentationInterval);
    current_program_ = nullptr;
    active_effect_ = nullptr;
    key_valid_ = false;
    enabled_attributes_ = 0;
    user_attributes_.forget();
    streamed_indices_at_ = -1;
    bound_array_buffer_ = 0;
    bound_texture_dirty();
    return D3D_OK;
  }

  void stop_device() override {
    make_current();
    flush_fills();
    fills_.release_objects();
    programs_.clear();
    current_program_ = nullptr;
    active_effect_ = nullptr;
    glDeleteSamplers(static_cast<GLsizei>(max_samplers), samplers_);
    glDeleteFramebuffers(1, &draw_fbo_);
    glDeleteFramebuffers(1, &util_read_fbo_);
    glDeleteFramebuffers(1, &util_draw_fbo_);
    glDeleteBuffers(1, &stream_vbo_);
    glDeleteBuffers(1, &stream_ibo_);
    glDeleteVertexArrays(1, &vao_);
    vao_ = stream_vbo_ = stream_ibo_ = draw_fbo_ = 0;
    stream_size_ = index_stream_size_ = 0;
    stream_cursor_ = index_cursor_ = 0;
    streamed_indices_at_ = -1;
    bound_array_buffer_ = 0;
    window_ = probe_window_;
    make_current();
    if (own_window_) SDL_DestroyWindow(own_window_);
    own_window_ = nullptr;
  }

  HRESULT reset_device(const D3DPRESENT_PARAMETERS& pp) override {
    make_current();
    flush_fills();
    // The game window goes full screen and back through the window layer
    // (the device's reset asks it), which keeps its frame and stacking.
    if (own_window_) {
      SDL_SetWindowFullscreen(own_window_, pp.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      if (pp.Windowed)
        SDL_SetWindowSize(own_window_, static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight));
    }
    set_interval(pp.PresentationInterval);
    // Every state is applied afresh after a reset, as after creation.
    key_valid_ = false;
    texture_units_dirty_ = true;
    force_ = dirty_all;
    return D3D_OK;
  }

  HRESULT present(surface_t& back_buffer, const D3DPRESENT_PARAMETERS& pp) override {
    make_current();
    flush_fills();
    ensure_gpu(back_buffer);
    bind_util(GL_READ_FRAMEBUFFER, util_read_fbo_, back_buffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    present_overlay_t& overlay = present_overlay();
    const int inset = overlay.top_inset ? std::clamp(overlay.top_inset(), 0, h) : 0;
    // The window's row 0 is its bottom row; the back buffer's is its top.
    // A menu strip takes the top rows; the picture fills the rest. The hidden
    // window that holds the context in a headless run shows nothing, so the
    // picture is not scaled into it (the driver would build a blit program
    // for that alone); the back buffer keeps the frame for read-backs.
    if (window_ != probe_window_)
      glBlitFramebuffer(0, 0, static_cast<GLint>(back_buffer.desc().Width),
                        static_cast<GLint>(back_buffer.desc().Height), 0, h - inset, w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    if (overlay.draw) {
      overlay.draw(window_, w, h);
      // The overlay restores what it changed, but the bindings this back end
      // caches are applied afresh to be sure.
      force_ |= dirty_all;
      bound_array_buffer_ = 0;
      texture_units_dirty_ = true;
      key_valid_ = false;
    }
    SDL_GL_SwapWindow(window_);
    force_ |= dirty_targets | dirty_viewport_scissor | dirty_raster;
    return D3D_OK;
  }

  // ---- Images --------------------------------------------------------------

  gl_image_t* image_of(surface_t& s) {
    backend_object_t* o = s.container() ? s.container()->gpu.get() : s.gpu.get();
    return static_cast<gl_image_t*>(o);
  }

  // With `given`, that surface's level starts out holding `texels` (rows
  // `pitch` bytes apart): the driver fills its new store once instead of
  // clearing it and copying into it.
  void create_texture_object(texture_storage_t& t, const surface_t* given = nullptr, const BYTE* texels = nullptr,
                             UINT pitch = 0) {
    auto img = std::make_unique<gl_image_t>(this);
    img->target = t.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &img->texture);
    glBindTexture(img->target, img->texture);
    const gl_format_t g = gl_texture_format(t.format, (t.usage & D3DUSAGE_RENDERTARGET) != 0);
    glTexParameteri(img->target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.levels - 1));
    glTexParameteriv(img->target, GL_TEXTURE_SWIZZLE_RGBA, g.swizzle);
    for (UINT f = 0; f < t.faces; ++f)
      for (UINT l = 0; l < t.levels; ++l) {
        surface_t* s = t.surface(f, l);
        GLenum target = t.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
        const bool filled = s == given && texels;
        if (filled) {
          glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / format_info(t.format).bytes_per_pixel));
          glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        }
        glTexImage2D(target, static_cast<GLint>(l), static_cast<GLint>(g.internal), static_cast<GLsizei>(s->desc().Width),
                     static_cast<GLsizei>(s->desc().Height), 0, g.format, g.type, filled ? texels : nullptr);
        if (filled) {
          glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
          glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        }
      }
    bound_texture_dirty();
    t.gpu = std::move(img);
    for (UINT f = 0; f < t.faces; ++f)
      for (UINT l = 0; l < t.levels; ++l)
        if (t.surface(f, l) != given && t.surface(f, l)->has_pixels()) write_pixels(*t.surface(f, l));
  }

  void create_surface_object(surface_t& s) {
    auto img = std::make_unique<gl_image_t>(this);
    gl_format_t g = gl_format(s.desc().Format);
    if (is_depth_format(s.desc().Format)) {
      glGenRenderbuffers(1, &img->renderbuffer);
      glBindRenderbuffer(GL_RENDERBUFFER, img->renderbuffer);
      glRenderbufferStorage(GL_RENDERBUFFER, g.internal, static_cast<GLsizei>(s.desc().Width),
                            static_cast<GLsizei>(s.desc().Height));
      s.gpu = std::move(img);
      return;
    }
    glGenTextures(1, &img->texture);
    glBindTexture(GL_TEXTURE_2D, img->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, g.swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(g.internal), static_cast<GLsizei>(s.desc().Width),
                 static_cast<GLsizei>(s.desc().Height), 0, g.format, g.type, nullptr);
    bound_texture_dirty();
    s.gpu = std::move(img);
    if (s.has_pixels()) write_pixels(s);
  }

  // Makes the GL object of the surface (or its texture) exist and hold the CPU copy's latest writes.
  void ensure_gpu(surface_t& s) {
    if (!image_of(s)) {
      if (s.container()) create_texture_object(*s.container());
      else create_surface_object(s);
    }
    if (s.cpu_newer) {
      write_pixels(s);
      s.cpu_newer = false;
    }
  }

  void write_pixels(surface_t& s) {
    gl_image_t* img = image_of(s);
    if (!img || !img->texture || !s.has_pixels()) return;
    gl_format_t g = gl_format(s.desc().Format);
    GLenum target = img->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face() : GL_TEXTURE_2D;
    glBindTexture(img->target, img->texture);
    bound_texture_dirty();
    const BYTE* data = s.raw_pixels();
    std::vector<BYTE> unpacked;
    if (g.a4l4) {
      // No GL format holds four-bit luminance and alpha: widen to eight bits each.
      unpacked.resize(static_cast<std::size_t>(s.desc().Width) * s.desc().Height * 2);
      for (UINT y = 0; y < s.desc().Height; ++y)
        for (UINT x = 0; x < s.desc().Width; ++x) {
          BYTE v = data[y * s.pitch() + x];
          unpacked[(y * s.desc().Width + x) * 2] = static_cast<BYTE>((v & 15) * 17);
          unpacked[(y * s.desc().Width + x) * 2 + 1] = static_cast<BYTE>((v >> 4) * 17);
        }
      data = unpacked.data();
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    glTexSubImage2D(target, static_cast<GLint>(s.level()), 0, 0, static_cast<GLsizei>(s.desc().Width),
                    static_cast<GLsizei>(s.desc().Height), g.format, g.type, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    texture_storage_t* t = s.container();
    if (t && (t->usage & D3DUSAGE_AUTOGENMIPMAP) && s.level() == 0 && t->levels > 1) t->mips_dirty = true;
  }

  void upload(surface_t& s) override {
    if (s.desc().Pool == D3DPOOL_SYSTEMMEM || s.desc().Pool == D3DPOOL_SCRATCH) return;
    make_current();
    flush_fills();
    s.cpu_newer = true;
    ensure_gpu(s);
    s.gpu_newer = false;
  }

  bool upload_texels(surface_t& s, const BYTE* texels, UINT pitch) override {
    const D3DSURFACE_DESC& d = s.desc();
    const UINT bpp = format_info(d.Format).bytes_per_pixel;
    if (!bpp || pitch % bpp || gl_format(d.Format).a4l4) return false;
    make_current();
    gl_image_t* img = image_of(s);
    if (img && img->texture) fills_.drop(fill_target_of(s, *img));  // written whole below
    flush_fills();
    if (!img && s.container()) {
      create_texture_object(*s.container(), &s, texels, pitch);
      s.cpu_newer = false;
      if (mips_follow(s)) s.container()->mips_dirty = true;
      return true;
    }
    if (!img) {
      create_surface_object(s);
      img = image_of(s);
    }
    if (!img->texture) return false;
    const gl_format_t g = gl_format(d.Format);
    const GLenum target = img->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face() : GL_TEXTURE_2D;
    glBindTexture(img->target, img->texture);
    bound_texture_dirty();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / bpp));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(target, static_cast<GLint>(s.level()), 0, 0, static_cast<GLsizei>(d.Width),
                    static_cast<GLsizei>(d.Height), g.format, g.type, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    s.cpu_newer = false;
    if (mips_follow(s)) s.container()->mips_dirty = true;
    return true;
  }

  // Whether writing the surface leaves its texture's generated levels behind.
  static bool mips_follow(surface_t& s) {
    texture_storage_t* t = s.container();
    return t && (t->usage & D3DUSAGE_AUTOGENMIPMAP) && s.level() == 0 && t->levels > 1;
  }

  // A texture level of a format that can be drawn into reads back through a
  // framebuffer exactly as it was written.
  bool holds_texels(const surface_t& s) const override {
    const gl_image_t* img = s.container() ? static_cast<const gl_image_t*>(s.container()->gpu.get()) : nullptr;
    return img && img->texture && format_info(s.desc().Format).render_target && !gl_format(s.desc().Format).a4l4;
  }

  void download(surface_t& s) override {
    gl_image_t* img = image_of(s);
    if (!img || !img->texture) return;
    make_current();
    flush_fills();
    bind_util(GL_READ_FRAMEBUFFER, util_read_fbo_, s);
    gl_format_t g = gl_format(s.desc().Format);
    if (g.a4l4) return;  // never a render target
    glReadPixels(0, 0, static_cast<GLsizei>(s.desc().Width), static_cast<GLsizei>(s.desc().Height), g.format, g.type,
                 s.raw_pixels());
    // Blending writes alpha into formats that have none; read back they say opaque.
    if (s.desc().Format == D3DFMT_X8R8G8B8 || s.desc().Format == D3DFMT_X1R5G5B5) {
      BYTE* p = s.raw_pixels();
      bool x8 = s.desc().Format == D3DFMT_X8R8G8B8;
      for (UINT y = 0; y < s.desc().Height; ++y)
        for (UINT x = 0; x < s.desc().Width; ++x) {
          if (x8) p[y * s.pitch() + x * 4 + 3] = 0xFF;
          else p[y * s.pitch() + x * 2 + 1] |= 0x80;
        }
    }
    force_ |= dirty_targets;
  }

  bool read_rows(surface_t& s, UINT left, UINT top, UINT width, UINT count, BYTE* out) override {
    gl_image_t* img = image_of(s);
    if (!img || !img->texture || gl_format(s.desc().Format).a4l4) return false;
    make_current();
    flush_fills();
    bind_util(GL_READ_FRAMEBUFFER, util_read_fbo_, s);
    const gl_format_t g = gl_format(s.desc().Format);
    glReadPixels(static_cast<GLint>(left), static_cast<GLint>(top), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(count), g.format, g.type, out);
    return true;
  }

  void generate_mips(texture_storage_t& t) override {
    make_current();
    flush_fills();
    if (!t.gpu) create_texture_object(t);
    auto* img = static_cast<gl_image_t*>(t.gpu.get());
    glBindTexture(img->target, img->texture);
    if (x::g_raw_frame_record) x::raw_record_mipmaps(img->texture, img->target);
    glGenerateMipmap(img->target);
    bound_texture_dirty();
    t.mips_dirty = false;
  }

  // Attaches a surface to one of the utility framebuffers.
  void bind_util(GLenum which, GLuint fbo, surface_t& s) {
    glBindFramebuffer(which, fbo);
    attach(which, s, is_depth_format(s.desc().Format) ? depth_attachment(s) : GL_COLOR_ATTACHMENT0);
    force_ |= dirty_targets;
  }

  static GLenum depth_attachment(surface_t& s) {
    return format_info(s.desc().Format).stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  }

  void attach(GLenum which, surface_t& s, GLenum attachment) {
    ensure_gpu(s);
    gl_image_t* img = image_of(s);
    if (img->renderbuffer) {
      glFramebufferRenderbuffer(which, attachment, GL_RENDERBUFFER, img->renderbuffer);
      return;
    }
    GLenum target = img->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face() : GL_TEXTURE_2D;
    glFramebufferTexture2D(which, attachment, target, img->texture, static_cast<GLint>(s.level()));
  }

  // Fills wait in the queue until the back end does anything else; the
  // surface counts as drawn into at once, so reading it flushes them.
  void fill(surface_t& s, const RECT& r, D3DCOLOR color) override {
    make_current();
    if (!image_of(s) || s.cpu_newer) {
      flush_fills();
      ensure_gpu(s);
    }
    gl_image_t* img = image_of(s);
    if (!img->texture) {
      flush_fills();
      bind_util(GL_DRAW_FRAMEBUFFER, util_draw_fbo_, s);
      clear_rect(r, GL_COLOR_BUFFER_BIT, color, 1.0f, 0);
    } else {
      const fill_target_t target = fill_target_of(s, *img);
      if (fills_.other_target(target)) flush_fills();
      if (x::g_raw_frame_record) x::raw_record_fill(target.texture, target.face, target.level, r, color);
      fills_.queue(target, r, color);
    }
    s.gpu_newer = true;
  }

  static fill_target_t fill_target_of(surface_t& s, gl_image_t& img) {
    return {&img, img.texture,
            img.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face() : GL_TEXTURE_2D,
            static_cast<GLint>(s.level()), s.desc().Width, s.desc().Height};
  }

  // Draws the queued fills, then marks every GL state they changed for the
  // next draw to apply afresh.
  void flush_fills() {
    if (fills_.empty()) return;
    fills_.flush(util_draw_fbo_);
    glBindVertexArray(vao_);
    bound_array_buffer_ = 0;
    restore_program();
    force_ |= dirty_targets | dirty_viewport_scissor | dirty_raster | dirty_blend | dirty_depth_stencil;
  }

  void clear_rect(const RECT& r, GLbitfield bits, D3DCOLOR color, float z, DWORD stencil) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    float c[4];
    color4(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    if (x::g_raw_frame_record) x::raw_record_clear(bits);
    glClear(bits);
    force_ |= dirty_viewport_scissor | dirty_raster | dirty_depth_stencil;
  }

  void blit(surface_t& src, const RECT& sr, surface_t& dst, const RECT& dr, bool linear) override {
    make_current();
    flush_fills();
    bind_util(GL_READ_FRAMEBUFFER, util_read_fbo_, src);
    bind_util(GL_DRAW_FRAMEBUFFER, util_draw_fbo_, dst);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (x::g_raw_frame_record) x::raw_record_blit(sr, dr, linear);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      linear ? GL_LINEAR : GL_NEAREST);
    force_ |= dirty_viewport_scissor | dirty_raster;
    dst.gpu_newer = true;
  }

  void clear(device_state_t& state, const std::vector<RECT>& rects, DWORD flags, D3DCOLOR color, float z,
             DWORD stencil) override {
    make_current();
    flush_fills();
    state.dirty |= force_;
    force_ = 0;
    apply_targets(state, (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0);
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    for (const RECT& r : rects) clear_rect(r, bits, color, z, stencil);
    state.dirty |= force_;
    force_ = 0;
    if (bits & GL_COLOR_BUFFER_BIT) state.render_target->gpu_newer = true;
  }

  // ---- Draw state ----------------------------------------------------------

  // Some texture was bound (or deleted) behind the units' backs: forget what
  // each unit holds so the next draw binds them all again.
  void bound_texture_dirty() {
    texture_units_dirty_ = true;
    std::fill(std::begin(unit_texture_), std::end(unit_texture_), ~GLuint{0});
  }

  // The depth-stencil surface gets its store at the first clear or draw that
  // uses depth or stencil, and is attached from then on: a frame of flat
  // pictures (the title's) never makes it. Until then nothing can tell it
  // apart from an attached one, as only a depth or stencil test reads it
  // and only they (and its clear) write it.
  void apply_targets(device_state_t& state, bool uses_depth) {
    const bool depth = state.depth_stencil && (uses_depth || image_of(*state.depth_stencil));
    if (depth && !depth_attached_) state.dirty |= dirty_targets;
    if (!(state.dirty & dirty_targets)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo_);
    attach(GL_FRAMEBUFFER, *state.render_target, GL_COLOR_ATTACHMENT0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth) attach(GL_FRAMEBUFFER, *state.depth_stencil, depth_attachment(*state.depth_stencil));
    depth_attached_ = depth;
    state.dirty &= ~dirty_targets;
  }

  void apply(device_state_t& s) {
    s.dirty |= force_;
    force_ = 0;
    const DWORD* rs = s.render;
    const bool uses_depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE || rs[D3DRS_STENCILENABLE] != FALSE;
    if (s.depth_stencil && uses_depth && !depth_attached_) s.dirty |= dirty_targets;
    // The depth bias scales with the depth format; destination alpha needs a target with alpha.
    if (s.dirty & dirty_targets) s.dirty |= dirty_raster | dirty_blend;
    apply_targets(s, uses_depth);
    if (s.dirty & dirty_viewport_scissor) apply_viewport_scissor(s);
    if (s.dirty & dirty_blend) apply_blend(s);
    if (s.dirty & dirty_depth_stencil) apply_depth_stencil(s);
    if (s.dirty & dirty_raster) apply_raster(s);
    // Direct3D clips pre-transformed vertices by depth only when depth is
    // tested, and nothing at all when clipping is off: GL clamps instead.
    bool clamp = !rs[D3DRS_CLIPPING] || (current_layout_->pretransformed && !(s.depth_stencil && rs[D3DRS_ZENABLE]));
    if (clamp != depth_clamp_) {
      if (clamp) glEnable(GL_DEPTH_CLAMP);
      else glDisable(GL_DEPTH_CLAMP);
      depth_clamp_ = clamp;
    }
    if ((s.dirty & dirty_textures) || texture_units_dirty_) apply_textures(s);
    if (s.dirty & dirty_uniforms) ++uniform_serial_;
    if (s.program) {
      auto* effect = static_cast<gl_effect_program_t*>(s.program);
      if (!ready(*effect)) {
        // Logged when its link failed: the draw is skipped.
        active_effect_ = nullptr;
        current_program_ = nullptr;
        key_valid_ = false;
        glUseProgram(0);
        return;
      }
      if (effect != active_effect_) {
        glUseProgram(effect->name);
        active_effect_ = effect;
        current_program_ = nullptr;
      }
      glUniform4f(effect->viewport, static_cast<float>(s.viewport.X), static_cast<float>(s.viewport.Y),
                  static_cast<float>(s.viewport.Width), static_cast<float>(s.viewport.Height));
      if (effect->alpha_test >= 0)
        glUniform4f(effect->alpha_test, rs[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f, static_cast<float>(rs[D3DRS_ALPHAFUNC]),
                    static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF), 0.0f);
      if (effect->fog_color >= 0) {
        const DWORD c = rs[D3DRS_FOGCOLOR];
        glUniform4f(effect->fog_color, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                    rs[D3DRS_FOGENABLE] ? 1.0f : 0.0f);
      }
      s.dirty &= ~(dirty_uniforms | dirty_vertex_input);  // the key parts wait for fixed function
      return;
    }
    if (active_effect_) {
      active_effect_ = nullptr;
      key_valid_ = false;
    }
    // Every writer of a state the key reads marks a key group (a format or
    // declaration both groups); the buffers bound are no part of the key.
    if (s.dirty & (dirty_ff_vertex | dirty_ff_pixel) || !key_valid_ || last_layout_ != current_layout_) {
      BYTE kinds[max_samplers] = {};
      for (UINT i = 0; i < max_samplers; ++i)
        if (texture_storage_t* t = storage_of(s.textures[i])) kinds[i] = t->cube ? texture_cube : texture_2d;
      const ff_key_t key = make_ff_key(s, *current_layout_, kinds);
      // States changed and changed back (text sets a stage's colour around
      // each sheet's quads) make the same key: the program stays.
      const bool same = key_valid_ && current_program_ && key == key_;
      key_ = key;
      key_valid_ = true;
      last_layout_ = current_layout_;
      if (!same) {
        gl_program_t* p = programs_.get(key_);
        if (p != current_program_ || !p) {
          current_program_ = p;
          if (p) glUseProgram(p->name);
        }
      }
    }
    if (current_program_ && current_program_->serial != uniform_serial_) {
      upload_uniforms(s, *current_program_);
      current_program_->serial = uniform_serial_;
    }
    s.dirty = 0;
  }

  void apply_textures(device_state_t& s) {
    for (UINT i = 0; i < max_samplers; ++i) {
      texture_storage_t* t = storage_of(s.textures[i]);
      if (!t) {
        if (unit_texture_[i] != 0 || unit_target_[i] != 0) {
          glActiveTexture(GL_TEXTURE0 + i);
          glBindTexture(GL_TEXTURE_2D, 0);
          glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
          unit_texture_[i] = 0;
          unit_target_[i] = 0;
        }
        continue;
      }
      // Making or filling a texture binds it to the active unit: this one.
      glActiveTexture(GL_TEXTURE0 + i);
      for (UINT f = 0; f < t->faces; ++f)
        for (UINT l = 0; l < t->levels; ++l)
          if (t->surface(f, l)->cpu_newer) {
            if (!t->gpu) create_texture_object(*t);
            ensure_gpu(*t->surface(f, l));
          }
      if (!t->gpu) create_texture_object(*t);
      if (t->mips_dirty) generate_mips(*t);
      auto* img = static_cast<gl_image_t*>(t->gpu.get());
      if (unit_texture_[i] != img->texture || unit_target_[i] != img->target) {
        glActiveTexture(GL_TEXTURE0 + i);
        if (unit_target_[i] != img->target && unit_target_[i] != 0) glBindTexture(unit_target_[i], 0);
        glBindTexture(img->target, img->texture);
        unit_texture_[i] = img->texture;
        unit_target_[i] = img->target;
      }
      if (s.dirty_stages & (1u << i)) {
        // A texture change marks its stage too, for the mip filter that
        // depends on its levels; sheets switched draw after draw mostly
        // keep the same parameters, so the driver is spared them.
        sampler_applied_t& had = sampler_applied_[i];
        const bool mipped = t->levels > 1;
        if (!had.valid || had.mipped != mipped || std::memcmp(had.states, s.sampler[i], sizeof had.states) != 0) {
          apply_sampler(samplers_[i], s.sampler[i], t->levels, mirror_once_, anisotropy_);
          std::memcpy(had.states, s.sampler[i], sizeof had.states);
          had.mipped = mipped;
          had.valid = true;
        }
      }
    }
    s.dirty_stages = 0;
    texture_units_dirty_ = false;
  }

  // ---- Vertices ------------------------------------------------------------

  GLuint buffer_name(buffer_t& b) {
    if (!b.gpu) {
      auto g = std::make_unique<gl_buffer_t>(this);
      glGenBuffers(1, &g->name);
      glBindBuffer(GL_COPY_WRITE_BUFFER, g->name);
      glBufferData(GL_COPY_WRITE_BUFFER, b.size(), b.bytes(),
                   (b.usage() & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
      b.gpu = std::move(g);
    }
    return static_cast<gl_buffer_t*>(b.gpu.get())->name;
  }

  void upload_buffer(buffer_t& b, UINT offset, UINT size, bool discard) override {
    make_current();
    if (x::g_raw_frame_record && b.gpu) x::raw_record_buffer_written(static_cast<gl_buffer_t*>(b.gpu.get())->name);
    if (!b.gpu) {
      buffer_name(b);
      return;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<gl_buffer_t*>(b.gpu.get())->name);
    if (discard) {
      glBufferData(GL_COPY_WRITE_BUFFER, b.size(), b.bytes(),
                   (b.usage() & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    } else {
      glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, b.bytes() + offset);
    }
  }

  // Appends caller memory to a streaming buffer at a multiple of `align`;
  // returns its offset there. Each write goes to a part no queued draw reads,
  // so it is mapped without waiting; only a full buffer is replaced.
  GLintptr stream(GLenum target, GLuint name, GLsizeiptr& capacity, GLintptr& cursor, const void* data,
                  GLsizeiptr bytes, GLsizeiptr align) {
    if (target == GL_ARRAY_BUFFER) bind_array_buffer(name);
    else glBindBuffer(target, name);
    GLintptr at = (cursor + align - 1) / align * align;
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    if (at + bytes > capacity) {
      // Orphaned: queued draws keep the old storage, new writes need no wait.
      const GLsizeiptr grown = capacity ? std::min(capacity * 2, stream_capacity) : stream_first_capacity;
      capacity = std::max<GLsizeiptr>(bytes + align, grown);
      glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
      at = 0;
    }
    if (void* p = glMapBufferRange(target, at, bytes, access)) {
      std::memcpy(p, data, static_cast<std::size_t>(bytes));
      glUnmapBuffer(target);
    } else {
      glBufferSubData(target, at, bytes, data);
    }
    cursor = at + bytes;
    return at;
  }

  void bind_array_buffer(GLuint name) {
    if (bound_array_buffer_ == name) return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    bound_array_buffer_ = name;
  }

  void set_attributes(const vertex_layout_t& layout, const device_state_t& s, GLuint user_buffer, GLintptr user_offset,
                      UINT user_stride) {
    std::uint32_t enabled = 0;
    for (UINT i = 0; i < layout.count; ++i) {
      const vertex_attribute_t& a = layout.attributes[i];
      GLuint buffer;
      GLintptr base;
      GLsizei stride;
      if (user_buffer && a.stream == 0) {
        buffer = user_buffer;
        base = user_offset;
        stride = static_cast<GLsizei>(user_stride);
      } else {
        const stream_t& st = s.streams[a.stream];
        if (!st.buffer) continue;
        buffer = buffer_name(*st.buffer);
        base = st.offset;
        stride = static_cast<GLsizei>(st.stride);
      }
      bind_array_buffer(buffer);
      const void* ptr = reinterpret_cast<const void*>(base + a.offset);
      switch (a.type) {
        case D3DDECLTYPE_D3DCOLOR:
          glVertexAttribPointer(a.slot, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, ptr);
          break;
        case D3DDECLTYPE_UBYTE4: glVertexAttribPointer(a.slot, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, ptr); break;
        case D3DDECLTYPE_UBYTE4N: glVertexAttribPointer(a.slot, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, ptr); break;
        case D3DDECLTYPE_SHORT2: glVertexAttribPointer(a.slot, 2, GL_SHORT, GL_FALSE, stride, ptr); break;
        case D3DDECLTYPE_SHORT4: glVertexAttribPointer(a.slot, 4, GL_SHORT, GL_FALSE, stride, ptr); break;
        case D3DDECLTYPE_SHORT2N: glVertexAttribPointer(a.slot, 2, GL_SHORT, GL_TRUE, stride, ptr); break;
        case D3DDECLTYPE_SHORT4N: glVertexAttribPointer(a.slot, 4, GL_SHORT, GL_TRUE, stride, ptr); break;
        case D3DDECLTYPE_USHORT2N: glVertexAttribPointer(a.slot, 2, GL_UNSIGNED_SHORT, GL_TRUE, stride, ptr); break;
        case D3DDECLTYPE_USHORT4N: glVertexAttribPointer(a.slot, 4, GL_UNSIGNED_SHORT, GL_TRUE, stride, ptr); break;
        case D3DDECLTYPE_FLOAT16_2: glVertexAttribPointer(a.slot, 2, GL_HALF_FLOAT, GL_FALSE, stride, ptr); break;
        case D3DDECLTYPE_FLOAT16_4: glVertexAttribPointer(a.slot, 4, GL_HALF_FLOAT, GL_FALSE, stride, ptr); break;
        default:
          glVertexAttribPointer(a.slot, static_cast<GLint>(decl_type_components(a.type)), GL_FLOAT, GL_FALSE, stride,
                                ptr);
          break;
      }
      enabled |= 1u << a.slot;
    }
    for (UINT slot = 0; slot < attr_count; ++slot) {
      bool want = enabled & (1u << slot), have = enabled_attributes_ & (1u << slot);
      if (want && !have) glEnableVertexAttribArray(slot);
      if (!want && have) glDisableVertexAttribArray(slot);
    }
    enabled_attributes_ = enabled;
  }

  void draw(device_state_t& s, const draw_call_t& call) override {
    make_current();
    flush_fills();
    glBindVertexArray(vao_);
    current_layout_ = call.layout;
    apply(s);
    if (!current_program_ && !active_effect_) return;  // logged when it failed to build
    // While pixels are discarded a draw has no effect at all (no query or
    // transform feedback is ever made), so the driver is spared shading its
    // vertices, most of the work of a frame nobody sees. A recorded frame
    // keeps every draw.
    if (discarding_ && !x::g_raw_frame_record) {
      s.render_target->gpu_newer = true;
      return;
    }
    GLenum mode = primitive(call.type);
    GLsizei count = static_cast<GLsizei>(call.vertex_count);
    // Caller vertices are appended at a whole number of vertices into the
    // stream and drawn from there by a base vertex, so the attribute pointers
    // stay as they are from one such draw to the next of the same layout.
    GLint user_base = 0;
    if (call.user_vertices) {
      GLintptr at = stream(GL_ARRAY_BUFFER, stream_vbo_, stream_size_, stream_cursor_, call.user_vertices,
                           call.user_vertex_bytes, call.user_stride);
      user_base = static_cast<GLint>(at / call.user_stride);
      if (!user_attributes_.same(*call.layout, call.user_stride)) {
        set_attributes(*call.layout, s, stream_vbo_, 0, call.user_stride);
        user_attributes_.keep(*call.layout, call.user_stride);
      }
    } else {
      set_attributes(*call.layout, s, 0, 0, 0);
      user_attributes_.forget();
    }
    GLenum index_type = call.index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (call.indexed && call.user_indices) {
      // The same caller indices as the last ones streamed (a quad list's
      // fixed pattern, draw after draw) are drawn from where they already are.
      const std::size_t index_bytes = static_cast<std::size_t>(call.vertex_count) * call.index_size;
      GLintptr at = streamed_indices_at_;
      if (streamed_indices_at_ < 0 || index_bytes > streamed_indices_.size() ||
          std::memcmp(streamed_indices_.data(), call.user_indices, index_bytes) != 0) {
        at = stream(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_, index_stream_size_, index_cursor_, call.user_indices,
                    static_cast<GLsizeiptr>(index_bytes), 4);
        const auto* bytes = static_cast<const unsigned char*>(call.user_indices);
        streamed_indices_.assign(bytes, bytes + index_bytes);
        streamed_indices_at_ = at;
      } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_);
      }
      if (x::g_raw_frame_record)
        x::raw_record_draw(mode, count, true, index_type, static_cast<std::uintptr_t>(at), user_base, 0, stream_vbo_,
                           stream_ibo_);
      glDrawElementsBaseVertex(mode, count, index_type, reinterpret_cast<const void*>(at), user_base);
    } else if (call.indexed) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer_name(*s.indices));
      if (x::g_raw_frame_record)
        x::raw_record_draw(mode, count, true, index_type,
                           static_cast<std::uintptr_t>(call.first_index) * call.index_size, call.base_vertex, 0,
                           stream_vbo_, stream_ibo_);
      glDrawElementsBaseVertex(mode, count, index_type,
                               reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.first_index) * call.index_size),
                               call.base_vertex);
    } else {
      const GLint first = static_cast<GLint>(call.first_vertex) + user_base;
      if (x::g_raw_frame_record) x::raw_record_draw(mode, count, false, 0, 0, 0, first, stream_vbo_, stream_ibo_);
      glDrawArrays(mode, first, count);
    }
    s.render_target->gpu_newer = true;
  }

  UINT program_count() const override { return programs_.size(); }

  std::unique_ptr<program_t> create_program(const char* vertex_source, const char* fragment_source) override {
    make_current();
    std::string vs = std::string("#version 330 core\n") + d3d_position_glsl() + "#line 1\n" + vertex_source;
    std::string fs = std::string("#version 330 core\n#line 1\n") + fragment_source;
    GLuint name = compile_program(vs, fs);
    if (!name) return nullptr;
    auto p = std::make_unique<gl_effect_program_t>(this);
    p->name = name;
    return p;
  }

  // Links the program at its first use; false once its link has failed.
  bool ready(gl_effect_program_t& p) {
    if (p.linked) return !p.link_failed;
    p.linked = true;
    p.link_failed = !link_program(p.name);
    if (p.link_failed) return false;
    p.viewport = glGetUniformLocation(p.name, "u_viewport");
    p.alpha_test = glGetUniformLocation(p.name, "u_alpha_test");
    p.fog_color = glGetUniformLocation(p.name, "u_fog_color");
    return true;
  }

  void set_uniform(program_t& program, const char* name, const float* values, const int* ints, UINT count) override {
    make_current();
    auto& p = static_cast<gl_effect_program_t&>(program);
    if (!ready(p)) return;
    auto found = p.uniforms.find(std::string_view(name));
    if (found == p.uniforms.end()) {
      gl_effect_program_t::uniform_t u{glGetUniformLocation(p.name, name), 0, {}, false};
      GLuint index = GL_INVALID_INDEX;
      glGetUniformIndices(p.name, 1, &name, &index);
      if (index != GL_INVALID_INDEX) {
        GLint type = 0;
        glGetActiveUniformsiv(p.name, 1, &index, GL_UNIFORM_TYPE, &type);
        u.type = static_cast<GLenum>(type);
      }
      found = p.uniforms.emplace(name, u).first;
    }
    gl_effect_program_t::uniform_t& u = found->second;
    if (u.location < 0 || !count) return;
    const auto* words = ints ? static_cast<const void*>(ints) : static_cast<const void*>(values);
    const std::size_t bytes = std::size_t{count} * sizeof(std::uint32_t);
    // The device's own uniforms are also written at each draw, and an
    // array's element ("a[2]") overlaps its whole array: neither is skipped,
    // and an element written leaves no array's values known.
    const bool own = u.location == p.viewport || u.location == p.alpha_test || u.location == p.fog_color;
    const bool element = std::strchr(name, '[') != nullptr;
    if (element)
      for (auto& [other_name, other] : p.uniforms) other.sent.clear();
    if (!own && !element && u.sent.size() == count && u.sent_ints == (ints != nullptr) &&
        std::memcmp(u.sent.data(), words, bytes) == 0)
      return;
    if (!own && !element) {
      u.sent.resize(count);
      std::memcpy(u.sent.data(), words, bytes);
      u.sent_ints = ints != nullptr;
    }
    glUseProgram(p.name);
    GLsizei n = static_cast<GLsizei>(count);
    if (ints) {
      glUniform1iv(u.location, n, ints);
    } else {
      switch (u.type) {
        case GL_FLOAT_VEC2: glUniform2fv(u.location, n / 2, values); break;
        case GL_FLOAT_VEC3: glUniform3fv(u.location, n / 3, values); break;
        case GL_FLOAT_VEC4: glUniform4fv(u.location, n / 4, values); break;
        case GL_FLOAT_MAT3: glUniformMatrix3fv(u.location, n / 9, GL_FALSE, values); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, n / 16, GL_FALSE, values); break;
        default: glUniform1fv(u.location, n, values); break;
      }
    }
    restore_program();
  }

  // Puts back the program the draw state expects after a helper bound another.
  void restore_program() {
    glUseProgram(active_effect_ ? active_effect_->name : current_program_ ? current_program_->name : 0);
  }

  void forget_program(gl_effect_program_t* p) {
    if (active_effect_ == p) {
      active_effect_ = nullptr;
      key_valid_ = false;
      current_program_ = nullptr;
      glUseProgram(0);
    }
  }

 private:
  void set_interval(UINT interval) {
    SDL_GL_SetSwapInterval(interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  }

  bool video_ = false;
  SDL_Window* probe_window_ = nullptr;
  SDL_Window* own_window_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool discarding_ = false;  // GL_RASTERIZER_DISCARD is on
  std::string renderer_, vendor_, version_;
  UINT max_texture_ = 4096;

  GLuint vao_ = 0, stream_vbo_ = 0, stream_ibo_ = 0, draw_fbo_ = 0, util_read_fbo_ = 0, util_draw_fbo_ = 0;
  bool depth_attached_ = false;  // the depth-stencil surface is attached to draw_fbo_
  GLuint samplers_[max_samplers] = {};
  // The states each sampler object was last given (mipped: for a texture of
  // more than one level).
  struct sampler_applied_t {
    DWORD states[max_sampler_state];
    bool mipped;
    bool valid;
  };
  sampler_applied_t sampler_applied_[max_samplers] = {};
  GLsizeiptr stream_size_ = 0, index_stream_size_ = 0;
  GLintptr stream_cursor_ = 0, index_cursor_ = 0;
  GLuint bound_array_buffer_ = 0;
  // What each texture unit holds (target 0: nothing); ~0 when unknown.
  GLuint unit_texture_[max_samplers];
  GLenum unit_target_[max_samplers] = {};
  std::uint32_t enabled_attributes_ = 0;
  // The caller indices last streamed and their offset in the index stream's
  // present storage; -1 when there are none.
  std::vector<unsigned char> streamed_indices_;
  GLintptr streamed_indices_at_ = -1;
  // The layout whose attributes point into the vertex stream at offset 0,
  // all of them from caller memory (stream 0); count 0 when none does.
  struct user_attributes_t {
    vertex_attribute_t attributes[attr_count] = {};
    UINT count = 0, stride = 0;
    bool same(const vertex_layout_t& layout, UINT layout_stride) const {
      if (count == 0 || count != layout.count || stride != layout_stride) return false;
      for (UINT i = 0; i < count; ++i) {
        const vertex_attribute_t& a = attributes[i];
        const vertex_attribute_t& b = layout.attributes[i];
        if (a.slot != b.slot || a.stream != b.stream || a.offset != b.offset || a.type != b.type) return false;
      }
      return true;
    }
    void keep(const vertex_layout_t& layout, UINT layout_stride) {
      forget();
      for (UINT i = 0; i < layout.count; ++i)
        if (layout.attributes[i].stream != 0) return;  // another stream's pointers may move
      std::copy(layout.attributes, layout.attributes + layout.count, attributes);
      count = layout.count;
      stride = layout_stride;
    }
    void forget() { count = 0; }
  } user_attributes_;
  std::uint32_t force_ = 0;
  bool texture_units_dirty_ = true;
  bool depth_clamp_ = false;
  bool anisotropy_ = false;
  bool mirror_once_ = false;

  program_cache programs_;
  fill_batch_t fills_;
  gl_program_t* current_program_ = nullptr;
  gl_effect_program_t* active_effect_ = nullptr;
  ff_key_t key_{};
  bool key_valid_ = false;
  const vertex_layout_t* current_layout_ = nullptr;
  const vertex_layout_t* last_layout_ = nullptr;
  unsigned long long uniform_serial_ = 1;

  friend struct gl_image_t;
  friend struct gl_buffer_t;
  friend struct gl_effect_program_t;
};

gl_image_t::~gl_image_t() {
  owner->make_current();
  owner->fills_.forget(this);
  if (texture) glDeleteTextures(1, &texture);
  if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
  owner->bound_texture_dirty();
}

gl_effect_program_t::~gl_effect_program_t() {
  owner->make_current();
  owner->forget_program(this);
  glDeleteProgram(name);
}

gl_buffer_t::~gl_buffer_t() {
  owner->make_current();
  if (owner->bound_array_buffer_ == name) owner->bound_array_buffer_ = 0;  // deleting unbinds it
  if (name) glDeleteBuffers(1, &name);
}

}  // namespace
}  // namespace gl

namespace {

// Start-up takes tens of MiB of heap (the driver's own set-up, textures the
// software rasteriser clears, decoded pictures, meshes). So, once per process
// and before the driver loads, the heap grows at once by a span and is kept
// at that size rather than trimmed back (host::keep_heap), instead of growing
// a step at a time. The span is left to small pages: on a virtual machine
// that hands free memory back to its host, a fresh 2 MiB page is often one
// the host must fault in anew, and a start-up that drew many such pages took
// up to two fifths more processor time than a usual one.
void grow_heap_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int span = 64 << 20;
    host::keep_heap();
    mallopt(M_TOP_PAD, span);
    // Small blocks are taken until the heap grows (the free space at its
    // top comes first), then given back; the growth stays as free heap.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::vector<void*> taken;
    for (int i = 0; i < 1024 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before; ++i) {
      taken.push_back(std::malloc(std::size_t{64} << 10));
      // A block above the break comes from an allocator that never moves it
      // (the sanitizers'): taking more would only fill its own pages.
      if (reinterpret_cast<std::uintptr_t>(taken.back()) >= before) break;
    }
    for (void* block : taken) std::free(block);
    mallopt(M_TOP_PAD, 128 << 10);  // the default again
  });
}

}  // namespace

std::unique_ptr<backend_t> make_gl_backend() {
  grow_heap_once();
  auto backend = std::make_unique<gl::gl_backend_t>();
  if (!backend->open()) return nullptr;
  return backend;
}

}  // namespace host::gpu
