// The slot rows of the save and load screens: what a slot shows (its
// number, the save's name, the thumbnail with its text, the date and time,
// the quick and newest marks), the newest saves, and how a row and the
// dragged slot are drawn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "host/text/text.h"
#include "scenario/save/SaveMenus.h"
#include "scenario/save/SlotFiles.h"
#include "system/menu/save_load_menu.h"
#include "system/menu/toplevel.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/text_style.h"

namespace ostrel::system {

namespace {

// Outline of the lines in any draw state other than 0 and 1; LookOf applies it even to the date
// line, which has no outline otherwise.
constexpr std::uint32_t kDisabledOutline = 0xFF303030u;
// The date line's text fills a buffer of 1024 bytes with its end mark.
constexpr std::size_t kDateTextBytes = 1023;

// Per line: text size, colour and outline (0: none).
struct line_style_t {
  float size;
  std::uint32_t colour;
  std::uint32_t outline;
};
constexpr std::uint32_t kLineOutline = 0xFF000000u;
// Indexed like slot_item_t::lines: number, title, thumbnail text, date, mark. The order must stay
// in step with that array and with line_fonts_, as all three are read with the same index.
constexpr line_style_t kLines[5] = {{15, 0xFFFFFFFFu, kLineOutline},
                                    {12, 0xFFC0FFC0u, kLineOutline},
                                    {12, 0xFFFFFFFFu, kLineOutline},
                                    {15, 0xFFFFFF80u, 0},
                                    {15, 0xFFFFFF80u, kLineOutline}};

// A slot's last-write time as the local time in the user's date format and
// time format, "%s %s".
std::string save_time_text(ULONGLONG file_time) {
  // File times count 100 ns ticks from 1601, time_t counts seconds from 1970. Ten million ticks
  // make a second, and 11644473600 seconds lie between the two starts: 116444736000000000 ticks
  // give 11644473600 seconds, hence 0.
  const long long seconds = static_cast<long long>(file_time / 10000000ull) - 11644473600ll;
  const std::time_t t = static_cast<std::time_t>(seconds);
  const std::tm* local = std::localtime(&t);
  // A time that cannot be converted leaves the date line empty, and DrawSlot skips empty lines.
  if (!local) return {};
  std::string text = host::text::user_date_text(*local) + " " + host::text::user_time_text(*local);
  if (text.size() > kDateTextBytes) text.resize(kDateTextBytes);
  return text;
}

}  // namespace

// Notes where each character ends, then drops one character per refusal. For a two-byte character
// followed by "A" the ends are 2 and 3: the first refusal cuts to 2 bytes, the second to none. The
// full text is tried first; an empty text is returned without asking `fits`.
std::string CutToFit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size();) {
    // At least one byte per turn keeps the loop moving, and the clamp below covers a two-byte
    // character whose second byte is missing at the end of the text.
    i += std::max<std::size_t>(1, host::text::char_length(text, i));
    ends.push_back(std::min(i, text.size()));
  }
  std::string out = text;
  while (!out.empty() && !fits(out)) {
    ends.pop_back();
    out.resize(ends.empty() ? 0 : ends.back());
  }
  return out;
}

// The length stops at 64, so a field filled to its last byte is not read past its end.
std::string SaveNameText(const char (&field)[64]) { return std::string(field, strnlen(field, sizeof field)); }

// ---- What a slot shows ----

void save_load_menu_t::MakeLineFonts() {
  const float S = layout_.scale;
  // Rounds to the nearest pixel: size 15 at scale 1.5 is 22.5 and becomes 23. BuildSlotItem
  // measures with these fonts, so they have to be made for the current scale before the items are
  // built.
  for (int i = 0; i < 5; ++i)
    line_fonts_[static_cast<std::size_t>(i)] = TopLevelTextStyle(static_cast<int>(std::floor(kLines[i].size * S + 0.5f)));
}

// Relies on the results of FindNewestSaves. Slot 0 comes first, and that search starts at slot 1,
// so the quick slot is not a candidate for the newest mark.
int save_load_menu_t::SlotKind(int slot) const {
  if (slot == 0) return 4;
  if (slot == newest_normal_ || slot == newest_auto_) return 5;
  return 1;
}

// Runs two searches over the slot records, one for the normal saves with the interrupt slot and
// one for slots 100 to 109. Only the first decides the returned page, which stays 0 when it finds
// nothing.
int save_load_menu_t::FindNewestSaves() {
  newest_normal_ = newest_auto_ = -1;
  int page = 0;
  Script::SaveSlotInfo record;
  ULONGLONG best = 0;
  auto consider = [&](int slot, int& newest) {
    // The first save found is taken whatever its time, even 0. After that only a strictly later
    // time wins, so of two equal times the lower slot stays.
    if (GetSlotInfo(slot, record) && (newest < 0 || record.lastWriteTime > best)) {
      best = record.lastWriteTime;
      newest = slot;
      return true;
    }
    return false;
  };
  // Ten slots to a page: slot 37 being the newest gives page 3.
  for (int slot = 1; slot < 100; ++slot)
    if (consider(slot, newest_normal_)) page = slot / 10;
  // `best` still holds the newest normal time here, so the interrupt save has to be later than all
  // of those to take the mark and the page.
  if (consider(Script::kInterruptSlot, newest_normal_)) page = 11;
  // The automatic saves compete only among themselves; without this reset an older one would lose
  // to a normal save.
  best = 0;
  for (int slot = 100; slot < 110; ++slot) consider(slot, newest_auto_);
  return page;
}

// Fills one item from the slot's record, with every position relative to the slot's top-left
// corner, so DrawSlot can place the same item in the grid or under the pointer. The kind needs
// FindNewestSaves to have run.
void save_load_menu_t::BuildSlotItem(int slot, slot_item_t& item) {
  const save_load_layout_t& l = layout_;
  const float S = l.scale, m = l.margin;
  Script::SaveSlotInfo record;
  // Starting from a fresh item drops the texts and thumbnail of an earlier save; `selectable` is
  // left false here.
  item = slot_item_t{};
  item.valid = GetSlotInfo(slot, record);
  item.slot = slot;
  item.kind = SlotKind(slot);
  if (!item.valid && slot > Script::kInterruptSlot) return;  // a blank cell
  if (item.valid) {
    std::string text;
    Script::LoadSlotThumbnail(slot, item.thumbnail, item.thumbnail_flag, text);
    item.lines[3].text = save_time_text(record.lastWriteTime);
    item.lines[1].text = SaveNameText(record.header.saveName);
    // The thumbnail's text ends before the thumbnail, cut on a character boundary.
    const float room = std::floor(l.slot_w - 12.0f * S - l.thumb_w - 2.0f * m + 0.5f);
    const std::shared_ptr<menu2::CTextStyle>& font = line_fonts_[2];
    item.lines[2].text = CutToFit(text, [&](const std::string& t) {
      // Without a font the width is estimated at 6 design units per byte.
      const float width = font ? static_cast<float>(menu2::MeasureTextWithFont(*font, t.c_str()).width)
                               : static_cast<float>(t.size()) * 6.0f * S;
      return width <= room;
    });
  } else {
    item.lines[1].text = host::text::utf8_to_cp932("データ無し");
  }
  if (item.kind == 4) item.icon = quick_icon_.get();
  if (item.kind == 5) item.icon = new_icon_.get();
  char number[16];
  // Slots count from 0 but are shown from 1: slot 0 reads "001" and slot 99 reads "100".
  std::snprintf(number, sizeof number, "%03d", slot + 1);
  item.lines[0].text = number;
  // The word stands in for the picture only when that picture could not be loaded; otherwise
  // DrawSlot would show both.
  if (!item.icon) item.lines[4].text = item.kind == 4 ? "Quick" : item.kind == 5 ? "New" : "";
  const float text_right = l.slot_w - l.thumb_w - 2.0f * m;
  item.lines[0].x = m;
  item.lines[0].y = 2.0f * m - 3.0f * S + 1.5f * S;
  item.lines[1].x = m + 30.0f * S;
  item.lines[1].y = 2.0f * m;
  item.lines[2].x = m + 12.0f * S;
  item.lines[2].y = (l.slot_h - 3.0f * m) / 2.0f + 2.75f * S;
  const float date_h = line_fonts_[3] ? static_cast<float>(line_fonts_[3]->LineHeight()) : 15.0f * S;
  const float date_w = line_fonts_[3] ? static_cast<float>(menu2::MeasureTextWithFont(*line_fonts_[3], item.lines[3].text.c_str()).width)
                                      : 0.0f;
  // Right-aligned against the thumbnail's margin, which is why the text has to be set and measured
  // first.
  item.lines[3].x = text_right - date_w;
  item.lines[3].y = l.slot_h - m + 7.0f * S - date_h;
  const float mark_h = line_fonts_[4] ? static_cast<float>(line_fonts_[4]->LineHeight()) : 15.0f * S;
  item.lines[4].x = 7.5f * S + m;
  // The last term is 0 at scale 1 and adds 2.5 pixels at scale 2.
  item.lines[4].y = l.slot_h - m - mark_h + 3.0f * S + (S - 1.0f) * 2.5f;
  if (!item.thumbnail) {
    // Loaded on first need and then shared by the items. If it cannot be read the item keeps a
    // null thumbnail, which DrawSlot leaves out.
    if (!empty_thumbnail_) empty_thumbnail_ = LoadPicture("thumbnail_empty");
    item.thumbnail = empty_thumbnail_;
  }
}

const slot_item_t* save_load_menu_t::item(int slot) const {
  const auto it = items_.find(slot);
  return it == items_.end() ? nullptr : &it->second;
}

// ---- Drawing a slot ----

slot_look_t save_load_menu_t::LookOf(const slot_item_t& it, int draw_state, bool ghost, std::uint32_t colour) const {
  slot_look_t look;
  // The first match wins: the ghost's fill hides a mark, and a mark hides the source or loading
  // fill.
  if (ghost)
    look.fill = 0xA0000000u;
  else if (it.slot == marked_)
    look.fill = 0xA0FF0000u;
  else if (it.slot == source_ || it.slot == loading_)
    look.fill = 0x64C0FF00u;
  look.thumbnail_alpha = ghost ? 0.5f : 1.0f;
  // A filled slot that cannot be chosen is dimmed at any time, an empty one only while a slot is
  // being dragged.
  const bool dimmed = !it.selectable && (it.valid || dragged_ >= 0);
  look.thumbnail_brightness = dimmed && !ghost ? 0.4f : 1.0f;
  const bool plain_state = draw_state == 0 || draw_state == 1;
  for (std::size_t i = 0; i < 5; ++i) {
    // White keeps each line's own colour in every state. Zero keeps it in states 0 and 1 and turns
    // it grey in the others. Any other value colours all five lines alike.
    if (colour == kSlotWhite || (colour == 0 && plain_state))
      look.text[i] = kLines[i].colour;
    else if (colour == 0)
      look.text[i] = kDisabledText;
    else
      look.text[i] = colour;
    look.outline[i] = plain_state ? kLines[i].outline : kDisabledOutline;
  }
  return look;
}

void save_load_menu_t::DrawSlot(float x, float y, const slot_item_t& it, int draw_state, bool ghost,
                                std::uint32_t colour) const {
  // The same test as in BuildSlotItem, which gave such a cell no texts and no thumbnail.
  if (!it.valid && it.slot > Script::kInterruptSlot) return;
  const slot_look_t look = LookOf(it, draw_state, ghost, colour);
  const save_load_layout_t& l = layout_;
  if (look.fill) {
    const float rect[4] = {x, y, x + l.slot_w, y + l.slot_h};
    D3DTexture::Draw(nullptr, rect, nullptr, look.fill, 0.0f);
  }
  if (it.thumbnail) {
    ostrel::graphic::filter_restorer_t filter(it.thumbnail_flag ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    const float left = x + l.slot_w - l.margin - l.thumb_w, top = y + l.margin;
    const float rect[4] = {left, top, left + l.thumb_w, top + l.thumb_h};
    // Both factors are rounded to bytes and packed as a tint: a dimmed slot (0.4 and 1.0) gives
    // 0xFF666666, the ghost (1.0 and 0.5) gives 0x80FFFFFF.
    const auto channel = static_cast<std::uint32_t>(255.0f * look.thumbnail_brightness + 0.5f);
    const auto alpha = static_cast<std::uint32_t>(255.0f * look.thumbnail_alpha + 0.5f);
    D3DTexture::Draw(it.thumbnail.get(), rect, nullptr, (alpha << 24) | (channel << 16) | (channel << 8) | channel, 0.0f);
  }
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string& text = it.lines[i].text;
    const std::shared_ptr<menu2::CTextStyle>& font = line_fonts_[i];
    if (text.empty() || !font) continue;
    const float tx = x + it.lines[i].x, ty = y + it.lines[i].y;
    const char* b = text.data();
    const char* e = b + text.size();
    if (const std::uint32_t outline = look.outline[i]) {
      // A soft outer ring first: four copies two pixels away at a third of the alpha, so 0xFF
      // becomes 0x55. Eight copies one pixel away at full strength follow, and the text goes on
      // top.
      font->colour = (((outline >> 24) / 3) << 24) | (outline & 0xFFFFFFu);
      for (const auto& [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}})
        menu2::DrawTextWithFont(*font, tx + static_cast<float>(dx), ty + static_cast<float>(dy), b, e);
      font->colour = outline;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}})
        menu2::DrawTextWithFont(*font, tx + static_cast<float>(dx), ty + static_cast<float>(dy), b, e);
    }
    // The colour lives in the style that all slots share, so it is set again before each pass.
    font->colour = look.text[i];
    menu2::DrawTextWithFont(*font, tx, ty, b, e);
  }
  if (it.icon) {
    const float S = l.scale;
    // Pictures are drawn at 0.8 of their scaled size and grow up and right from the lower left
    // margin: 40 pixels high at scale 1 takes 32.
    const float rect[4] = {x + l.margin, y + l.slot_h - l.margin - static_cast<float>(it.icon->imageHeight) * S * 0.8f,
                           x + l.margin + static_cast<float>(it.icon->imageWidth) * S * 0.8f, y + l.slot_h - l.margin};
    ostrel::graphic::filter_restorer_t filter(D3DTEXF_LINEAR);
    D3DTexture::Draw(it.icon, rect, nullptr, kSlotWhite, 0.0f);
  }
}

void save_load_menu_t::DrawGhost() const {
  if (dragged_ < 0) return;
  // Null when the dragged slot has no built item; nothing is drawn then.
  const slot_item_t* it = item(dragged_);
  if (!it) return;
  const POINT at = GhostPosition(pointer_);
  DrawSlot(static_cast<float>(at.x), static_cast<float>(at.y), *it, 0, true, 0);
}

}  // namespace ostrel::system
