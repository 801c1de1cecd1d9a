/*
 * Exercises the puppet shadow from its arithmetic up to its drawing. The plain tests call
 * set_alpha and then draw, and read the quad, colour and layer count straight from the shadow. The
 * device tests follow the quads into the one batch that live shadows share, where render_pass
 * draws and empties what was gathered. The last test goes through a puppet, whose set_shadow makes
 * or drops the shadow and whose prepare feeds the batch.
 */
#include "puppet/shadow.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/puppet/puppet_fixture.h"

namespace {

using shadow_t = ostrel::puppet::implement_t::shadow_t;

// The anchors are moved into the shadow, which then owns the locaters. With no anchors, the
// position given to draw places the quad.
std::unique_ptr<shadow_t> make_shadow(float density, float size, shadow_t::anchors_t anchors = {},
                                      D3DXVECTOR3 offset = {0, 0, 0}) {
  return std::make_unique<shadow_t>(nullptr, offset, std::move(anchors), density, size);
}

TEST(PuppetShadow, BigShadowsDrawInLayersOfASharedOpacity) {
  auto s = make_shadow(100.0f, 8.0f);
  s->set_alpha(255);
  s->draw(D3DXVECTOR3(0, 3, 0), 1.0f);
  EXPECT_FLOAT_EQ(1.5f, s->alpha_factor) << "the cube root of 8 is clamped to 1.5";
  // The factor is known only after a draw, so the alpha is set again to make use of it: 255 * 1.5
  // = 382, 382 / 255 + 1 = 2 layers, and 382 / 2 = 191 for each layer.
  s->set_alpha(255);
  EXPECT_EQ(2, s->layers);
  EXPECT_EQ(191u, s->colour >> 24);
  // No draw follows the second set_alpha, so that call itself has to carry the new colour into the
  // vertices.
  for (const auto& v : s->quad) EXPECT_EQ(s->colour, v.diffuse);
}

TEST(PuppetShadow, TheQuadLiesUnderThePuppetWhateverItsHeight) {
  auto s = make_shadow(100.0f, 2.0f);
  s->set_alpha(255);
  s->draw(D3DXVECTOR3(10, 7, -4), 1.5f);
  const auto& q = s->quad;
  // Half of the size 2 times the scale 1.5 gives a half extent of 1.5 around x = 10 and z = -4.
  // The height 7 leaves no trace in y.
  EXPECT_FLOAT_EQ(10 - 1.5f, q[0].x);
  EXPECT_FLOAT_EQ(-4 - 1.5f, q[0].z);
  EXPECT_FLOAT_EQ(10 + 1.5f, q[3].x);
  EXPECT_FLOAT_EQ(-4 + 1.5f, q[3].z);
  for (const auto& v : q) EXPECT_FLOAT_EQ(0.2f, v.y);
  EXPECT_EQ(0.0f, q[0].u);
  EXPECT_EQ(1.0f, q[3].v);
}

TEST(PuppetShadow, TwoAnchorsPutTheQuadAtTheirMidpointAndTheOffsetMovesIt) {
  shadow_t::anchors_t anchors;
  anchors.push_back(std::make_unique<test_support::fake_locater_t>(D3DXVECTOR3(2, 5, 2)));
  anchors.push_back(std::make_unique<test_support::fake_locater_t>(D3DXVECTOR3(4, 9, 6)));
  auto s = make_shadow(100.0f, 2.0f, std::move(anchors), D3DXVECTOR3(1, 0.5f, 0));
  s->set_alpha(255);
  s->draw(D3DXVECTOR3(0, 0, 0), 1.0f);
  // Corners 0 and 3 lie opposite each other, so their mean is the quad's centre: the anchors'
  // midpoint (3, 4) in x and z, moved by 1 in x.
  EXPECT_FLOAT_EQ(3 + 1, (s->quad[0].x + s->quad[3].x) / 2);
  EXPECT_FLOAT_EQ(4, (s->quad[0].z + s->quad[3].z) / 2);
  EXPECT_FLOAT_EQ(0.2f + 0.5f, s->quad[0].y) << "raised by the offset's height";
}

class ShadowBatch : public d3d_test::DeviceTest {};

TEST_F(ShadowBatch, EveryShadowAddsItsQuadOncePerBatchFrameAndTheBatchDrawsOnce) {
  auto a = make_shadow(100.0f, 1.0f);
  auto b = make_shadow(300.0f, 8.0f);
  auto faint = make_shadow(100.0f, 1.0f);
  ASSERT_EQ(a->batch, b->batch) << "one batch for the program";
  auto batch = a->batch;
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    for (auto* s : {a.get(), b.get(), faint.get()}) {
      s->set_alpha(s == faint.get() ? 8 : 255);
      s->draw(D3DXVECTOR3(0, 0, 0), 1.0f);
      s->draw(D3DXVECTOR3(1, 0, 0), 1.0f);  // a second call in the same batch frame adds nothing
    }
    ASSERT_EQ(8u, batch->vertices.size()) << "the faint shadow (alpha 8) is not drawn";
    // A byte of 255 is two layers (255 / 255 + 1); b's factor of 4.5 is
    // known from its first draw on: 1147 / 255 + 1 = 5 layers.
    const std::size_t layers_b = frame == 0 ? 2 : 5;
    // Six indices make one layer. Shadow a has two layers in both frames, so the batch holds 6 *
    // (2 + 2) = 24 indices at first and 6 * (2 + 5) = 42 in the second frame, over the same eight
    // vertices.
    EXPECT_EQ(6u * (2 + layers_b), batch->indices.size());
    EXPECT_EQ(0, batch->indices[6]) << "a's second layer repeats its quad";
    EXPECT_EQ(4, batch->indices[12]) << "the second quad's indices start after the first's vertices";
    const std::uint32_t drawn = batch->draw_count;
    batch->render_pass({-1, 100u + frame, false});
    EXPECT_EQ(drawn + 1, batch->draw_count);
    EXPECT_TRUE(batch->vertices.empty() && batch->indices.empty());
    EXPECT_EQ(100u + frame, batch->last_pass);
  }
  a.reset();
  b.reset();
  faint.reset();
  // The local pointer holds the batch as well, so it has to go too before live_batch can answer
  // null.
  batch.reset();
  EXPECT_EQ(nullptr, shadow_t::live_batch()) << "the batch lives while a shadow holds it";
}

class PuppetShadowUse : public puppet_test::PuppetTest {};

TEST_F(PuppetShadowUse, ASizeOfZeroOrNoLayerDropsTheShadow) {
  part->lengths = {{"STAND", 1.0}};
  auto p = make("HERO");
  (*p)->set_shadow(2.0f, 100.0f, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(nullptr, (*p)->shadow) << "a puppet without a drawing layer casts none";

  // The puppet gets a raw pointer to the layer. Declaring the layer first makes it outlive the
  // puppet at the end of the test.
  auto layer = std::make_shared<ostrel::core::has_3d_t::implement_t>();
  auto q = ostrel::puppet::puppet_t::make(nullptr, layer.get(), 'S', 1.0f, puppet_test::text("HERO"), false);
  (*q)->set_shadow(2.0f, 100.0f, D3DXVECTOR3(0, 0, 0));
  ASSERT_NE(nullptr, (*q)->shadow);
  ASSERT_EQ(1u, layer->shadows.size()) << "the batch joins the layer's shadow lists";
  auto batch = (*q)->shadow->batch;
  EXPECT_TRUE(layer->render_nodes.has_live()) << "the puppet joins the layer's render nodes";
  (*q)->prepare();
  EXPECT_EQ(4u, batch->vertices.size());
  batch->vertices.clear();
  batch->indices.clear();
  // Emptying the lists and raising the counter stands in for a render_pass. Without the new count
  // the shadow would add nothing anyway, and the check for an empty batch would prove nothing.
  ++batch->draw_count;
  auto gone = (*q)->add_alpha(0.0);
  (*q)->prepare();
  (*q)->prepare();
  EXPECT_TRUE(batch->vertices.empty()) << "a faded-out puppet casts no shadow";
  // Each round first makes a valid shadow, so the null afterwards shows that the size dropped it.
  for (float size : {0.0f, -1.0f}) {
    (*q)->set_shadow(2.0f, 100.0f, D3DXVECTOR3(0, 0, 0));
    (*q)->set_shadow(size, 100.0f, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(nullptr, (*q)->shadow) << size;
  }
}

}  // namespace
