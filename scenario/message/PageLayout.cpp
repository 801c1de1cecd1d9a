/*
 * Ties the shared line layout to the message page: each call asks for the column count afresh and
 * hands over the two page steps through which the layout reports text back to the page renderer.
 */
#include "scenario/message/PageLayout.h"

#include "scenario/backlog/Backlog.h"
#include "scenario/backlog/BacklogWindow.h"
#include "scenario/message/PageRender.h"
#include "scenario/state/ScenarioState.h"

namespace Script {

namespace {

// The column setting, or the backlog's columns while its window exists.
std::int32_t PageColumns() {
  return CBacklog::GetInstance().Window() ? kBacklogColumns : GetScenarioState().textColumns;
}

constexpr PageSteps kPageSteps{&QueueTimedChar, &FollowMark};

}  // namespace

std::int32_t CharsPerLine(const TextFont* font) { return ColumnsForFont(font, PageColumns()); }

bool LayoutPage(int x, int y, std::string_view text, std::size_t& consumed, std::string& lineBuffer,
                D3DCOLOR colour, D3DCOLOR* colourOut, bool newlineMode, const DrawLineFn& drawLine, TextFont* font,
                bool timed, bool hasFace, int lineNumber) {
  // The columns are read per line, so opening the backlog window changes the width from the next
  // line on.
  return LayoutLine(x, y, text, consumed, lineBuffer, colour, colourOut, newlineMode, drawLine, font, timed, hasFace,
                    lineNumber, PageColumns(), &kPageSteps);
}

}  // namespace Script
