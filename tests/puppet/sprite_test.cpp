// The sprite part on sprite files written here: counted plays, the phase kept
// across a change of direction image, and on GL the direction images and
// mirrors of a puppet at eight facings and the alpha reference of the
// two-pass draw.
#include "puppet/sprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/nodes.h"
#include "host/gpu/image/image.h"
#include "puppet/puppet.h"
#include "scenario/sprites/ISprite.h"
#include "tests/platform/d3d/back_buffer.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/sprite_files.h"

namespace {

using ostrel::basic_string_t;
using ostrel::puppet::sprite_t;
using test_support::sprite_animation_t;
using test_support::sprite_file_t;

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// One image per texture: a 32 x 16 cell standing on its anchor, the left
// half the image's colour and the right half white, so a mirror shows.
sprite_file_t image_file(int images, const std::vector<sprite_animation_t>& animations) {
  sprite_file_t f;
  for (int i = 0; i < images; ++i) {
    f.textures.push_back({"image" + std::to_string(i) + ".png", 0});
    test_support::sprite_cell_t c;
    c.texture = static_cast<std::uint16_t>(i);
    c.frame = static_cast<std::uint16_t>(i + 1);
    c.width = 32;
    c.height = 16;
    c.offset_x = -16;
    c.offset_y = -16;
    f.cells.push_back(c);
  }
  f.animations = animations;
  return f;
}

// The render parameters of a figure without pull or inversion.
struct plain_params_t : ostrel::puppet::render_param_t {
  bool inverted() override { return false; }
  bool has_extra_height() override { return false; }
  ostrel::puppet::placement_t pulled_position() override { return {}; }
};

class SpritePartTest : public d3d_test::DeviceTest {
 protected:
  void TearDown() override {
    part_.reset();
    view_.reset();
    DeviceTest::TearDown();
  }
  // Writes the file and makes a part of it.
  sprite_t& make(const std::string& name, const sprite_file_t& file, int suffix_index = 0) {
    for (std::size_t i = 0; i < file.textures.size(); ++i) pictures_.Png("sprite/" + file.textures[i].name, 32, 16);
    pictures_.Raw("sprite/" + name + ".spr", file.bytes());
    part_ = std::make_unique<sprite_t>(basic_string_t(name.c_str()), suffix_index);
    return *part_;
  }
  // Places the part at the origin, as a puppet's frame does.
  void place(sprite_t& part) {
    if (!view_) view_ = ostrel::puppet::puppet_t::make(nullptr, nullptr, 'X', 1.0f, basic_string_t("view"), false, true);
    part.place(**view_, D3DXVECTOR3(0, 0, 0), 1, 1, D3DXVECTOR3(0, 0, 0), 0xFFFFFFFF);
  }
  d3d_test::PictureFiles pictures_;
  std::shared_ptr<ostrel::puppet::puppet_t> view_;
  std::unique_ptr<sprite_t> part_;
};

// Frames 1 to 5 at 20 ms: a motion of 0.1 s.
const std::vector<sprite_animation_t> kTenthMotions = {
    {"RUN_0", "p1-5"}, {"RUN_1", "p1-5"}, {"RUN_2", "p1-5"}, {"RUN_3", "p1-5"}, {"RUN_4", "p1-5"}};

TEST_F(SpritePartTest, CountedPlaysEndAfterTheirCount) {
  struct Case {
    const char* name;
    double time;
    int count;
    double step;          // one step after the start
    bool playing_after;   // still playing after it
    int frame_after;
  };
  const Case cases[] = {
      {"twice from 0 still plays after one length", 0.0, 2, 0.105, true, 1},
      {"twice from 0 ends after two", 0.0, 2, 0.205, false, 5},
      {"twice from 1.5 lengths plays once from the half", 0.15, 2, 0.055, false, 5},
      {"count 0 shows the end at once", 0.0, 0, 0.0, false, 5},
      {"a time past every play shows the end", 0.5, 3, 0.0, false, 5},
  };
  sprite_t& part = make("counted", image_file(5, kTenthMotions));
  ASSERT_NE(nullptr, part.sprite());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(part.play_count(basic_string_t("RUN"), c.time, c.count));
    part.advance(c.step);
    EXPECT_EQ(c.playing_after, part.playing);
    EXPECT_EQ(c.frame_after, part.sprite()->frame);
    EXPECT_EQ(c.playing_after, static_cast<bool>(part.sprite()->flags & ISprite::kPlaying));
  }
  EXPECT_FALSE(part.play_count(basic_string_t("MISSING"), 0.0, 1));
}

TEST_F(SpritePartTest, ADirectionChangeKeepsThePhaseAndTheCount) {
  sprite_t& part = make("turning", image_file(5, kTenthMotions));
  ASSERT_TRUE(part.play_count(basic_string_t("RUN"), 0.0, 3));
  ASSERT_EQ(4, part.direction.mode);
  EXPECT_EQ("RUN_4", part.sprite()->animation);  // facing 0
  part.advance(0.0305);
  part.facing = 180.0f * kDegree;
  place(part);
  EXPECT_EQ("RUN_0", part.sprite()->animation);
  EXPECT_NEAR(0.0305, part.sprite()->totalTime, 1e-9);
  EXPECT_EQ(2, part.sprite()->frame);
  ASSERT_TRUE(part.sprite()->endHook);
  // The rest of the three plays runs on the new image.
  part.advance(0.2);
  EXPECT_TRUE(part.playing);
  part.advance(0.1);
  EXPECT_FALSE(part.playing);
  // Turned once it has ended, it shows the new image and stays ended.
  part.facing = 90.0f * kDegree;
  place(part);
  EXPECT_EQ("RUN_2", part.sprite()->animation);
  EXPECT_GE(part.sprite()->frame, 1);
  EXPECT_FALSE(part.sprite()->flags & ISprite::kPlaying);
}

TEST_F(SpritePartTest, AnEmptyDirectionImageRestartsAtZero) {
  // RUN_0 has no time: the phase of RUN_4 has no remainder there.
  sprite_t& part = make("empty", image_file(5, {{"RUN_0", "s0p1"}, {"RUN_1", "p1-5"}, {"RUN_2", "p1-5"},
                                                {"RUN_3", "p1-5"}, {"RUN_4", "p1-5"}}));
  ASSERT_TRUE(part.play_loop(basic_string_t("RUN"), false));
  part.advance(0.05);
  part.facing = 180.0f * kDegree;
  place(part);
  EXPECT_EQ("RUN_0", part.sprite()->animation);
  EXPECT_EQ(0.0, part.sprite()->totalTime);
}

TEST_F(SpritePartTest, SuffixFormsAndLengths) {
  sprite_t& part = make("forms", image_file(1, {{"STAND_00", "p1-5"}, {"STAND_03", "p1-2"}, {"STAND_0", "p1"}}), 1);
  EXPECT_DOUBLE_EQ(0.04, part.motion_length(basic_string_t("STAND")));  // digit 3 before 0
  EXPECT_DOUBLE_EQ(0.1, part.exact_motion_length(basic_string_t("STAND_00")));
  EXPECT_TRUE(part.play_loop(basic_string_t("STAND"), false));
  EXPECT_EQ(1, part.direction.mode);
  EXPECT_EQ("STAND_00", part.sprite()->animation);
  EXPECT_FALSE(part.play_loop_at(basic_string_t("NONE"), 0.0));
  EXPECT_FALSE(part.playing);

  sprite_t missing(basic_string_t("no_such_file"), 0);
  EXPECT_EQ(nullptr, missing.sprite());
  EXPECT_FALSE(missing.play_loop(basic_string_t("STAND"), false));
  EXPECT_EQ(0.0, missing.motion_length(basic_string_t("STAND")));
}

// ---- on GL ---------------------------------------------------------------------------

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
// Images 0 to 4, the plain name, and a translucent red.
constexpr D3DCOLOR kImageColours[7] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                       0xFFFF00FF, 0xFF00FFFF, 0xC8FF0000};

class SpriteDirections : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(320, 120);
    if (IsSkipped()) return;
    D3DXMatrixIdentity(&app_->worldToScreen);
    app_->screenToWorldValid = nullptr;
    app_->viewDirection = D3DXVECTOR3(0, 0, 1);
    app_->pixelsPerUnit = 64;
    app_->viewport.MinZ = 0;
    app_->viewport.MaxZ = 1;
    device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (int i = 0; i < 7; ++i) {
      host::image::picture_t p = d3d_test::PictureFiles::Solid(32, 16, kWhite);
      for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x) std::memcpy(&p.bgra[(y * 32 + x) * 4], &kImageColours[i], 4);
      pictures_.Png("sprite/image" + std::to_string(i) + ".png", p);
    }
  }
  void TearDown() override {
    puppets_.clear();
    GlDeviceTest::TearDown();
  }
  void write(const std::string& name, const std::vector<sprite_animation_t>& animations) {
    sprite_file_t f = image_file(7, animations);
    pictures_.Raw("sprite/" + name + ".spr", f.bytes());
  }
  // A puppet of the file standing at the screen point with the facing,
  // prepared and drawn in pass 1.
  ostrel::puppet::puppet_t& draw(const std::string& name, float x, float y, float facing, std::uint32_t opacity = 255) {
    puppets_.push_back(
        ostrel::puppet::puppet_t::make(nullptr, nullptr, 'S', 1.0f, basic_string_t(name.c_str()), false, true));
    ostrel::puppet::puppet_t& p = *puppets_.back();
    p->set_depth(0.0f, 0.0f);
    p->base_position = D3DXVECTOR3(x, y, 0.5f);
    p->holder->facing = facing;
    if (opacity < 255) alpha_.push_back(p->add_alpha(opacity / 255.0));
    p->prepare();
    ostrel::render::pass_t pass;
    pass.pass = 1;
    p->render_pass(pass);
    return p;
  }
  D3DCOLOR pixel(UINT x, UINT y) { return BackBufferPixel(x, y); }

  d3d_test::PictureFiles pictures_;
  std::vector<std::shared_ptr<ostrel::puppet::puppet_t>> puppets_;
  std::vector<std::shared_ptr<double>> alpha_;
};

TEST_F(SpriteDirections, EightFacingsInEveryDirectionMode) {
  const std::vector<sprite_animation_t> modes[5] = {
      {{"STAND", "p6"}},
      {{"STAND_0", "p1"}},
      {{"STAND_1", "p2"}, {"STAND_3", "p4"}},
      {{"STAND_0", "p1"}, {"STAND_2", "p3"}, {"STAND_4", "p5"}},
      {{"STAND_0", "p1"}, {"STAND_1", "p2"}, {"STAND_2", "p3"}, {"STAND_3", "p4"}, {"STAND_4", "p5"}},
  };
  // Per mode and facing 0, 45 .. 315 degrees: the image (5: the plain name)
  // and whether it shows mirrored; each puppet starts unmirrored.
  struct shown_t {
    int image;
    bool mirrored;
  };
  const shown_t expected[5][8] = {
      {{5, false}, {5, true}, {5, true}, {5, true}, {5, false}, {5, false}, {5, false}, {5, false}},
      {{0, false}, {0, true}, {0, true}, {0, true}, {0, false}, {0, false}, {0, false}, {0, false}},
      {{3, false}, {3, true}, {1, true}, {1, true}, {1, false}, {1, false}, {1, false}, {3, false}},
      {{4, false}, {2, true}, {2, true}, {0, false}, {0, false}, {2, false}, {2, false}, {4, false}},
      {{4, false}, {3, true}, {2, true}, {1, true}, {0, false}, {1, false}, {2, false}, {3, false}},
  };
  for (int mode = 0; mode < 5; ++mode) write("mode" + std::to_string(mode), modes[mode]);
  for (int mode = 0; mode < 5; ++mode) {
    for (int k = 0; k < 8; ++k) {
      draw("mode" + std::to_string(mode), 20.0f + 40.0f * k, 20.0f + 24.0f * mode, 45.0f * k * kDegree);
    }
  }
  for (int mode = 0; mode < 5; ++mode) {
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " facing " << 45 * k);
      const UINT cx = static_cast<UINT>(20 + 40 * k), cy = static_cast<UINT>(20 + 24 * mode);
      const shown_t& e = expected[mode][k];
      const D3DCOLOR colour = kImageColours[e.image];
      EXPECT_EQ(e.mirrored ? kWhite : colour, pixel(cx - 8, cy - 8));
      EXPECT_EQ(e.mirrored ? colour : kWhite, pixel(cx + 8, cy - 8));
    }
  }
  // The sheet for review, when a folder is named.
  if (const char* folder = std::getenv("SOLMARCH_CONTACT_DIR")) {
    const std::vector<D3DCOLOR> pixels = d3d_test::ReadBackBuffer(device());
    host::image::picture_t sheet;
    sheet.width = 320;
    sheet.height = 120;
    sheet.bgra.resize(pixels.size() * 4);
    std::memcpy(sheet.bgra.data(), pixels.data(), sheet.bgra.size());
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(host::image::write_png(sheet, false, png, nullptr));
    const std::string path = std::string(folder) + "/sprite_directions.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
}

TEST_F(SpriteDirections, TheAlphaReferenceFollowsTheOpacityAndTheStatesComeBack) {
  write("red", {{"STAND", "p7"}});  // alpha 200
  write("green", {{"STAND", "p2"}});
  // Depth on with a strict test (a standing figure here lies at depth 1):
  // a pixel the first pass takes writes its depth, so a second figure at the
  // same depth cannot cover it; the second pass writes none.
  device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
  device()->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  const D3DRENDERSTATETYPE watched[] = {D3DRS_ALPHAREF, D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE,
                                        D3DRS_ALPHAFUNC, D3DRS_ZWRITEENABLE, D3DRS_FOGENABLE};
  device()->SetRenderState(D3DRS_ALPHAREF, 7);
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  std::vector<DWORD> before;
  for (auto s : watched) {
    DWORD v = 0;
    device()->GetRenderState(s, &v);
    before.push_back(v);
  }
  draw("red", 60, 60, 0);        // reference 128: alpha 200 passes the first pass
  draw("red", 200, 60, 0, 254);  // reference 247: only the second, depth-less pass
  for (std::size_t i = 0; i < std::size(watched); ++i) {
    DWORD v = 0;
    device()->GetRenderState(watched[i], &v);
    EXPECT_EQ(before[i], v) << "state " << watched[i];
  }
  draw("green", 60, 60, 0);
  draw("green", 200, 60, 0);
  const D3DCOLOR kept = pixel(52, 52);  // the red blended once over black
  EXPECT_NEAR(0xC8, static_cast<int>((kept >> 16) & 0xFF), 2) << std::hex << kept;
  EXPECT_EQ(0u, kept & 0xFFFFu) << std::hex << kept;
  EXPECT_EQ(0xFF00FF00u, pixel(192, 52)) << std::hex << pixel(192, 52);
}

TEST_F(SpriteDirections, AFigureBlendsOverWhatTheFieldLeftOpaque) {
  // The field's opaque groups leave the blend at one/zero.
  write("red", {{"STAND", "p7"}});  // alpha 200
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  draw("red", 60, 60, 0);
  const D3DCOLOR kept = pixel(52, 52);
  EXPECT_NEAR(0xC8, static_cast<int>((kept >> 16) & 0xFF), 2) << std::hex << kept;
  DWORD source = 0, destination = 0;
  device()->GetRenderState(D3DRS_SRCBLEND, &source);
  device()->GetRenderState(D3DRS_DESTBLEND, &destination);
  EXPECT_EQ(source, static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(destination, static_cast<DWORD>(D3DBLEND_ZERO));
}

}  // namespace
