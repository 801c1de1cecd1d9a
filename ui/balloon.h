// The speech-bubble tooltip: a nine-part frame cut from one picture, an
// optional tail towards an anchor point, lines of text and an optional icon.
// Every balloon sits in one program-wide list in creation order; owners may
// draw theirs, and DrawAll draws the rest at the end of the frame.
#pragma once

#include <cstdint>
#include <list>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"

struct D3DTexture;
struct D3DFont;
struct CBalloon;

// (balloon, code, argument, user). Codes: 0 created (non-zero: creation
// fails), 1 about to draw (non-zero: nothing is drawn), 2 drawn (argument:
// the text origin as two ints), 3 being destroyed.
using CBalloonCallback = int (*)(CBalloon* balloon, int code, const void* arg, void* user);

struct CBalloon {
  static constexpr std::uint32_t kDrawn = 0x1;
  static constexpr std::uint32_t kOwnerDraws = 0x4;
  static constexpr std::uint32_t kTextOnly = 0x100;
  static constexpr std::uint32_t kUnclamped = 0x10000;
  static constexpr std::uint32_t kTailUp = 0x1000000;
  static constexpr std::uint32_t kTailDown = 0x2000000;
  static constexpr std::uint32_t kCentred = 0x4000000;

  com_ptr<D3DTexture> frame;
  com_ptr<D3DTexture> icon;
  com_ptr<D3DFont> font;
  double textTime;
  int ready;
  int noTail;
  int slashIsText;
  std::uint32_t flags;
  int anchorX, anchorY;
  int contentWidth, contentHeight;
  RECT rect;
  int lineHeight;
  char* title;
  char* text;
  std::uint32_t colour;
  CBalloonCallback callback;
  void* user;

  CBalloon();
  CBalloon(const CBalloon&) = delete;
  CBalloon& operator=(const CBalloon&) = delete;

  static CBalloon* Create(int x, int y, const char* text);
  static CBalloon* CreateFrame(int x, int y, int innerWidth, int innerHeight, CBalloonCallback callback, void* user,
                               std::uint32_t flags);
  int CreateText(int x, int y, const char* text);
  void Place();
  int Draw();
  static void DrawAll();
  // Clears the drawn-this-frame flag of every balloon.
  static void ResetAll();
  void Destroy();

  // The frame picture's cell size (a quarter of the picture each way).
  int CellWidth() const;
  int CellHeight() const;

  static const std::list<CBalloon*>& List();

 private:
  ~CBalloon() = default;
  bool LoadFrame();
  void DrawPart(const RECT& dest, const RECT* source, bool flip = false);
  void DrawText(int x, int y, const char* begin, const char* end, std::uint32_t colour);
};

namespace menu2 {
struct CBalloonDeleter {
  void operator()(CBalloon* balloon) const {
    if (balloon) balloon->Destroy();
  }
};
}  // namespace menu2
