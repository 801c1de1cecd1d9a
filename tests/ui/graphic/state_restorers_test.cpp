// State restorers and drawing scopes on the null device: each puts back what
// it read, an unarmed one touches nothing, nested ones unwind in order.
#include "ui/graphic/state_restorers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/graphic.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/graphic/overlay_state_set.h"
#include "ui/menu2/render_scopes.h"

namespace {

using namespace ostrel::graphic;

// Sets device states, opens a scope that changes them, and checks the values inside the scope and
// after its end. The scopes work through their constructors and destructors, so the inner braces
// in each test decide when a state comes back. Single values are read through Render, Sampler and
// Bound, while ui_test::FullState snapshots taken before and after are compared as a whole. Tests
// with buffers and textures also count references, since a getter of the device adds one that the
// scope has to release.
class RestorerTest : public d3d_test::DeviceTest {
 protected:
  DWORD Render(D3DRENDERSTATETYPE s) {
    // The value starts at 0, which is what a failed read gives.
    DWORD v = 0;
    device()->GetRenderState(s, &v);
    return v;
  }
  // The texture of stage 0 (no reference kept).
  IDirect3DBaseTexture9* Bound() {
    IDirect3DBaseTexture9* t = nullptr;
    device()->GetTexture(0, &t);
    // GetTexture adds a reference. It is dropped at once, so the pointer serves for comparing and
    // keeps nothing alive.
    if (t) t->Release();
    return t;
  }
  DWORD Sampler(D3DSAMPLERSTATETYPE s) {
    DWORD v = 0;
    device()->GetSamplerState(0, s, &v);
    return v;
  }
};

TEST_F(RestorerTest, RenderStateComesBackAndNestedScopesUnwindInOrder) {
  device()->SetRenderState(D3DRS_ALPHAREF, 7);
  {
    menu2::alpha_ref_scope_t outer(20);
    EXPECT_EQ(20u, Render(D3DRS_ALPHAREF));
    {
      render_state_restorer_t inner(D3DRS_ALPHAREF, 30);
      EXPECT_EQ(30u, Render(D3DRS_ALPHAREF));
    }
    EXPECT_EQ(20u, Render(D3DRS_ALPHAREF));
    // The scope writes back the value it read at its start, whatever was set since: 7 must return
    // although 99 is current, not 20.
    device()->SetRenderState(D3DRS_ALPHAREF, 99);  // changed again while the scope lives
  }
  EXPECT_EQ(7u, Render(D3DRS_ALPHAREF));
}

TEST_F(RestorerTest, FailedReadAppliesNothingBack) {
  // State 0 is no render state: the read fails, so nothing is written back.
  const ui_test::FullState before(device());
  {
    render_state_restorer_t bad(static_cast<D3DRENDERSTATETYPE>(0), 5);
    // Unarmed means that the destructor has nothing to write. The value 5 must not reach the
    // device either, which the snapshot comparison checks.
    EXPECT_FALSE(bad.armed());
    sampler_state_restorer_t bad_sampler(0, static_cast<D3DSAMPLERSTATETYPE>(0), 5);
    EXPECT_FALSE(bad_sampler.armed());
  }
  EXPECT_TRUE(before == ui_test::FullState(device()));
}

TEST_F(RestorerTest, FixedValuesIgnoreEverythingButTheirType) {
  // These start values differ from the ones the scopes set, so a scope that did nothing would be
  // noticed.
  device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device()->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  device()->SetRenderState(D3DRS_STENCILMASK, 3);
  const ui_test::FullState before(device());
  {
    menu2::src_blend_scope_t src;
    menu2::blend_op_scope_t op;
    menu2::stencil_mask_scope_t mask;
    menu2::stencil_fail_scope_t fail;
    menu2::stencil_ref_scope_t ref;  // saved only
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), Render(D3DRS_SRCBLEND));
    EXPECT_EQ(static_cast<DWORD>(D3DBLENDOP_ADD), Render(D3DRS_BLENDOP));
    EXPECT_EQ(0xFFFFFFFFu, Render(D3DRS_STENCILMASK));
    EXPECT_EQ(static_cast<DWORD>(D3DSTENCILOP_KEEP), Render(D3DRS_STENCILFAIL));
    // The scope on the reference value sets nothing of its own, so the test changes the state
    // itself to see it come back.
    device()->SetRenderState(D3DRS_STENCILREF, 9);
  }
  EXPECT_TRUE(before == ui_test::FullState(device()));
}

TEST_F(RestorerTest, FilterRestorerAndScopedFilterSetBothFilters) {
  // The two filters start different, so a restorer that saved one and wrote it to both would fail.
  device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
  device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  {
    filter_restorer_t f(D3DTEXF_LINEAR);
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), Sampler(D3DSAMP_MINFILTER));
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), Sampler(D3DSAMP_MAGFILTER));
    // It shares the block with the first restorer and is destroyed before it. Linear therefore
    // comes back first, and then the anisotropic and point filters from before the block.
    scoped_filter_t g(D3DTEXF_POINT);
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), Sampler(D3DSAMP_MINFILTER));
  }
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_ANISOTROPIC), Sampler(D3DSAMP_MINFILTER));
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), Sampler(D3DSAMP_MAGFILTER));
}

TEST_F(RestorerTest, OverlayStateSetHoldsItsSevenStatesForTheScope) {
  // The values go, in order, to depth test, depth write, depth function, alpha test, alpha
  // function, alpha reference and filter. The last one fills both the min and the mag filter, so
  // seven values are checked in eight states.
  const overlay_state_set_t set{FALSE, TRUE, D3DCMP_LESSEQUAL, TRUE, D3DCMP_GREATER, 0x60, D3DTEXF_LINEAR};
  const ui_test::FullState before(device());
  {
    const overlay_state_scope_t overlay(set);
    EXPECT_EQ(static_cast<DWORD>(FALSE), Render(D3DRS_ZENABLE));
    EXPECT_EQ(static_cast<DWORD>(TRUE), Render(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(static_cast<DWORD>(D3DCMP_LESSEQUAL), Render(D3DRS_ZFUNC));
    EXPECT_EQ(static_cast<DWORD>(TRUE), Render(D3DRS_ALPHATESTENABLE));
    EXPECT_EQ(static_cast<DWORD>(D3DCMP_GREATER), Render(D3DRS_ALPHAFUNC));
    EXPECT_EQ(0x60u, Render(D3DRS_ALPHAREF));
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), Sampler(D3DSAMP_MINFILTER));
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), Sampler(D3DSAMP_MAGFILTER));
  }
  EXPECT_TRUE(before == ui_test::FullState(device()));
}

TEST_F(RestorerTest, BuffersAndTexturesComeBackWithTheirReferencesReleased) {
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DVertexBuffer9* stream = nullptr;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(S_OK, device()->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
  ASSERT_EQ(S_OK, device()->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &stream, nullptr));
  ASSERT_EQ(S_OK, device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
  device()->SetIndices(indices);
  // An offset and a stride other than zero show whether the whole binding is saved and not just
  // the buffer.
  device()->SetStreamSource(0, stream, 16, 28);
  device()->SetTexture(0, texture);
  device()->SetFVF(D3DFVF_XYZ);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const ui_test::FullState before(device());
  {
    draw_state_scope_t scope(true);
    menu2::stream_source_scope_t stream_scope;
    // Null is a value to set here: the index buffer is unbound inside the scope, as the read below
    // shows.
    index_buffer_restorer_t ib(nullptr);
    fvf_restorer_t fvf(D3DFVF_XYZRHW);
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), Render(D3DRS_CULLMODE));
    EXPECT_EQ(static_cast<DWORD>(D3DCMP_ALWAYS), Render(D3DRS_ZFUNC));
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), Sampler(D3DSAMP_MAGFILTER));
    IDirect3DIndexBuffer9* bound = nullptr;
    // No buffer is bound, so the device hands out no reference and there is nothing to release.
    device()->GetIndices(&bound);
    EXPECT_EQ(nullptr, bound);
    device()->SetTexture(0, nullptr);
  }
  EXPECT_TRUE(before == ui_test::FullState(device()));
  // The device holds a reference to whatever is bound. Without unbinding, the releases below could
  // not reach 0 even if the scopes had dropped theirs.
  device()->SetIndices(nullptr);
  device()->SetStreamSource(0, nullptr, 0, 0);
  device()->SetTexture(0, nullptr);
  // Only the test's own references are left.
  EXPECT_EQ(0u, indices->Release());
  // Release returns the references that are left, so 0 means no scope kept one.
  EXPECT_EQ(0u, stream->Release());
  EXPECT_EQ(0u, texture->Release());
}

TEST_F(RestorerTest, ClipScopeUsesTheScissorAndPutsItBack) {
  const ui_test::FullState before(device());
  RECT r{10, 20, 110, 70};
  {
    clip_scope_t clip(&r);
    EXPECT_EQ(1u, Render(D3DRS_SCISSORTESTENABLE));
    RECT got{};
    device()->GetScissorRect(&got);
    EXPECT_EQ(110, got.right);
    RECT r2{0, 0, 5, 5};
    // The same scope takes a second rectangle. At its end the scissor from before the first one
    // must return, not the 10, 20, 110, 70 in between.
    clip.set(&r2);
    device()->GetScissorRect(&got);
    EXPECT_EQ(5, got.right);
  }
  EXPECT_TRUE(before == ui_test::FullState(device()));
}

TEST_F(RestorerTest, TheTextureDivisorIsOneInsideAndComesBackNeverAsZero) {
  const struct {
    // Other values come back unchanged, but a saved 0 comes back as 1, so that the divisor is not
    // left at zero.
    UINT saved, after;
  } cases[] = {{3, 3}, {1, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    g_TextureDivisor = c.saved;
    {
      texture_reduce_restorer_t keep;
      EXPECT_EQ(1u, g_TextureDivisor);
    }
    EXPECT_EQ(c.after, g_TextureDivisor);
  }
  g_TextureDivisor = 2;
  {
    // The wider drawing scope holds the divisor at 1 as well, here with its argument false, and
    // gives back the 2.
    draw_state_scope_t scope(false);
    EXPECT_EQ(1u, g_TextureDivisor);
  }
  EXPECT_EQ(2u, g_TextureDivisor);
  // The divisor is a global, so it is set to 1 again for the tests that follow.
  g_TextureDivisor = 1;
}

TEST_F(RestorerTest, ScopedTextureBindsBackWhatWasThereAndDropsItsReference) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(S_OK, device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
  const auto bound = [this] { return Bound(); };
  // Nothing bound: nothing is bound again.
  {
    scoped_texture_t scope;
    // Bound while the scope lives, so its end has to clear stage 0 again and not leave this
    // texture there.
    device()->SetTexture(0, texture);
  }
  EXPECT_EQ(nullptr, bound());
  device()->SetTexture(0, texture);
  {
    // Without a holder the scope unbinds stage 0 for its lifetime.
    scoped_texture_t scope;
    EXPECT_EQ(nullptr, bound());
  }
  EXPECT_EQ(texture, bound());
  device()->SetTexture(0, nullptr);
  // The stage is empty by now, so a count above 0 would be a reference kept by a scope.
  EXPECT_EQ(0u, texture->Release());
}

// A picture holder whose load makes a 4 x 4 texture, fails or throws.
class test_texture_t : public texture_t {
 public:
  enum class mode_t { loads, fails, throws };
  explicit test_texture_t(mode_t mode) : texture_t(ostrel::basic_string_t("test")), mode_(mode) {}

 protected:
  void load() override {
    if (mode_ == mode_t::throws) throw std::runtime_error("load");
    // Returning without a record is how a load fails quietly; the holder then has no texture to
    // bind.
    if (mode_ == mode_t::fails) return;
    D3DTexture* made = nullptr;
    // The new texture's reference passes to the shared pointer, which gives it up through
    // releaser_t and not by delete.
    if (SUCCEEDED(D3DTexture::CreateNew(&made, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) && made)
      record_ = std::shared_ptr<D3DTexture>(made, smart_ptr::releaser_t());
  }

 private:
  mode_t mode_;
};

TEST_F(RestorerTest, TextureScopesFromHoldersNestAndLeaveStageZeroAsTheyFoundIt) {
  IDirect3DTexture9* before = nullptr;
  ASSERT_EQ(S_OK, device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before, nullptr));
  const auto bound = [this] { return Bound(); };
  device()->SetTexture(0, before);
  // Release returns the count after it, so this pair reads the number of references without
  // changing it. The same pair at the end of the test must give the same number.
  before->AddRef();
  const ULONG count = before->Release();
  auto outer_holder = std::make_shared<test_texture_t>(test_texture_t::mode_t::loads);
  auto inner_holder = std::make_shared<test_texture_t>(test_texture_t::mode_t::loads);
  {
    scoped_texture_t outer(outer_holder);
    ASSERT_NE(nullptr, outer_holder->device_texture());
    EXPECT_EQ(outer_holder->device_texture(), bound());
    {
      scoped_texture_t inner(inner_holder);
      EXPECT_EQ(inner_holder->device_texture(), bound());
    }
    // The inner scope puts back what it found, the outer holder's texture, and not the one from
    // before both scopes.
    EXPECT_EQ(outer_holder->device_texture(), bound());
  }
  EXPECT_EQ(before, bound());
  // An empty holder, or one whose load failed, binds no texture.
  for (const std::shared_ptr<texture_t>& holder :
       {std::shared_ptr<texture_t>(), std::shared_ptr<texture_t>(std::make_shared<test_texture_t>(test_texture_t::mode_t::fails))}) {
    {
      scoped_texture_t scope(holder);
      EXPECT_EQ(nullptr, bound());
    }
    EXPECT_EQ(before, bound());
  }
  // A load that throws leaves stage 0 as it was and holds no reference.
  auto throwing = std::make_shared<test_texture_t>(test_texture_t::mode_t::throws);
  // An object whose constructor throws gets no destructor call. The reference read from stage 0
  // must therefore be dropped on the way out, which the count below checks.
  EXPECT_THROW(scoped_texture_t scope(throwing), std::runtime_error);
  EXPECT_EQ(before, bound());
  before->AddRef();
  EXPECT_EQ(count, before->Release()) << "every saved reference was released";
  device()->SetTexture(0, nullptr);
  EXPECT_EQ(0u, before->Release());
}

TEST_F(RestorerTest, TheStreamSourceScopeUnbindsAndRestoresTheSavedBinding) {
  IDirect3DVertexBuffer9* stream = nullptr;
  ASSERT_EQ(S_OK, device()->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &stream, nullptr));
  // Reads the binding of stream 0 and drops the reference that GetStreamSource adds, so the
  // returned pointer is for comparing only.
  const auto source = [this](UINT& offset, UINT& stride) {
    IDirect3DVertexBuffer9* b = nullptr;
    device()->GetStreamSource(0, &b, &offset, &stride);
    if (b) b->Release();
    return b;
  };
  UINT offset = 0, stride = 0;
  // An empty stream 0 comes back empty, with its offset and stride.
  device()->SetStreamSource(0, nullptr, 8, 12);
  // What the device reports after the call is the measure for the restored offset, so the test
  // does not assume that it kept the 8.
  UINT empty_offset = 0, empty_stride = 0;
  source(empty_offset, empty_stride);
  (void)empty_stride;
  {
    stream_source_restorer_t scope;
    EXPECT_TRUE(scope.armed());
    // Something has to be bound inside, or an empty stream afterwards would prove nothing.
    device()->SetStreamSource(0, stream, 0, 4);
  }
  // The device keeps the last stride while no buffer is bound, so only the
  // buffer and the offset are seen to come back.
  EXPECT_EQ(nullptr, source(offset, stride));
  EXPECT_EQ(empty_offset, offset);
  device()->SetStreamSource(0, stream, 16, 28);
  {
    stream_source_restorer_t scope;
    // The scope unbinds the stream as it starts, with a buffer bound just before.
    EXPECT_EQ(nullptr, source(offset, stride));
  }
  EXPECT_EQ(stream, source(offset, stride));
  EXPECT_EQ(16u, offset);
  EXPECT_EQ(28u, stride);
  device()->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(0u, stream->Release()) << "the scope released its reference";
}

TEST_F(RestorerTest, WithoutADeviceTheScopesSetAndRestoreNothing) {
  // The global is put back by hand at the end. The checks between are EXPECTs, which do not leave
  // the test, so that line is reached after a failed one too.
  D3DApplication* const saved = g_D3DApplication;
  g_D3DApplication = nullptr;
  {
    // Both scopes also end inside this block, so their destructors run without a device as well.
    stream_source_restorer_t stream;
    scoped_texture_t texture(std::make_shared<test_texture_t>(test_texture_t::mode_t::fails));
    EXPECT_FALSE(stream.armed());
    EXPECT_FALSE(texture.armed());
  }
  g_D3DApplication = saved;
}

TEST_F(RestorerTest, DrawDepthAlwaysComesBack) {
  g_2DDepth = 0.25f;
  {
    draw_depth_restorer_t keep;
    // Both depths are exact in binary, so the comparison after the block can ask for equality.
    g_2DDepth = 0.5f;
  }
  EXPECT_EQ(0.25f, g_2DDepth);
}

}  // namespace
