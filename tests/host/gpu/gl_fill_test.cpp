// Rectangle fills wait in a queue on the GL back end: whatever reads, draws
// with, copies or shows their target afterwards must see them in their place
// among the draws and clears, as Direct3D 9 draws each at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/gpu/device.h"
#include "tests/host/gpu/gpu_test_device.h"

namespace host::gpu::test {
namespace {

constexpr UINT size = 64;

// One step painted on the target: a fill, a quad drawn into it, a clear of a
// rectangle of it, or a copy of another target that holds its own fills.
enum class op_kind_t { fill, draw, clear, copy };
struct op_t {
  op_kind_t kind;
  RECT rect;
  D3DCOLOR color;
};

// How the target's pixels are looked at afterwards.
enum class look_t { read_back, sampled_by_a_draw, copied, shown };

class GlFill : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!f_.device) GTEST_SKIP() << "no GL back end here";
    d_ = f_.device;
    ASSERT_EQ(d_->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target_,
                                nullptr),
              D3D_OK);
    target_->GetSurfaceLevel(0, &level_);
    ASSERT_EQ(d_->CreateRenderTarget(size, size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &other_, nullptr),
              D3D_OK);
    d_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_);
  }
  void TearDown() override {
    if (!d_) return;
    d_->SetRenderTarget(0, back_);
    d_->SetTexture(0, nullptr);
    for (IDirect3DSurface9* s : {back_, other_, level_})
      if (s) s->Release();
    if (target_) target_->Release();
  }

  void run(const op_t& op) {
    switch (op.kind) {
      case op_kind_t::fill:
        // Row by row: enough fills that the queue draws them all at once
        // (the copy's two fills go as clears).
        for (LONG y = op.rect.top; y < op.rect.bottom; ++y) {
          const RECT row = {op.rect.left, y, op.rect.right, y + 1};
          ASSERT_EQ(d_->ColorFill(level_, &row, op.color), D3D_OK);
        }
        break;
      case op_kind_t::draw:
        d_->SetRenderTarget(0, level_);
        f_.quad(static_cast<float>(op.rect.left), static_cast<float>(op.rect.top), static_cast<float>(op.rect.right),
                static_cast<float>(op.rect.bottom), op.color);
        d_->SetRenderTarget(0, back_);
        break;
      case op_kind_t::clear: {
        d_->SetRenderTarget(0, level_);
        const D3DRECT r = {op.rect.left, op.rect.top, op.rect.right, op.rect.bottom};
        d_->Clear(1, &r, D3DCLEAR_TARGET, op.color, 1.0f, 0);
        d_->SetRenderTarget(0, back_);
        break;
      }
      case op_kind_t::copy: {
        // The other target gets fills of its own, still queued when copied.
        const RECT whole = {0, 0, static_cast<LONG>(size), static_cast<LONG>(size)};
        d_->ColorFill(other_, &whole, 0xFF000000);
        d_->ColorFill(other_, &op.rect, op.color);
        ASSERT_EQ(d_->StretchRect(other_, &op.rect, level_, &op.rect, D3DTEXF_NONE), D3D_OK);
        break;
      }
    }
  }

  // The target as seen the chosen way.
  std::vector<D3DCOLOR> look(look_t how) {
    switch (how) {
      case look_t::read_back: return f_.read(level_);
      case look_t::copied:
        d_->StretchRect(level_, nullptr, other_, nullptr, D3DTEXF_NONE);
        return f_.read(other_);
      case look_t::sampled_by_a_draw:
      case look_t::shown:
        d_->SetRenderTarget(0, back_);
        d_->SetTexture(0, target_);
        f_.quad(0, 0, static_cast<float>(size), static_cast<float>(size), 0xFFFFFFFF);
        d_->SetTexture(0, nullptr);
        if (how == look_t::shown) {
          EXPECT_EQ(d_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        return f_.read(back_);
    }
    return {};
  }

  device_fixture_t f_{"gl", size, size, false};
  IDirect3DDevice9* d_ = nullptr;
  IDirect3DTexture9* target_ = nullptr;
  IDirect3DSurface9* level_ = nullptr;
  IDirect3DSurface9* other_ = nullptr;
  IDirect3DSurface9* back_ = nullptr;
};

TEST_F(GlFill, FillsDrawsClearsAndCopiesInEveryOrderGiveTheLastOnesColour) {
  // Four overlapping rectangles: every order leaves its own picture.
  std::array<op_t, 4> ops = {{{op_kind_t::fill, {8, 8, 40, 40}, 0xFFFF0000},
                              {op_kind_t::draw, {16, 16, 48, 48}, 0xFF00FF00},
                              {op_kind_t::clear, {24, 4, 60, 30}, 0xFF0000FF},
                              {op_kind_t::copy, {4, 24, 30, 60}, 0xFFFFFF00}}};
  std::sort(ops.begin(), ops.end(), [](const op_t& a, const op_t& b) { return a.kind < b.kind; });
  const look_t looks[] = {look_t::read_back, look_t::sampled_by_a_draw, look_t::copied, look_t::shown};
  int order = 0;
  do {
    const look_t how = looks[order % 4];
    std::string name = "order";
    for (const op_t& op : ops) {
      name += ' ';
      name += std::to_string(static_cast<int>(op.kind));
    }
    SCOPED_TRACE(name + ", look " + std::to_string(static_cast<int>(how)));
    // Direct3D's picture: each step paints its rectangle in turn over black.
    std::vector<D3DCOLOR> want(size * size, 0xFF000000);
    const RECT whole = {0, 0, static_cast<LONG>(size), static_cast<LONG>(size)};
    ASSERT_EQ(d_->ColorFill(level_, &whole, 0xFF000000), D3D_OK);
    for (const op_t& op : ops) {
      run(op);
      for (LONG y = op.rect.top; y < op.rect.bottom; ++y)
        for (LONG x = op.rect.left; x < op.rect.right; ++x) want[y * size + x] = op.color;
    }
    const std::vector<D3DCOLOR> got = look(how);
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    for (UINT i = 0; i < size * size && wrong < 3; ++i)
      if (!color_near(got[i] | 0xFF000000, want[i])) {
        ++wrong;
        ADD_FAILURE() << "pixel " << i % size << "," << i / size << ": " << color_near(got[i] | 0xFF000000, want[i]);
      }
    ++order;
  } while (std::next_permutation(ops.begin(), ops.end(),
                                 [](const op_t& a, const op_t& b) { return a.kind < b.kind; }));
  EXPECT_EQ(order, 24);
}

TEST_F(GlFill, ALostDeviceKeepsQueuedFillsForTheBackupAndFillsNothingWhileLost) {
  const RECT whole = {0, 0, static_cast<LONG>(size), static_cast<LONG>(size)};
  const RECT corner = {0, 0, 8, 8}, middle = {20, 20, 30, 30};
  d_->ColorFill(level_, &whole, 0xFF102030);
  d_->ColorFill(level_, &corner, 0xFFFF0000);
  device_of(d_)->simulate_state(D3DERR_DEVICELOST);
  EXPECT_EQ(d_->ColorFill(level_, &middle, 0xFF00FF00), D3D_OK);  // succeeds and does nothing
  // What the game backs up before it lets the texture go.
  IDirect3DSurface9* backup = nullptr;
  ASSERT_EQ(d_->CreateOffscreenPlainSurface(size, size, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &backup, nullptr), D3D_OK);
  ASSERT_EQ(d_->GetRenderTargetData(level_, backup), D3D_OK);
  level_->Release();
  target_->Release();
  level_ = nullptr;
  target_ = nullptr;
  other_->Release();
  other_ = nullptr;
  back_->Release();
  back_ = nullptr;
  device_of(d_)->simulate_state(D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp = f_.params;
  ASSERT_EQ(d_->Reset(&pp), D3D_OK);
  ASSERT_EQ(d_->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target_,
                              nullptr),
            D3D_OK);
  target_->GetSurfaceLevel(0, &level_);
  d_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_);
  ASSERT_EQ(d_->UpdateSurface(backup, nullptr, level_, nullptr), D3D_OK);
  backup->Release();
  const std::vector<D3DCOLOR> got = f_.read(level_);
  EXPECT_TRUE(color_near(got[4 * size + 4], 0xFFFF0000));
  EXPECT_TRUE(color_near(got[25 * size + 25], 0xFF102030));
  EXPECT_TRUE(color_near(got[50 * size + 50], 0xFF102030));
}

// A target released with fills still queued takes them along: a new target,
// which GL may give the same name, starts empty.
TEST_F(GlFill, QueuedFillsGoWithTheirReleasedTarget) {
  IDirect3DTexture9* first = nullptr;
  ASSERT_EQ(d_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &first, nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  first->GetSurfaceLevel(0, &surface);
  const RECT r = {2, 2, 6, 6};
  ASSERT_EQ(d_->ColorFill(surface, &r, 0xFFFFFFFF), D3D_OK);
  surface->Release();
  first->Release();
  IDirect3DTexture9* second = nullptr;
  ASSERT_EQ(d_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second, nullptr),
            D3D_OK);
  second->GetSurfaceLevel(0, &surface);
  const std::vector<D3DCOLOR> got = f_.read(surface);
  EXPECT_EQ(got[3 * 16 + 3], 0u);
  surface->Release();
  second->Release();
}

}  // namespace
}  // namespace host::gpu::test
