// The null back end: keeps the device's contract without a GPU. Surfaces live
// in their CPU copies, so fills, copies and clears of colour targets are real;
// draws change nothing. Chosen by name for logic tests, or when OpenGL cannot
// start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/gpu/backend.h"
#include "host/gpu/ff_key.h"
#include "host/gpu/format.h"
#include "host/gpu/resources.h"

namespace host::gpu {
namespace {

class null_backend_t final : public backend_t {
 public:
  const char* name() const override { return "null"; }

  void identifier(D3DADAPTER_IDENTIFIER9& id) override {
    std::snprintf(id.Driver, sizeof id.Driver, "%s", "null");
    std::snprintf(id.Description, sizeof id.Description, "%s", "Null device");
    std::snprintf(id.DeviceName, sizeof id.DeviceName, "%s", "\\\\.\\DISPLAY1");
    id.DriverVersion.QuadPart = 0;
  }

  D3DDISPLAYMODE desktop_mode() override { return {1920, 1080, 60, D3DFMT_X8R8G8B8}; }
  std::vector<D3DDISPLAYMODE> display_modes() override {
    return {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}};
  }
  UINT max_texture_size() override { return 8192; }

  HRESULT start_device(const D3DPRESENT_PARAMETERS& pp, HWND) override {
    return pp.BackBufferWidth && pp.BackBufferHeight ? D3D_OK : D3DERR_INVALIDCALL;
  }
  void stop_device() override {}
  HRESULT reset_device(const D3DPRESENT_PARAMETERS& pp) override {
    return pp.BackBufferWidth && pp.BackBufferHeight ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT present(surface_t&, const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }

  void upload(surface_t&) override {}
  void download(surface_t&) override {}
  void upload_buffer(buffer_t&, UINT, UINT, bool) override {}
  void generate_mips(texture_storage_t&) override {}

  void fill(surface_t& s, const RECT& r, D3DCOLOR color) override {
    const D3DFORMAT format = s.desc().Format;
    const UINT bpp = format_info(format).bytes_per_pixel;
    // A format whose encoding writes every byte of the pixel is encoded once
    // and copied (clears of full-screen targets run every frame), and a fill
    // of the whole surface is left to the CPU copy's next use; others keep
    // what their encoding leaves untouched.
    BYTE zeros[16] = {}, ones[16];
    std::memset(ones, 0xFF, sizeof ones);
    encode_color(format, color, zeros);
    encode_color(format, color, ones);
    const bool every_byte = bpp != 0 && bpp <= sizeof zeros && std::memcmp(zeros, ones, bpp) == 0;
    if (every_byte && r.left == 0 && r.top == 0 && static_cast<UINT>(r.right) == s.desc().Width &&
        static_cast<UINT>(r.bottom) == s.desc().Height) {
      s.defer_whole_fill(zeros, bpp);
      return;
    }
    BYTE* p = s.pixels();
    if (!every_byte) {
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) encode_color(format, color, p + y * s.pitch() + x * bpp);
      return;
    }
    if (r.left >= r.right || r.top >= r.bottom) return;
    BYTE* first = p + r.top * s.pitch() + r.left * bpp;
    for (LONG x = 0; x < r.right - r.left; ++x) std::memcpy(first + x * bpp, zeros, bpp);
    const std::size_t row = static_cast<std::size_t>(r.right - r.left) * bpp;
    for (LONG y = r.top + 1; y < r.bottom; ++y) std::memcpy(p + y * s.pitch() + r.left * bpp, first, row);
  }

  void blit(surface_t& src, const RECT& sr, surface_t& dst, const RECT& dr, bool linear) override {
    UINT sb = format_info(src.desc().Format).bytes_per_pixel, db = format_info(dst.desc().Format).bytes_per_pixel;
    const BYTE* from = src.pixels();
    BYTE* to = dst.pixels();
    float sx = float(sr.right - sr.left) / float(dr.right - dr.left);
    float sy = float(sr.bottom - sr.top) / float(dr.bottom - dr.top);
    auto texel = [&](LONG x, LONG y) {
      x = std::clamp(x, sr.left, sr.right - 1);
      y = std::clamp(y, sr.top, sr.bottom - 1);
      return decode_color(src.desc().Format, from + y * src.pitch() + x * sb);
    };
    for (LONG y = dr.top; y < dr.bottom; ++y) {
      for (LONG x = dr.left; x < dr.right; ++x) {
        float fx = sr.left + (x - dr.left + 0.5f) * sx - 0.5f;
        float fy = sr.top + (y - dr.top + 0.5f) * sy - 0.5f;
        D3DCOLOR c;
        if (!linear) {
          c = texel(static_cast<LONG>(std::floor(fx + 0.5f)), static_cast<LONG>(std::floor(fy + 0.5f)));
        } else {
          LONG x0 = static_cast<LONG>(std::floor(fx)), y0 = static_cast<LONG>(std::floor(fy));
          float ax = fx - x0, ay = fy - y0;
          D3DCOLOR q[4] = {texel(x0, y0), texel(x0 + 1, y0), texel(x0, y0 + 1), texel(x0 + 1, y0 + 1)};
          c = 0;
          for (int ch = 0; ch < 32; ch += 8) {
            auto v = [&](int i) { return float((q[i] >> ch) & 0xff); };
            float top = v(0) + (v(1) - v(0)) * ax, bottom = v(2) + (v(3) - v(2)) * ax;
            c |= static_cast<D3DCOLOR>(std::lround(top + (bottom - top) * ay)) << ch;
          }
        }
        encode_color(dst.desc().Format, c, to + y * dst.pitch() + x * db);
      }
    }
  }

  void clear(device_state_t& state, const std::vector<RECT>& rects, DWORD flags, D3DCOLOR color, float,
             DWORD) override {
    if (!(flags & D3DCLEAR_TARGET) || !state.render_target) return;
    const D3DSURFACE_DESC& d = state.render_target->desc();
    for (RECT r : rects) {
      r.right = std::min<LONG>(r.right, d.Width);
      r.bottom = std::min<LONG>(r.bottom, d.Height);
      if (r.left < r.right && r.top < r.bottom) fill(*state.render_target, r, color);
    }
  }

  void draw(device_state_t& state, const draw_call_t& call) override {
    // The key is still built, so logic tests exercise what the GL device
    // would, and, as there, only when a state it reads has changed: every
    // writer of those states marks a key group. The buffers bound (a model
    // binds its own at each draw, and a draw from memory unbinds them) are
    // no part of it.
    if ((state.dirty & (dirty_ff_vertex | dirty_ff_pixel)) || !key_valid_ || last_layout_ != call.layout) {
      BYTE kinds[max_samplers] = {};
      for (UINT i = 0; i < max_samplers; ++i)
        if (texture_storage_t* t = storage_of(state.textures[i])) kinds[i] = t->cube ? texture_cube : texture_2d;
      key_ = make_ff_key(state, *call.layout, kinds);
      key_valid_ = true;
      last_layout_ = call.layout;
    }
    state.dirty = 0;
    state.dirty_stages = 0;
  }

 private:
  ff_key_t key_{};
  bool key_valid_ = false;
  const vertex_layout_t* last_layout_ = nullptr;
};

}  // namespace

std::unique_ptr<backend_t> make_null_backend() { return std::make_unique<null_backend_t>(); }

}  // namespace host::gpu
