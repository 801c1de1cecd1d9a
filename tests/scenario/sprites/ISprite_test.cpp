// Sprite playback: frames over time, moves, letter events, the hooks, loops,
// the frame's pass, and shared data by path.
#include "scenario/sprites/ISprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/sprite_files.h"

namespace {

// A sprite playing one animation of a file made here (8 frames of 16 x 16,
// no textures made), attached without the file layer.
std::unique_ptr<ISprite> Playing(const std::string& magic, const std::string& text, DWORD flags = ISprite::kPlaying,
                                 double start = 0) {
  auto data = std::make_unique<SpriteData>();
  data->path = "sprite\\test.spr";
  const std::string bytes = test_support::simple_sprite(magic, 8, 16, 16, {{"a", text}}).bytes();
  if (!data->Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) return nullptr;
  auto sprite = std::make_unique<ISprite>();
  sprite->data = com_ptr<SpriteData>::attach(data.release());
  if (!sprite->SetAnimation("a", start, flags)) return nullptr;
  return sprite;
}

struct Seen {
  int frame;
  float x, y;
};

// The frame and position after each of `steps` steps of dt.
std::vector<Seen> RunSteps(ISprite& s, int steps, double dt) {
  std::vector<Seen> out;
  for (int i = 0; i < steps; ++i) {
    s.Step(dt);
    out.push_back({s.frame, s.x, s.y});
  }
  return out;
}

TEST(SpritePlayback, FramesAndMovesOverTime) {
  struct Case {
    const char* name;
    const char* text;
    DWORD flags;
    double dt;
    int steps;
    std::vector<int> frames;  // first the frame shown at the start
    std::vector<float> xs;
  };
  const DWORD play = ISprite::kPlaying;
  const Case cases[] = {
      {"50 ms frames moving right", "s50p1-4m8,0", play, 0.05, 3, {1, 2, 3, 4}, {2, 4, 6, 8}},
      {"mirrored it moves left", "s50p1-4m8,0", play | ISprite::kMirrorX, 0.05, 3, {1, 2, 3, 4}, {-2, -4, -6, -8}},
      {"the move step stays for the next list", "p1-4m8,0p5-8", play, 0.02, 7, {1, 2, 3, 4, 5, 6, 7, 8},
       {2, 4, 6, 8, 10, 12, 14, 16}},
      {"a zero move ends it", "p1-4m8,0p5-8m0,0", play, 0.02, 7, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 4, 6, 8, 8, 8, 8, 8}},
      {"whole pixels of a third", "p1-3m10,0", play, 0.02, 2, {1, 2, 3}, {3, 6, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Playing("SPA4", c.text, c.flags);
    ASSERT_TRUE(s);
    std::vector<int> frames = {s->frame};
    std::vector<float> xs = {s->x};
    // Half a millisecond past each boundary: the frame turns once the time
    // exceeds the frame's length.
    s->Step(0.0005);
    for (const Seen& seen : RunSteps(*s, c.steps, c.dt)) {
      frames.push_back(seen.frame);
      xs.push_back(seen.x);
    }
    EXPECT_EQ(c.frames, frames);
    EXPECT_EQ(c.xs, xs);
    EXPECT_TRUE(s->flags & ISprite::kPlaying);
  }
}

TEST(SpritePlayback, SpatialMovesShiftTheOffset) {
  auto s = Playing("SPX4", "p1-2m1,2,-4");
  ASSERT_TRUE(s);
  s->Step(0.0205);
  EXPECT_EQ(2, s->frame);
  EXPECT_FLOAT_EQ(1.0f, s->offsetX);
  EXPECT_FLOAT_EQ(2.0f, s->offsetY);
  EXPECT_FLOAT_EQ(-4.0f, s->offsetZ);
  EXPECT_EQ(0.0f, s->x);
}

TEST(SpritePlayback, AStepPastTheListFiresTheSkippedLettersAndEndsOnTheLastFrame) {
  auto s = Playing("SPA4", "p1a2b3cp4");
  ASSERT_TRUE(s);
  std::vector<int> letters;
  s->eventHook = [&letters](ISprite*, int letter) {
    letters.push_back(letter);
    return 1;
  };
  s->Step(0.07);  // past the first list's 60 ms
  EXPECT_EQ(std::vector<int>({0, 1, 2}), letters);
  EXPECT_EQ(4, s->frame);
}

TEST(SpritePlayback, TheEndHookAndLoops) {
  // Not looping: the end hook gets the time carried over, the last frame stays.
  auto s = Playing("SPA4", "p1-2");
  ASSERT_TRUE(s);
  std::vector<double> ends;
  int answer = 1;
  s->endHook = [&](ISprite*, double carried) {
    ends.push_back(carried);
    return answer;
  };
  EXPECT_TRUE(s->Step(0.05));
  ASSERT_EQ(1u, ends.size());
  EXPECT_NEAR(0.01, ends[0], 1e-9);
  EXPECT_EQ(2, s->frame);
  EXPECT_FALSE(s->flags & ISprite::kPlaying);
  EXPECT_TRUE(s->Step(0.05));  // stopped: nothing more
  EXPECT_EQ(1u, ends.size());

  // An end hook answering 0 makes the step report false.
  s = Playing("SPA4", "p1-2");
  answer = 0;
  s->endHook = [&](ISprite*, double) { return answer; };
  EXPECT_FALSE(s->Step(0.05));

  // Looping: back to the first frame with the time left over.
  s = Playing("SPA4", "p1-2", ISprite::kPlaying | ISprite::kLoop);
  s->Step(0.05);
  EXPECT_EQ(1, s->frame);
  EXPECT_TRUE(s->flags & ISprite::kPlaying);
  s->Step(0.011);
  EXPECT_EQ(2, s->frame);
}

TEST(SpritePlayback, LoopsWithoutTimeStopAndHugeStartTimesEnd) {
  for (const char* text : {"s0p1-3", "p1-3n", "s20", "pp"}) {
    SCOPED_TRACE(text);
    auto s = Playing("SPA4", text, ISprite::kPlaying | ISprite::kLoop);
    ASSERT_TRUE(s);
    s->Step(1.0);
    EXPECT_FALSE(s->flags & ISprite::kPlaying);
  }
  auto s = Playing("SPA4", "p1-3a", ISprite::kPlaying | ISprite::kLoop, 1e12);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->flags & ISprite::kPlaying);
  s->Step(1e15);
  EXPECT_TRUE(s->flags & ISprite::kPlaying);
}

TEST(SpritePlayback, AnEventHookAnsweringZeroEndsTheSprite) {
  auto owned = Playing("SPA4", "p1a2");
  ASSERT_TRUE(owned);
  ISprite* s = owned.release();
  s->eventHook = [](ISprite*, int) { return 0; };
  EXPECT_FALSE(s->Step(0.03));
  const auto& list = ISprite::List();
  EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), s));
}

TEST(SpritePlayback, TheFramePassStepsFreeSpritesAndSurvivesSpritesEndingEachOther) {
  auto a = Playing("SPA4", "p1a2");
  auto owned = Playing("SPA4", "p1-2");
  ISprite* b = Playing("SPA4", "p1-2").release();
  ASSERT_TRUE(a && owned && b);
  owned->owned = 1;
  // a's letter ends b before the pass reaches it.
  a->eventHook = [b](ISprite*, int) {
    delete b;
    return 1;
  };
  a->drawn = owned->drawn = true;
  ISprite::StepAll(0.03);
  EXPECT_EQ(2, a->frame);
  EXPECT_FALSE(a->drawn);
  EXPECT_EQ(1, owned->frame);
  EXPECT_TRUE(owned->drawn);

  // dt 0 only clears the drawn marks, the owned sprites' too.
  a->drawn = owned->drawn = true;
  ISprite::StepAll(0);
  EXPECT_FALSE(a->drawn);
  EXPECT_FALSE(owned->drawn);
  EXPECT_EQ(2, a->frame);
  EXPECT_EQ(1, owned->frame);
}

TEST(SpritePlayback, AnimationsAreFoundByNameAndTheirLength) {
  auto s = Playing("SPA4", "s30p1-4");
  ASSERT_TRUE(s);
  EXPECT_EQ(0, s->FindAnimation("A", -1));
  EXPECT_EQ(0, s->FindAnimation("ab", 1));
  EXPECT_EQ(-1, s->FindAnimation("ab", 2));
  const SpriteAnimation* record = s->FindAnimationRecord("a");
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(120, record->totalMs);
  EXPECT_FALSE(s->SetAnimation("missing", 0, ISprite::kPlaying));
  EXPECT_EQ("a", s->animation);

  ISprite empty;
  EXPECT_FALSE(empty.SetAnimation("a", 0, 0));
  EXPECT_FALSE(empty.PlayAnimation(record, 0, 0));
  RECT r;
  empty.GetBounds(&r);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(-1, r.right);
  EXPECT_EQ(-1, r.bottom);
}

TEST(SpritePlayback, SerialNumbersCountUp) {
  ISprite a, b;
  EXPECT_EQ(a.serial + 1, b.serial);
}

// Files through the data folder: shared by path, with textures.
class SpriteFileLoad : public d3d_test::DeviceTest {
 protected:
  void Write(const std::string& name, const test_support::sprite_file_t& f) {
    pictures_.Raw("sprite/" + name + ".spr", f.bytes());
  }
  d3d_test::PictureFiles pictures_;
};

TEST_F(SpriteFileLoad, OneFileIsSharedByEverySpriteOfIt) {
  pictures_.Png("sprite/cells.png", 64, 16);
  Write("hero", test_support::simple_sprite("SPA4", 2, 16, 16, {{"walk", "p1-2"}}));
  std::unique_ptr<ISprite> a(ISprite::Create("hero", 1));
  std::unique_ptr<ISprite> b(ISprite::Create("HERO", 1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->data.get(), b->data.get());
  EXPECT_EQ(2, a->data->refCount);
  ASSERT_EQ(1u, a->data->textures.size());
  EXPECT_NE(nullptr, a->data->textures[0].texture.get());
  EXPECT_EQ(1u, SpriteData::List().size());
  a.reset();
  EXPECT_EQ(1, b->data->refCount);
  b.reset();
  EXPECT_TRUE(SpriteData::List().empty());
}

TEST_F(SpriteFileLoad, AMissingFileOrTextureLeavesNoData) {
  EXPECT_EQ(nullptr, ISprite::Create("nothing", 1));
  Write("bare", test_support::simple_sprite("SPA4", 1, 16, 16, {{"a", "p1"}}));  // no cells.png
  EXPECT_EQ(nullptr, ISprite::Create("bare", 1));
  EXPECT_TRUE(SpriteData::List().empty());
}

// Sound cues, with a sound device on the headless mixer.
class SpriteSounds : public sound_test::SoundDevice {
 protected:
  void TearDown() override {
    ostrel::sound::clear_cache();
    SoundDevice::TearDown();
  }
};

TEST_F(SpriteSounds, CuesPlayInsideTheListButNotWhenSkippedAtItsEnd) {
  sound_test::WriteAll(Data() + "sound/se01.wav", sound_test::WavBytes(std::vector<std::int16_t>(4410, 1000)));
  auto s = Playing("SPA4", "p1,3a(se01)5");
  ASSERT_TRUE(s);
  const SpriteData& d = *s->data;
  ASSERT_EQ(1u, d.sounds.size());
  EXPECT_EQ(std::vector<std::uint16_t>({kSpriteList, 1, 3, kSpriteLetter, 0, kSpriteSound, 0, 5, kSpriteListEnd,
                                        kSpriteEnd}),
            std::vector<std::uint16_t>(d.block.begin() + d.animations[0].program, d.block.end()));
  const std::size_t before = g_DirectSound->m_buffers.size();
  s->Step(0.045);  // frames 3 and 5 pass inside the list: the cue plays
  EXPECT_EQ(5, s->frame);
  EXPECT_EQ(before + 1, g_DirectSound->m_buffers.size());

  s = Playing("SPA4", "p1,3a(se01)5p6");
  const std::size_t again = g_DirectSound->m_buffers.size();
  s->Step(0.07);  // the list's end is passed in one step: no sound
  EXPECT_EQ(6, s->frame);
  EXPECT_EQ(again, g_DirectSound->m_buffers.size());
}

}  // namespace
