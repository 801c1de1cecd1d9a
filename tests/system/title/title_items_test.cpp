// The title items: the grid layouts of an item record, the gallery and page
// filters, and the tracks that animate items.
#include "system/title/title_items.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/system/title/title_fixture.h"

namespace title_test {
namespace {

// Writes each item as (column,row) and its left result, undoing the geometry of GridRecord: first
// cell at 10,20 and steps of 120,60. A left edge of 130 gives column 1. The integer division drops
// an offset smaller than a step, so the cells alone do not prove exact positions.
std::string Cells(const std::vector<Title::TitleItem>& items) {
  std::string out;
  for (const Title::TitleItem& i : items) {
    out += '(';
    out += std::to_string((i.rect.left - 10) / 120);
    out += ',';
    out += std::to_string((i.rect.top - 20) / 60);
    out += ')';
    out += std::to_string(i.leftResult);
    out += ' ';
  }
  return out;
}

// Three columns by two rows hold six cells, but the largest number is 5, so the sixth is not made.
// Numbers count up from the record's leftResult of 1 in the order the cells are filled. The
// diagonal layout puts 2, 3 and 4 on one place and reaches (2,2), below the record's two rows.
TEST_F(TitleTest, LayoutsFillRowsColumnsOrTheDiagonalUpToTheLargestNumber) {
  struct {
    const char* name;
    std::int32_t layout;
    const char* cells;
  } const cases[] = {
      {"row by row", 1, "(0,0)1 (1,0)2 (2,0)3 (0,1)4 (1,1)5 "},
      {"column by column", 2, "(0,0)1 (0,1)2 (1,0)3 (1,1)4 (2,0)5 "},
      {"diagonal", 3, "(0,0)1 (1,1)2 (1,1)3 (1,1)4 (2,2)5 "},
      {"one place", 7, "(0,0)1 (0,0)2 (0,0)3 (0,0)4 (0,0)5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record has page filter 0 and gallery filter -1, so the page of -1 leaves out no cell.
    const std::vector<Title::TitleItem> items = Title::LayoutRecord(GridRecord(3, 2, 5, c.layout), -1);
    EXPECT_EQ(Cells(items), c.cells);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].rect.right - items[0].rect.left, 100);
  }
}

// A negative count gives no items at all. 100000 by 100000 is ten thousand million cells, more
// than 32 bits can count, and the result must stop at 4096.
TEST_F(TitleTest, HostileCountsMakeBoundedGrids) {
  EXPECT_TRUE(Title::LayoutRecord(GridRecord(-3, 2, 5, 1), -1).empty());
  EXPECT_TRUE(Title::LayoutRecord(GridRecord(3, 2, -1, 1), -1).empty());
  EXPECT_EQ(Title::LayoutRecord(GridRecord(100000, 100000, 2147483647, 1), -1).size(), 4096u);
}

// Filter 2 keeps entries whose flag is set (indices 0 and 3), filter 1 those whose flag is clear
// (index 2). The "*" at index 1 shows under neither, yet cells after it keep their own gallery
// index.
TEST_F(TitleTest, GalleryFiltersPickLockedOrUnlockedCellsAndAPlaceholderUsesItsIndex) {
  Title::Gallery().entries = {"ev01", "*", "ev03", "ev04"};
  Title::Gallery().flags = {1, 0, 0, 1};
  Title::TitleItemRecord record = GridRecord(4, 1, 4, 1);
  record.leftResult = 0;
  record.galleryFilter = 2;
  std::vector<Title::TitleItem> open = Title::LayoutRecord(record, 1);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].galleryIndex, 0);
  EXPECT_EQ(open[1].galleryIndex, 3);
  EXPECT_EQ(open[1].leftResult, 3) << "the placeholder took its result number too";
  record.galleryFilter = 1;
  std::vector<Title::TitleItem> locked = Title::LayoutRecord(record, 1);
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_EQ(locked[0].galleryIndex, 2);
  EXPECT_EQ(locked[0].leftResult, -1) << "a locked entry is not chosen with the left button";
  // On page 0 a gallery record makes nothing.
  EXPECT_TRUE(Title::LayoutRecord(record, 0).empty());
}

// A positive page filter names the one page the record shows on, a negative one the page it is
// absent from.
TEST_F(TitleTest, PageFiltersKeepOnePageOrEveryPageButOne) {
  Title::TitleItemRecord record = GridRecord(1, 1, 1, 1);
  record.pageFilter = 2;
  EXPECT_EQ(Title::LayoutRecord(record, 2).size(), 1u);
  EXPECT_TRUE(Title::LayoutRecord(record, 3).empty());
  record.pageFilter = -2;
  EXPECT_TRUE(Title::LayoutRecord(record, 2).empty());
  EXPECT_EQ(Title::LayoutRecord(record, 3).size(), 1u);
}

// A track that moves x pixels sideways along the straight line (easing 1). With states at 1 it
// acts on state 0 but not on state 2. Elapsed starts at zero.
Title::TitleTrack Move(float delay, float duration, float x) {
  Title::TitleTrack t{};
  t.id = 1;
  t.states = 1;
  t.delay = delay;
  t.duration = duration;
  t.kind = 1;
  t.easing = 1;
  t.a = x;
  return t;
}

// The elapsed time runs 0.25, 0.5, 0.625, 0.6875, 0.75. At 0.625 the track is 0.125 into its 0.25,
// so half of 100 is 50. At 0.75 it is over and the item drops back to 0 instead of staying at 100.
// The steps are exact binary fractions, so no rounding blurs the boundaries.
TEST_F(TitleTest, ATrackWaitsForItsDelayPlaysForItsDurationThenStops) {
  std::vector<Title::TitleTrack> tracks{Move(0.5f, 0.25f, 100)};
  struct {
    double step;
    float x;
  } const steps[] = {{0.25, 0}, {0.25, 0}, {0.125, 50}, {0.0625, 75}, {0.0625, 0}};
  for (const auto& s : steps) {
    Title::AdvanceTracks(tracks, s.step);
    EXPECT_FLOAT_EQ(Title::EvaluateTracks(tracks, 0).moveX, s.x) << tracks[0].elapsed;
  }
  // A duration of zero is what marks a track as played out.
  EXPECT_EQ(tracks[0].duration, 0.0f);
}

TEST_F(TitleTest, TwoMoveTracksPlayOneAfterTheOther) {
  std::vector<Title::TitleTrack> tracks{Move(0, 1, 100), Move(0, 2, -40)};
  Title::AdvanceTracks(tracks, 0.5);
  EXPECT_FLOAT_EQ(Title::EvaluateTracks(tracks, 0).moveX, 50) << "the first holds the kind";
  Title::AdvanceTracks(tracks, 1.0);
  // At 1.5 seconds the first track is over and the second is three quarters through its two
  // seconds: 0.75 times -40 is -30. Its time also ran while the first held the kind, so it takes
  // over partway, not from 0.
  EXPECT_FLOAT_EQ(Title::EvaluateTracks(tracks, 0).moveX, -30) << "both measure from the build";
  EXPECT_FLOAT_EQ(Title::EvaluateTracks(tracks, 2).moveX, 0) << "the pressed state has no track";
}

// Reversed, the straight line gives 1 - 0.5 * 0.5 = 0.75 turns. The root curve is expected to give
// one whole turn, which looks like no rotation, although its value at the middle is about 0.707.
TEST_F(TitleTest, ReversedRotationOfARootCurveTurnsByNothing) {
  Title::TitleTrack t = Move(0, 1, 0.5f);
  t.kind = 3;
  t.reverse = 1;
  t.elapsed = 0.5f;
  t.easing = 4;
  EXPECT_FLOAT_EQ(Title::EvaluateTracks({t}, 0).turns, 1.0f);
  t.easing = 1;
  EXPECT_FLOAT_EQ(Title::EvaluateTracks({t}, 0).turns, 0.75f);
}

// Only whole records count: the 100 bytes after the first make no second one, and 47 bytes are too
// few for one track. FieldText stops at the field's length when the text has no NUL within it.
TEST_F(TitleTest, RecordsAreReadWholeAndTheRestIgnored) {
  std::string bytes = Bytes(std::vector<Title::TitleItemRecord>{GridRecord(1, 1, 1, 1)});
  bytes += std::string(100, 'x');
  EXPECT_EQ(Title::ReadItemRecords(bytes).size(), 1u);
  EXPECT_EQ(Title::ReadTracks(std::string(47, '\0')).size(), 0u);
  EXPECT_EQ(Title::FieldText("abcdef", 3), "abc");
}

TEST_F(TitleTest, BuildFailsOnAMissingFileOrAnEmptyTrackFile) {
  Title::InitTitle();
  EXPECT_FALSE(Title::BuildTitleItems("none", ""));
  ASSERT_TRUE(test_support::put_data_file("items.dat", Bytes(std::vector<Title::TitleItemRecord>{GridRecord(2, 1, 2, 1)})));
  ASSERT_TRUE(test_support::put_data_file("empty.dat", ""));
  // A track file that exists but is empty fails the build, while one that does not exist only
  // means there are no tracks.
  EXPECT_FALSE(Title::BuildTitleItems("items", "empty"));
  EXPECT_TRUE(Title::BuildTitleItems("items", "absent"));
  EXPECT_EQ(Title::State()->items.size(), 2u);
}

TEST_F(TitleTest, ALitPictureLoadsAtItsFirstDrawAndAMissingOneStillFailsTheBuild) {
  d3d_test::ScopedNullDevice device;
  ASSERT_NE(device.app, nullptr);
  const auto picture = [&](const char* name, UINT width, UINT height) {
    std::vector<std::uint8_t> bytes;
    // A failed assertion here leaves only the lambda, not the test.
    ASSERT_TRUE(host::image::write_png(d3d_test::PictureFiles::Solid(width, height, 0xFF808080), true, bytes, nullptr));
    sound_test::WriteAll(roots.root(host::fs::folder_t::data) + "bmp/title/" + name + ".png",
                         std::string(bytes.begin(), bytes.end()));
  };
  picture("menu", 64, 32);
  picture("menu_on", 40, 20);
  Title::TitleItemRecord r = GridRecord(1, 1, 1, 1);
  std::strcpy(r.pictures[0], "menu");
  std::strcpy(r.pictures[1], "menu_on");
  // The lit sheet is 40 by 20, so 50,30 wraps to 10,10. By the 64 by 32 sheet of the normal state
  // it would stay 50,30, which shows whose size was used.
  r.source[1][0] = 50;
  r.source[1][1] = 30;
  MakeTitle({r});
  ASSERT_EQ(Title::State()->items.size(), 1u);
  // The reference points into the title's item list, so do not use it after the second
  // BuildTitleItems below.
  Title::TitleItem& item = Title::State()->items[0];
  EXPECT_TRUE(item.pictures[0]);
  EXPECT_FALSE(item.pictures[1]) << "not loaded before it is drawn";
  EXPECT_TRUE(item.HasPicture(1));
  // The lit sheet's cell wraps by that sheet's size, read from its file's head.
  EXPECT_EQ(item.sources[1].left, 10);
  EXPECT_EQ(item.sources[1].top, 10);
  Title::DrawTitleItem(item, 0, 1, 255);
  ASSERT_TRUE(item.pictures[1]);
  EXPECT_EQ(item.pictures[1]->imageWidth, 40u);

  std::strcpy(r.pictures[1], "absent");
  ASSERT_TRUE(test_support::put_data_file("items.dat", Bytes(std::vector<Title::TitleItemRecord>{r})));
  test_support::log_capture_t log;
  // The lit sheet's size is needed to wrap its cell during the build, so an absent file is found
  // here and not at the first draw.
  EXPECT_FALSE(Title::BuildTitleItems("items", ""));
  EXPECT_NE(log.text().find("Title: picture load error(title\\absent)"), std::string::npos) << log.text();
  Title::ClearTitleItems();
}

// The title's quads drawn for real on the GL back end (off-screen).
class TitleGlTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override { StartDevice(320, 120); }
  void TearDown() override {
    // The state holds the blank picture, a texture of this device, so it is let go before the base
    // class tears down.
    Title::Globals().state.reset();
    GlDeviceTest::TearDown();
  }
};

// Draws one item twice, 160 pixels apart, first with a title state to supply the blank picture and
// then without, and compares the two pixel by pixel. As the stages multiply picture and quad, they
// match only if the blank picture leaves the quad's colour and alpha as they are.
TEST_F(TitleGlTest, ShadowsAndGlowsDrawnWithTheBlankPictureLookAsUntexturedQuads) {
  IDirect3DDevice9* d = device();
  // The title's states: the picture's colour and alpha times the quad's.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  const D3DCOLOR background = 0xff8040c0;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
  Title::TitleItem item;
  // Both colours are the same, so sampling the texture cannot make the two drawings differ.
  item.pictures[0] = com_ptr<D3DTexture>::attach(d3d_test::TwoColourTexture(16, 16, 0xff20a060, 0xff20a060));
  item.sources[0] = item.sources[1] = RECT{0, 0, 16, 16};
  item.drawFlags = 3;  // a drop shadow, and a glow while lit
  // Lit (the glow) at half alpha, so the glow's alpha counts too.
  const auto draw_at = [&](LONG x) {
    item.rect = RECT{x, 30, x + 60, 70};
    Title::DrawTitleItem(item, 0, 1, 128);
  };
  Title::Globals().state = std::make_unique<Title::TitleState>();
  draw_at(20);
  ASSERT_TRUE(Title::State()->blank) << "the shadow and the glow took the blank picture";
  Title::Globals().state.reset();
  draw_at(180);  // without a title the same quads draw untextured
  const auto pixels = BackBufferPixels();
  // The item covers 20 to 80 across and 30 to 70 down, so both points lie three pixels outside it,
  // where the picture itself cannot reach.
  EXPECT_NE(pixels(83, 50), background) << "the shadow to the right darkens";
  EXPECT_NE(pixels(50, 73), background) << "the shadow below darkens";
  // The area compared takes in a margin around the item for the shadow and the glow. All differing
  // pixels are counted, but only the first is printed, since the count is zero just once.
  int differing = 0;
  for (UINT y = 20; y < 90; ++y)
    for (UINT x = 10; x < 100; ++x)
      if (pixels(x, y) != pixels(x + 160, y) && differing++ == 0)
        ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << pixels(x, y) << " against "
                      << pixels(x + 160, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace title_test
