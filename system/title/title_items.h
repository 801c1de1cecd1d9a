// The title screen's pictures: items built from an item file of 252-byte
// records (each lays out a grid of items cut from up to three sheets:
// normal, hovered, pressed) and an optional track file of 48-byte tracks
// that move, scale, turn and tint them with the easing curves. Records may be
// limited to one title page and to locked or unlocked gallery entries, so one
// file describes a whole gallery.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"
#include "platform/d3d/d3d_texture.h"


namespace Title {

#pragma pack(push, 1)
struct TitleItemRecord {
  std::int32_t id;
  char pictures[3][32];  // normal, hovered, pressed ("*" first: none)
  std::int32_t layer;
  std::int32_t drawFlags;  // bit 0 drop shadow, bit 1 highlight, bit 2 half brightness
  std::int32_t columns;
  std::int32_t rows;
  std::int32_t largest;
  std::int32_t layout;  // 1 row by row, 2 column by column, 3 diagonal
  std::int32_t width, height;
  std::int32_t stepX, stepY;
  std::int32_t firstX, firstY;
  std::int32_t source[3][2];
  char script[32];
  char label[32];
  std::int32_t leftResult;
  std::int32_t rightResult;
  std::int32_t galleryFilter;
  std::int32_t pageFilter;
};
static_assert(sizeof(TitleItemRecord) == 252, "an item record is 252 bytes");

struct TitleTrack {
  std::int32_t id;
  std::uint32_t states;  // bit 0 normal and hovered, bit 1 pressed
  float delay;
  float duration;  // 0: finished
  float elapsed;
  std::int32_t kind;  // 1 move, 2 scale, 3 rotation, 4 colour, 5 none
  std::int32_t easing;
  std::int32_t reverse;
  float a, b, c, d;
};
static_assert(sizeof(TitleTrack) == 48, "a track is 48 bytes");
#pragma pack(pop)

// Whole records of a file's bytes (a remainder is ignored).
std::vector<TitleItemRecord> ReadItemRecords(std::string_view bytes);
std::vector<TitleTrack> ReadTracks(std::string_view bytes);
// A NUL-ended text field of a record, bounded by the field.
std::string FieldText(const char* field, std::size_t size);

struct TitleItem {
  std::int32_t id = 0;
  com_ptr<D3DTexture> pictures[3];
  // A lit or pressed picture's path while it waits for its first draw.
  std::string putOff[3];
  std::int32_t layer = 0;
  std::int32_t drawFlags = 0;
  RECT rect{};                // screen pixels
  RECT sources[3]{};          // in each sheet
  std::string script;
  std::string label;
  std::int32_t leftResult = -1;
  std::int32_t rightResult = -1;
  std::int32_t galleryIndex = -1;
  std::vector<TitleTrack> tracks;
  bool HasPicture(int state) const { return pictures[state].get() != nullptr || !putOff[state].empty(); }
};

// What the tracks make of an item in a state this draw.
struct TrackPose {
  float moveX = 0, moveY = 0;
  float scaleX = 1, scaleY = 1;
  float turns = 0;
  float colour[4] = {1, 1, 1, 1};  // red, green, blue, alpha
};
TrackPose EvaluateTracks(const std::vector<TitleTrack>& tracks, int state);
// Adds the step to every running track; a track that reaches its end stops.
void AdvanceTracks(std::vector<TitleTrack>& tracks, double dt);

// The cells of one record as items, without pictures: their rectangles,
// results and gallery indices for the page (a record whose page filter does
// not fit makes none). Exposed so that the layouts can be checked alone.
std::vector<TitleItem> LayoutRecord(const TitleItemRecord& record, std::int32_t page);

// Appends the items of an item file (and its track file when named and
// present) to the title state; false on a missing or empty file or a
// picture that does not load.
bool BuildTitleItems(const char* itemFile, const char* trackFile);
void DrawTitleItems();
void DrawTitleItem(TitleItem& item, double hoverTime, int state, int alpha);
void DrawTitleQuad(D3DTexture* picture, const RECT& dest, const RECT* source, D3DCOLOR colour, float scaleX,
                   float scaleY, float angle);
void ClearTitleItems();

}  // namespace Title
