// A window's page is rendered once into a texture, line by line as the text
// arrives: the upper half takes every line in light grey (the letter
// shapes), the lower half the same line in its colour. Three planes show it
// every frame: a drop shadow and a mask that darken the picture under the
// letters, and the coloured letters added on top. At a text speed below the
// fastest, characters are queued as timed items that the "Script" process
// draws when their time comes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"
#include "scenario/text/TextLayout.h"

namespace Script {

class TextFont;

inline constexpr int kPageLineLimit = 10;
// The page's line heights (the font's cell height + pitch - lineH), one per line.
std::array<std::int32_t, kPageLineLimit>& LineHeights();
// Where the page-end mark stands: three quarters of a character after the
// last character laid out, in page pixels.
POINT& MarkPos();

// The page's top on screen (the higher of the name and text points) and the
// height of one half of the page texture.
std::int32_t PageTop(int window);
std::int32_t PageHalf(int window);

// Makes sure the current window has its page texture and planes and makes
// the texture the render target; false without a frame or a texture. What
// is drawn into the page writes its pixels, also in a run whose frames draw
// none.
bool PreparePageTexture();
// Sets the back buffer as the render target again (and the run's frames draw
// their pixels, or none, again).
void ResetRenderTarget();
// Draws the speaker's name (nameMode) or the next output line of `text` from
// byte `position` on into the page, and moves `position` past what it laid
// out. `colourIO` carries a colour tag to the next piece; `firstOfPage` (in
// and out) starts a fresh page when the page has no lines yet.
bool BreakLine(std::string_view text, std::size_t& position, D3DCOLOR& colourIO, bool& firstOfPage, bool nameMode,
               TextFont* font, bool firstPiece);
// The line-drawing function of the page: the shape pass into the upper
// half, the colour pass into the lower one.
void DrawLineToPage(int x, int y, TextFont* font, D3DCOLOR colour, D3DCOLOR* colourIO, const std::string& text);
// A timed item due at the reveal cursor (which then grows by one
// character's time when `addTime`); the mark follows it.
void QueueTimedChar(const DrawLineFn& drawLine, int x, int y, TextFont* font, D3DCOLOR colour,
                    const std::string& text, bool addTime);
void FollowMark(int x, int y, const TextFont* font, std::string_view text);
// Drops every timed item; the reveal cursor and the text clock go to 0.
void ClearTimedText();

}  // namespace Script
