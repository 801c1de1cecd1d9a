/*
 * Builds the title's items from record files and draws them with their animations. BuildTitleItems
 * reads the records, has LayoutRecord spread each into a grid of cells, and gives the resulting
 * items their pictures and their own copies of the matching tracks. AdvanceTracks moves the
 * tracks' time on, and EvaluateTracks turns them into the pose DrawTitleItem uses. DrawTitleItems
 * sets the device states once for the whole pass, so code that changes the blending in between has
 * to restore it. The item list, the hovered and chosen indices and the blank pixel live in the
 * shared title state.
 */
#include "system/title/title_items.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "core/has_3d_services.h"
#include "host/gpu/image/image.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "system/title/gallery.h"
#include "system/title/title_process.h"
#include "ui/balloon.h"
#include "ui/ui_hooks.h"
#include "ui/screen_metrics.h"

namespace Title {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Records may not ask for more items than this, whatever their counts say.
constexpr std::int64_t kMaxCells = 4096;

// Bytes left over after the last whole record are dropped: 25 bytes of 10-byte records give two.
// Copying the bytes frees the records from the alignment of the source, but T must be trivially
// copyable.
template <class T>
std::vector<T> WholeRecords(std::string_view bytes) {
  std::vector<T> out(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

// Filter 0 fits all pages, a positive filter one page, and a negative filter all pages but one: 3
// fits page 3 alone, -3 fits all except page 3.
bool PageFits(std::int32_t filter, std::int32_t page) {
  if (filter == 0) return true;
  if (filter > 0) return page == filter;
  // Widened before negating, since the lowest 32-bit value has no positive counterpart.
  return page != -static_cast<std::int64_t>(filter);
}

// 0 no state, 1 locked, 2 unlocked.
int EntryState(std::int32_t index) {
  const GalleryState& g = Gallery();
  if (index < 0 || static_cast<std::size_t>(index) >= g.entries.size()) return 0;
  const std::string& entry = g.entries[static_cast<std::size_t>(index)];
  if (!entry.empty() && entry[0] == '*') return 0;
  // An entry beyond the end of the flags counts as locked.
  const std::uint8_t flag = static_cast<std::size_t>(index) < g.flags.size() ? g.flags[static_cast<std::size_t>(index)] : 0;
  return flag ? 2 : 1;
}

std::int32_t Add(std::int32_t a, std::int64_t b) { return ostrel::saturate_to_int32(static_cast<double>(a + b)); }

LONG ScaleX(double v, double scale, LONG origin) { return ostrel::saturate_to_int32(v * scale) + origin; }

// The array is ordered red, green, blue, alpha. Adding 0.5 rounds to nearest, and the clamp
// catches factors outside 0 to 1: 0.625 becomes 159, 1.2 becomes 255.
D3DCOLOR Argb(const float (&m)[4]) {
  auto byte = [](float v) { return static_cast<D3DCOLOR>(std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255)); };
  return byte(m[3]) << 24 | byte(m[0]) << 16 | byte(m[1]) << 8 | byte(m[2]);
}

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// The size of a picture from the head of its file, without decoding it:
// false when the picture must be loaded at once instead, because it already
// is, or because the load would fail (no device, the file missing, empty or
// of no known kind) and the failure is told while the items are built.
bool SizeFromHeader(const char* path, LONG& width, LONG& height) {
  // Enough for any header the picture kinds put before their pixels.
  constexpr DWORD kHeadBytes = 64 << 10;
  if (!Device() || D3DTexture::Find(path, D3DTexture::kEmpty, D3DFMT_UNKNOWN) || IsKnownMissingFile(path) ||
      !FileExists(path, nullptr, nullptr))
    return false;
  DWORD size = 0;
  void* head = LoadFileA(path, &size, kHeadBytes);
  if (!head) return false;
  host::image::picture_info_t info;
  const bool known = size > 0 && host::image::read_info(head, size, info, nullptr);
  // Released before the result is tested, so both outcomes free the buffer.
  LocalFree(head);
  if (!known) return false;
  // At least 1, because BuildTitleItems divides by these sizes when it wraps the source
  // rectangles.
  width = static_cast<LONG>(std::max(1u, info.width));
  height = static_cast<LONG>(std::max(1u, info.height));
  return true;
}

// Loads a picture put off while the items were built; one that no longer
// loads is dropped.
void LoadPutOff(TitleItem& item, int state) {
  std::string& path = item.putOff[state];
  if (path.empty()) return;
  if (FAILED(D3DTexture::Get(path.c_str(), item.pictures[state].put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
    item.pictures[state].reset();
  // Cleared after success and failure alike, so a put-off picture is tried only once and not at
  // each draw.
  path.clear();
}

}  // namespace

std::vector<TitleItemRecord> ReadItemRecords(std::string_view bytes) { return WholeRecords<TitleItemRecord>(bytes); }
std::vector<TitleTrack> ReadTracks(std::string_view bytes) { return WholeRecords<TitleTrack>(bytes); }

// A field may fill its array without a terminating zero, so the length is bounded by the array
// size.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Of neighbouring tracks of one kind, the first that is unfinished and meant for the state sets
// the pose, and the rest of that run is skipped. File order therefore matters: a track still in
// its delay already holds back those behind it. If the kind returns after a different one was
// applied, the later track overwrites the earlier.
TrackPose EvaluateTracks(const std::vector<TitleTrack>& tracks, int state) {
  TrackPose pose;
  // States 0 and 1 share bit 1; the chosen state 2 has bit 2 to itself.
  const std::uint32_t mask = state == 2 ? 2u : 1u;
  std::int32_t appliedKind = 0;
  for (const TitleTrack& t : tracks) {
    if (t.kind != appliedKind) appliedKind = 0;
    if (appliedKind != 0) continue;
    if (t.duration == 0.0f || !(t.states & mask)) continue;
    // Progress stays 0 through the delay and then grows to 1: elapsed 1.5, delay 1 and duration 2
    // give 0.25.
    double p = std::clamp((static_cast<double>(t.elapsed) - t.delay) / t.duration, 0.0, 1.0);
    // The clamp lets a NaN from odd file values through, so it is caught here.
    if (!std::isfinite(p)) p = 0;
    // A reversed rotation negates its progress to turn the other way, while the other kinds play
    // from end to start.
    if (t.reverse) p = t.kind == 3 ? -p : 1.0 - p;
    // Only a reversed rotation gets here with negative progress. A root of it would be NaN, so
    // such curves yield 0.
    float e = (p < 0 && EaseTakesRoot(t.easing)) ? 0.0f : Ease(t.easing, p);
    if (!std::isfinite(e)) e = 0;
    switch (t.kind) {
      case 1: pose.moveX = t.a * e; pose.moveY = t.b * e; break;
      // Blends from 1, the natural size, towards the target: a target of 3 at e = 0.5 gives 2. The
      // colour factors below work the same way.
      case 2: pose.scaleX = (t.a - 1) * e + 1; pose.scaleY = (t.b - 1) * e + 1; break;
      // The extra whole turn leaves the angle as it looks: a = 0.25 at e = 1 gives 1.25 turns,
      // seen as a quarter turn.
      case 3: pose.turns = e * t.a + 1; break;
      case 4: {
        const float v[4] = {t.a, t.b, t.c, t.d};
        for (int i = 0; i < 4; ++i) pose.colour[i] = (v[i] - 1) * e + 1;
        break;
      }
      default: break;
    }
    appliedKind = t.kind;
  }
  return pose;
}

// Duration 0 marks a finished track, which EvaluateTracks then skips, letting a later track of the
// same kind take over. Each track counts its delay on its own elapsed time, not from the end of
// the track before it.
void AdvanceTracks(std::vector<TitleTrack>& tracks, double dt) {
  for (TitleTrack& t : tracks) {
    if (t.duration == 0.0f) continue;
    t.elapsed = static_cast<float>(t.elapsed + dt);
    if (t.elapsed >= t.delay + t.duration) t.duration = 0.0f;
  }
}

// Walks the grid cell by cell and makes an item for each one that passes the gallery filter. A
// wrong page, a negative count or a largest of 0 or less gives no items.
std::vector<TitleItem> LayoutRecord(const TitleItemRecord& r, std::int32_t page) {
  std::vector<TitleItem> out;
  if (!PageFits(r.pageFilter, page)) return out;
  if (r.columns < 0 || r.rows < 0 || r.largest <= 0) return out;
  // The product is taken in 64 bits. The limit counts cells visited, not items made, so filtered
  // cells use it up too.
  const std::int64_t limit = std::min<std::int64_t>({static_cast<std::int64_t>(r.columns) * r.rows, r.largest, kMaxCells});
  const ui::screen_metrics_t& screen = ui::ScreenMetrics();
  const double scale = screen.screen_scale;
  // Layout 1 runs along the rows, the others down the columns. This decides which cell receives
  // which result number and gallery entry.
  const std::int32_t outerCount = r.layout == 1 ? r.rows : r.columns;
  const std::int32_t innerCount = r.layout == 1 ? r.columns : r.rows;
  std::int32_t gallery = page == 0 ? -1 : r.leftResult;
  std::int32_t left = r.leftResult, right = r.rightResult;
  std::int64_t taken = 0;
  for (std::int32_t outer = 0; outer < outerCount && taken < limit; ++outer) {
    for (std::int32_t inner = 0; inner < innerCount && taken < limit; ++inner) {
      ++taken;
      bool make = true;
      std::int32_t index = -1;
      if (r.galleryFilter != -1) {
        const int wanted = r.galleryFilter & 0xFF;
        // Only the filter values 1 (locked) and 2 (unlocked) can match; with another value no item
        // is made, not even for cells without an entry.
        make = EntryState(gallery) == wanted && (wanted == 1 || wanted == 2);
        index = gallery;
        // On page 0 no cell has an entry: the index stays none.
        if (page != 0) gallery = Add(gallery, 1);
      }
      std::int32_t x = 0, y = 0;
      if (r.layout == 1) x = inner, y = outer;
      else if (r.layout == 2) x = outer, y = inner;
      else if (r.layout == 3) x = y = std::max(outer, inner);
      if (make) {
        TitleItem item;
        item.id = r.id;
        item.layer = std::clamp(r.layer, 0, 15);
        item.drawFlags = r.drawFlags;
        const double l = static_cast<double>(x) * r.stepX + r.firstX;
        const double t = static_cast<double>(y) * r.stepY + r.firstY;
        item.rect.left = ScaleX(l, scale, screen.screen_rect.left);
        item.rect.top = ScaleX(t, scale, screen.screen_rect.top);
        // A far corner past the int range stops at its edge.
        item.rect.right = ostrel::saturate_to_int32(static_cast<double>(item.rect.left) + r.width * scale);
        item.rect.bottom = ostrel::saturate_to_int32(static_cast<double>(item.rect.top) + r.height * scale);
        for (int s = 0; s < 3; ++s) {
          // Each cell shows its own tile of the picture, in unscaled picture pixels: column 2 with
          // width 100 and source 10 starts at 210.
          const std::int64_t sx = static_cast<std::int64_t>(x) * r.width + r.source[s][0];
          const std::int64_t sy = static_cast<std::int64_t>(y) * r.height + r.source[s][1];
          item.sources[s] = RECT{ostrel::saturate_to_int32(static_cast<double>(sx)),
                                 ostrel::saturate_to_int32(static_cast<double>(sy)),
                                 ostrel::saturate_to_int32(static_cast<double>(sx) + r.width),
                                 ostrel::saturate_to_int32(static_cast<double>(sy) + r.height)};
        }
        item.script = FieldText(r.script, sizeof r.script);
        item.label = FieldText(r.label, sizeof r.label);
        if (!item.script.empty() && item.script[0] == '*') item.script.clear();
        if (!item.label.empty() && item.label[0] == '*') item.label.clear();
        item.leftResult = left;
        item.rightResult = right;
        // Items shown for locked entries give -1 as their left result in place of their number.
        if (r.galleryFilter == 1 && left != -1) item.leftResult = -1;
        item.galleryIndex = index;
        out.push_back(std::move(item));
      }
      // The numbers advance for filtered cells as well, so they stay tied to the cell: starting at
      // 10 with the second of three cells filtered gives 10 and 12. A result of -1 is not counted
      // up.
      if (left != -1) left = Add(left, 1);
      if (right != -1) right = Add(right, 1);
    }
  }
  return out;
}

// Appends to the items already in the title state. A picture that fails to load ends the build
// with false, and the items added up to then stay in the list until ClearTitleItems.
bool BuildTitleItems(const char* itemFile, const char* trackFile) {
  TitleState* state = State();
  if (!state) return false;
  std::string itemBytes, trackBytes;
  if (!LoadDataFile(itemFile, itemBytes) || itemBytes.empty()) return false;
  std::vector<TitleTrack> tracks;
  if (trackFile && *trackFile) {
    const char* path = DataPathA(g_PathTableA, kDataPathDataRow, trackFile);
    // A missing track file just means no animation, but one that exists and is empty or unreadable
    // fails the build.
    if (path && FileExists(path, nullptr, nullptr)) {
      if (!LoadDataFile(trackFile, trackBytes) || trackBytes.empty()) return false;
      tracks = ReadTracks(trackBytes);
    }
  }
  TitleGlobals& g = Globals();
  // With a mode outside the page table the page stays -1, which fits records with filter 0 or a
  // negative filter.
  std::int32_t page = -1;
  if (g.mode >= 0 && static_cast<std::size_t>(g.mode) < g.page.size()) page = g.page[static_cast<std::size_t>(g.mode)];
  for (const TitleItemRecord& record : ReadItemRecords(itemBytes)) {
    for (TitleItem& item : LayoutRecord(record, page)) {
      for (int s = 0; s < 3; ++s) {
        const std::string name = FieldText(record.pictures[s], sizeof record.pictures[s]);
        if (name.empty() || name[0] == '*') continue;
        const std::string file = "title\\" + name;
        const char* path = DataPathA(g_PathTableA, 18, file.c_str());
        LONG w = 1, h = 1;
        // The lit and pressed pictures wait for their first draw: the title
        // opens with none of its items hovered or chosen.
        if (path && s > 0 && SizeFromHeader(path, w, h)) {
          item.putOff[s] = path;
        } else {
          if (!path || FAILED(D3DTexture::Get(path, item.pictures[s].put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) ||
              !item.pictures[s]) {
            print_log("Title: picture load error(%s)", file.c_str());
            return false;
          }
          w = static_cast<LONG>(std::max(1u, item.pictures[s]->imageWidth));
          h = static_cast<LONG>(std::max(1u, item.pictures[s]->imageHeight));
        }
        RECT& src = item.sources[s];
        const LONG width = src.right - src.left, height = src.bottom - src.top;
        // Wraps the origin into the picture. The remainder keeps the sign of its left side, hence
        // the second step: for a width of 256, -10 becomes 246 and 300 becomes 44. The rectangle
        // keeps its size, so its far edges may pass the picture's.
        src.left = ((src.left % w) + w) % w;
        src.top = ((src.top % h) + h) % h;
        src.right = src.left + width;
        src.bottom = src.top + height;
      }
      // The tracks are copied, so each item's animation keeps its own time.
      for (const TitleTrack& t : tracks)
        if (t.id == record.id) item.tracks.push_back(t);
      state->items.push_back(std::move(item));
    }
  }
  return true;
}

// Scales the rectangle about its centre and leaves the rotation to the texture draw. Without a
// source rectangle a null pointer is passed on.
void DrawTitleQuad(D3DTexture* picture, const RECT& dest, const RECT* source, D3DCOLOR colour, float scaleX,
                   float scaleY, float angle) {
  const float cx = (dest.left + dest.right) / 2.0f, cy = (dest.top + dest.bottom) / 2.0f;
  const float hw = (dest.right - dest.left) / 2.0f * scaleX, hh = (dest.bottom - dest.top) / 2.0f * scaleY;
  // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
  // with pixels. A span of 0 to 100 at scale 0.5 becomes 24.5 to 74.5.
  const float d[4] = {cx - hw - 0.5f, cy - hh - 0.5f, cx + hw - 0.5f, cy + hh - 0.5f};
  float s[4];
  const float* src = nullptr;
  if (source) {
    s[0] = static_cast<float>(source->left);
    s[1] = static_cast<float>(source->top);
    s[2] = static_cast<float>(source->right);
    s[3] = static_cast<float>(source->bottom);
    src = s;
  }
  const HRESULT hr = D3DTexture::Draw(picture, d, src, colour, angle);
  if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", "title item");
}

namespace {

// The picture the untextured quads (an item's drop shadow and its glow) are
// drawn with: one white pixel, which the title's stage states multiply by
// the quad's colour just as a draw without a picture takes the colour alone.
// Every quad of the title then draws with the one program the pictures use,
// and the driver compiles one program for the title's first frame, not two.
// Null (an untextured draw) when there is no title or the pixel cannot be
// made.
D3DTexture* BlankPicture() {
  TitleState* title = State();
  if (!title || !Device()) return nullptr;
  if (!title->blank) {
    com_ptr<D3DTexture> made;
    if (FAILED(D3DTexture::CreateNew(made.put(), 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) || !made ||
        !made->Texture2D())
      return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(made->Texture2D()->LockRect(0, &locked, nullptr, 0))) return nullptr;
    *static_cast<DWORD*>(locked.pBits) = 0xFFFFFFFFu;
    made->Texture2D()->UnlockRect(0);
    // Stored only once the pixel has been written, so after a failure the next call tries again.
    title->blank = std::move(made);
  }
  return title->blank.get();
}

}  // namespace

// Draws one item in a state: shadow, picture, glow and perhaps the hover balloon. If the state has
// no picture, the lower states are tried in turn, loading put-off pictures on the way, and nothing
// is drawn when state 0 has none either.
void DrawTitleItem(TitleItem& item, double hoverTime, int state, int alpha) {
  int pictureState = state;
  LoadPutOff(item, pictureState);
  while (pictureState > 0 && !item.HasPicture(pictureState)) LoadPutOff(item, --pictureState);
  if (!item.HasPicture(pictureState)) return;
  IDirect3DDevice9* d = Device();
  const TrackPose pose = EvaluateTracks(item.tracks, state);
  const double scale = ui::ScreenMetrics().screen_scale;
  RECT dest = item.rect;
  // Track movement is in unscaled layout units, so it is scaled like the item's rectangle.
  const LONG dx = ostrel::saturate_to_int32(pose.moveX * scale), dy = ostrel::saturate_to_int32(pose.moveY * scale);
  dest.left += dx;
  dest.right += dx;
  dest.top += dy;
  dest.bottom += dy;
  const float angle = kTwoPi * pose.turns;
  float m[4] = {pose.colour[0], pose.colour[1], pose.colour[2], pose.colour[3] * (alpha / 255.0f)};
  if (item.drawFlags & 1) {
    const LONG s = static_cast<LONG>(std::trunc(scale * 6));
    if (s != 0 && d) {
      // ZERO with SRCCOLOR multiplies what is already on the screen by the quad's colour, so the
      // strips darken the background to 0.625 when the pose leaves the colour at 1.
      d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
      const float shade[4] = {0.625f * m[0], 0.625f * m[1], 0.625f * m[2], m[3]};
      // Two strips form the shadow. For an item of 100 by 50 at 0,0 and s = 6 they cover 100..106
      // by 6..50 and 6..106 by 50..56, so the corner is darkened only once.
      DrawTitleQuad(BlankPicture(), RECT{dest.right, dest.top + s, dest.right + s, dest.bottom}, nullptr,
                    Argb(shade), pose.scaleX, pose.scaleY, angle);
      DrawTitleQuad(BlankPicture(), RECT{dest.left + s, dest.bottom, dest.right + s, dest.bottom + s}, nullptr,
                    Argb(shade), pose.scaleX, pose.scaleY, angle);
      // Restores the blending that the picture below and the following items rely on.
      d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
  }
  float c[4] = {m[0], m[1], m[2], m[3]};
  // Items with this flag are drawn at half brightness while at rest; their opacity is unchanged.
  if ((item.drawFlags & 4) && state == 0)
    for (int i = 0; i < 3; ++i) c[i] *= 0.5f;
  // The source rectangle belongs to the requested state even when the picture is a lower state's,
  // so one picture can hold several looks side by side.
  DrawTitleQuad(item.pictures[pictureState].get(), dest, &item.sources[state], Argb(c), pose.scaleX, pose.scaleY,
                angle);
  if ((item.drawFlags & 2) && state != 0 && d) {
    // The source factor is still SRCALPHA, so this adds blue light over the item, and its strength
    // follows the item's alpha.
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const float glow[4] = {0, 0, 0.625f * pose.colour[2], m[3]};
    DrawTitleQuad(BlankPicture(), dest, nullptr, Argb(glow), pose.scaleX, pose.scaleY, angle);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  TitleGlobals& g = Globals();
  // An existing balloon blocks another, so it is created once and not on each frame of the hover.
  if (state == 1 && item.galleryIndex >= 0 && !g.balloon) {
    const double wait = static_cast<double>(ui::BalloonTime());
    const char* text = BalloonText(item.galleryIndex);
    if (hoverTime * 1000.0 >= wait && text[0] != '*')
      g.balloon = CBalloon::Create((dest.left + dest.right) / 2, dest.top, text);
  }
}

void DrawTitleItems() {
  TitleState* state = State();
  IDirect3DDevice9* d = Device();
  if (!state || !d) return;
  const double scale = ui::ScreenMetrics().screen_scale;
  const RECT area = ui::ScreenMetrics().screen_rect;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  d->SetTransform(D3DTS_WORLD, &identity);
  // At scale 1 texels map straight to pixels and need no filtering; at other scales linear
  // filtering smooths the result.
  const DWORD filter = scale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // Texture times vertex colour, for colour and alpha alike. This is what lets the white pixel
  // stand in for an untextured quad.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Without depth testing the order of drawing alone decides what covers what.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHAREF, 0);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Clear reaches only as far as the current viewport, so the borders are blackened before the
  // viewport is narrowed to the picture area.
  if (area.left > 0 || area.top > 0) d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  const D3DVIEWPORT9 viewport{static_cast<DWORD>(std::max<LONG>(0, area.left)),
                              static_cast<DWORD>(std::max<LONG>(0, area.top)),
                              static_cast<DWORD>(std::max<LONG>(0, area.right - area.left)),
                              static_cast<DWORD>(std::max<LONG>(0, area.bottom - area.top)), 0.0f, 1.0f};
  d->SetViewport(&viewport);
  const std::int32_t hovered = state->hovered, chosen = state->chosen;
  auto valid = [&](std::int32_t i) { return i >= 0 && static_cast<std::size_t>(i) < state->items.size(); };
  // The range matches the clamp in LayoutRecord, so an item laid out there always falls in one of
  // these layers.
  for (int layer = 0; layer < 16; ++layer) {
    if (layer == 8) {
      // The effect layer is added as light over layers 0 to 7, and the items from layer 8 up cover
      // it.
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      ostrel::core::has_3d_services().DrawEffectLayer(5);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    for (std::size_t i = 0; i < state->items.size(); ++i) {
      TitleItem& item = state->items[i];
      if (item.layer != layer) continue;
      const auto index = static_cast<std::int32_t>(i);
      // Skipped here because the hovered and chosen items are drawn after all layers, on top of
      // the rest. One without a picture for that state is drawn as if at rest.
      if (index == hovered && item.HasPicture(1)) continue;
      if (index == chosen && item.HasPicture(2)) continue;
      DrawTitleItem(item, state->hoverTime, 0, 255);
    }
  }
  if (valid(hovered) && state->items[static_cast<std::size_t>(hovered)].HasPicture(1) &&
      !(hovered == chosen && state->items[static_cast<std::size_t>(hovered)].HasPicture(2))) {
    // The lit picture pulses with the hover time: full at 0, gone at about 0.52 and full again at
    // about 1.05.
    const int alpha = static_cast<int>(std::trunc(std::fabs(std::cos(state->hoverTime * 3)) * 255));
    DrawTitleItem(state->items[static_cast<std::size_t>(hovered)], state->hoverTime, 1, alpha);
  }
  if (valid(chosen) && state->items[static_cast<std::size_t>(chosen)].HasPicture(2))
    DrawTitleItem(state->items[static_cast<std::size_t>(chosen)], state->hoverTime, 2, 255);
}

void ClearTitleItems() {
  // The hovered and chosen indices are left as they are; DrawTitleItems checks both against the
  // item count before using them.
  if (TitleState* state = State()) state->items.clear();
}

}  // namespace Title
