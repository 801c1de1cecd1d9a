/*
 * Supplies the fonts that message text is drawn with, all chosen by comparing descriptions. The
 * current window's font is built from the stored default description at the window's line height,
 * and a rebuild goes through the same path. Backlog rows look in a small cache first and then at
 * the window's font; a font made by GetFontForDesc can be handed to AddBacklogFont, which takes
 * over its reference. Both the lookup and the comparison depend on which window is current.
 */
#include "scenario/text/WindowFont.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/installed.h"
#include "scenario/text/WindowRecords.h"

namespace Script {

namespace {

struct CachedFont {
  com_ptr<TextFont> font;
  double lastUse = 0;
};

std::vector<CachedFont>& Cache() {
  static std::vector<CachedFont> cache;
  // The comma expression makes this static's initialiser register the clearing once, on the first
  // call.
  static const bool registered = (ostrel::on_restore([] { cache.clear(); }), true);
  (void)registered;
  return cache;
}

constexpr std::size_t kBacklogFontLimit = 6;

bool SameFace(const char (&a)[LF_FACESIZE], const char (&b)[LF_FACESIZE]) {
  return std::strncmp(a, b, LF_FACESIZE) == 0;
}

}  // namespace

MessageFontDesc& DefaultMessageFontDesc() {
  static MessageFontDesc desc{};
  return ostrel::restorable_table(desc, +[] { return MessageFontDesc{}; });
}

MessageFontDesc WindowDefaultDesc() {
  MessageFontDesc desc = DefaultMessageFontDesc();
  desc.logFont.lfHeight = Metrics().lineH;
  return desc;
}

void SetDefaultMessageFont(const MessageFontDesc& desc) {
  // Stored before the loop because WindowDefaultDesc reads it back.
  DefaultMessageFontDesc() = desc;
  // Windows that have not made their font yet take the new one whole.
  for (MessageWindow& w : MessageWindows())
    if (w.defaultFace && !w.textFont) w.fontDesc = WindowDefaultDesc();
}

bool FontDescEquals(const MessageFontDesc& a, const MessageFontDesc& b) {
  // An unordered comparison (a NaN) counts as unequal.
  if (!(a.verticalPosition == b.verticalPosition)) return false;
  if (a.quality != b.quality) return false;
  LONG height = a.logFont.lfHeight;
  // Only a zero height in `a` is replaced, so swapping the arguments can change the answer.
  if (height == 0) {
    const TextFont* font = CurrentWindow().textFont.get();
    if (font) height = font->Desc().logFont.lfHeight;
  }
  if (height != b.logFont.lfHeight) return false;
  if (a.logFont.lfWeight != b.logFont.lfWeight) return false;
  if (a.logFont.lfItalic != b.logFont.lfItalic || a.logFont.lfUnderline != b.logFont.lfUnderline ||
      a.logFont.lfStrikeOut != b.logFont.lfStrikeOut)
    return false;
  return SameFace(a.logFont.lfFaceName, b.logFont.lfFaceName);
}

void EnsureWindowFont() {
  MessageWindow& w = CurrentWindow();
  if (w.textFont) return;
  w.textFont = com_ptr<TextFont>::attach(MakeTextFont(WindowDefaultDesc()));
}

void ReloadWindowFont() {
  MessageWindow& w = CurrentWindow();
  if (w.textFont) {
    // Moved out first, since EnsureWindowFont returns at once while the window still holds a font.
    com_ptr<TextFont> old = std::move(w.textFont);
    EnsureWindowFont();
    if (!w.textFont) w.textFont = std::move(old);
  }
  if (w.defaultFace) w.fontDesc = w.textFont ? w.textFont->Desc() : DefaultMessageFontDesc();
  if (w.fontDesc.logFont.lfHeight == 0) w.fontDesc.logFont.lfHeight = Metrics().lineH;
}

TextFont* GetFontForDesc(const MessageFontDesc& desc) {
  const TextFont* window = CurrentWindow().textFont.get();
  if (!window || FontDescEquals(desc, window->Desc())) return nullptr;
  MessageFontDesc copy = desc;
  // FontDescEquals ignores the width, so a font made with width 0 is still found later by the
  // original description.
  copy.logFont.lfWidth = 0;
  return MakeTextFont(copy);
}

TextFont* FindBacklogFont(const MessageFontDesc& desc) {
  for (CachedFont& c : Cache()) {
    if (c.font && FontDescEquals(desc, c.font->Desc())) {
      // A hit renews the time, which keeps fonts in use from being the next dropped.
      c.lastUse = GetTime();
      return c.font.get();
    }
  }
  TextFont* window = CurrentWindow().textFont.get();
  return window && FontDescEquals(desc, window->Desc()) ? window : nullptr;
}

void AddBacklogFont(TextFont* font) {
  if (!font) return;
  // However many rows ask between two trims, the cache keeps to six fonts:
  // the one used longest ago makes room.
  std::vector<CachedFont>& cache = Cache();
  // At six fonts one is erased, leaving five, and the push below brings the count back to six.
  while (cache.size() >= kBacklogFontLimit) {
    const auto oldest = std::min_element(cache.begin(), cache.end(),
                                         [](const CachedFont& a, const CachedFont& b) { return a.lastUse < b.lastUse; });
    cache.erase(oldest);
  }
  cache.push_back({com_ptr<TextFont>::attach(font), GetTime()});
}

void ClearBacklogFonts() { Cache().clear(); }

void TrimBacklogFonts() {
  std::vector<CachedFont>& cache = Cache();
  // Stops at four: with six cached, the two with the earliest lastUse go.
  while (cache.size() >= 5) {
    const auto oldest = std::min_element(cache.begin(), cache.end(),
                                         [](const CachedFont& a, const CachedFont& b) { return a.lastUse < b.lastUse; });
    cache.erase(oldest);
  }
}

std::size_t BacklogFontCount() { return Cache().size(); }

}  // namespace Script
