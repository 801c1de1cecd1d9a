/*
 * Runs the player's choice among links from setup to answer. Links gather in one list;
 * StartLinkSelect opens the wait, LinkAt and LinkByArrow turn pointer or key input into a list
 * index, and ChooseLink turns an index into the "Code" variable, a recorded answer and the closing
 * animations. During a replay StartLinkSelect takes the next recorded answer instead and opens no
 * wait. The hovered link is kept as a list index, so a choice resets it to -1 as it empties the
 * list.
 */
#include "scenario/Links.h"

#include <cctype>
#include <limits>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "core/sound/sound.h"
#include "host/win/win.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/LinkLayers.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/Snapshot.h"
#include "ui/ui_hooks.h"

namespace Script {

namespace {

// The end hook of a chosen link's animation: the script driver goes on.
struct ChosenHook {
  // Runs once: it unhooks itself, then gives back the one pending count that ChooseLink added for
  // this sprite.
  int operator()(ISprite* sprite, double) const {
    sprite->endHook = nullptr;
    ScenarioState& s = GetScenarioState();
    --s.linkWaitPending;
    s.hoveredLink = -1;
    return 1;
  }
};

// Both names must end together: "Yes" equals "YES" but not "Yes2". The unsigned char casts matter
// because std::tolower is undefined for most negative values.
bool LinkNameIs(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

// Reads "Code" back, so callers must set the variable first. StartLinkSelect reads both values
// again in a replay.
void RecordAnswer(std::int32_t index) {
  if (!Replaying()) GetReplayRecord().choiceHistory.push_back({index, GetVar("Code")});
}

}  // namespace

void AddSpriteLink(const char* name, std::int32_t group, const char* const animations[5]) {
  CSprite* sprite = FindSpriteLayer(name ? name : "");
  if (!sprite) return;
  LinkRecord link{name, group, {}};
  // The first null or empty name ends the list: "a", "b", "", "d" stores states 0 and 1 only.
  for (std::int32_t state = 0; state < 5 && animations[state] && *animations[state]; ++state)
    link.animations[state] = animations[state];
  ScenarioState& s = GetScenarioState();
  s.linkWaitActive = 0;
  s.linkCancelable = 0;
  const std::string first = animations[0] ? animations[0] : "";
  LinkList().push_back(std::move(link));
  // State 0 starts whatever its name: a sprite file may name an animation
  // with the empty name, and a name the file lacks starts nothing.
  sprite->SetAnimation(first, 0, kLinkPlayLoop);
}

void StartLinkSelect(bool keep, const char* sprite, const char* label) {
  ScenarioState& s = GetScenarioState();
  RequestSnapshotAtPageEnd();
  ReplayRecord& replay = GetReplayRecord();
  if (replay.replayActive) {
    std::int32_t result = 0;
    if (replay.replayChoiceIndex < replay.choiceHistory.size()) {
      const ChoiceAnswer& a = replay.choiceHistory[replay.replayChoiceIndex];
      result = a.result;
      SetVar("Code", a.code);
    } else {
      print_log("Script Loading Error. startlink");
    }
    ++replay.replayChoiceIndex;
    if (!(keep && result < 0)) ClearLinks();
    s.linkWaitActive = 0;
    s.linkCancelable = 0;
    s.hoveredLink = -1;
    s.cancelLinkName.clear();
    return;
  }
  HideWindows(true);
  ShowPageEndMark(false);
  ++s.choiceSetNumber;
  if (sprite && *sprite && ui::CursorAutoMove() && g_MainWindow) {
    if (const CSprite* target = FindSpriteLayer(sprite)) {
      float x = target->x, y = target->y;
      // A sprite still on its way has its goal in the timeline; the first move command found there
      // gives the place where it will stand, so the cursor does not go to where it is now.
      for (const TimelineCommand& c : target->timeline)
        if (c.code == kTimelineMoveTo) {
          x = c.a.f, y = c.b.f;
          break;
        }
      POINT p{ostrel::saturate_to_int32(x), ostrel::saturate_to_int32(y)};
      if (ClientToScreen(g_MainWindow, &p)) SetCursorPos(p.x, p.y);
    }
  }
  s.linkWaitActive = 1;
  ++s.linkWaitPending;
  s.linkCancelable = keep ? 1 : 0;
  s.hoveredLink = -1;
  s.cancelLinkName = label ? label : "";
}

bool HasLink(const char* name) {
  if (!name || !*name) return !LinkList().empty();
  for (const LinkRecord& link : LinkList())
    if (LinkNameIs(link.layerName, name)) return true;
  return false;
}

void ClearLinks() {
  for (const LinkRecord& link : LinkList())
    if (CSprite* sprite = LinkSprite(link)) DropHoverChain(*sprite);
  LinkList().clear();
}

void ChooseLink(std::int32_t index) {
  ScenarioState& s = GetScenarioState();
  bool mapped = false;
  if (index < 0) {
    UnhoverLinkGroup();
    const std::vector<LinkRecord>& links = LinkList();
    // A cancel first looks for the link named by the cancel label; when found, it goes on below as
    // a normal choice of that link, with its group as "Code".
    for (std::size_t i = 0; i < links.size() && !s.cancelLinkName.empty(); ++i)
      if (LinkNameIs(links[i].layerName, s.cancelLinkName.c_str())) {
        index = static_cast<std::int32_t>(i);
        mapped = true;
        break;
      }
    if (!mapped) {
      ClearLinks();
      s.cancelLinkName.clear();
      s.linkWaitActive = 0;
      s.linkCancelable = 0;
      s.hoveredLink = -1;
      ostrel::sound::play_se("se002");
      SetVar("Code", index);
      RecordAnswer(index);
      return;
    }
  }
  if (!ValidLink(index)) return;
  std::vector<LinkRecord>& links = LinkList();
  for (const LinkRecord& link : links)
    if (CSprite* sprite = LinkSprite(link)) sprite->endHook = nullptr;
  const std::int32_t group = links[static_cast<std::size_t>(index)].group;
  // The whole group answers, not just the chosen link, and each sprite that starts its animation
  // is waited for on its own.
  for (const LinkRecord& link : links) {
    if (link.group != group) continue;
    CSprite* sprite = LinkSprite(link);
    if (!sprite) {
      RestLinkPicture(link);
      continue;
    }
    const std::string* chosen = LinkAnimation(link, kLinkChosen);
    // The hook and the pending count are set only when the animation really started; otherwise no
    // end would come to take the count back.
    if (chosen && sprite->SetAnimation(*chosen, 0, kLinkPlayOnce)) {
      ++s.linkWaitPending;
      sprite->endHook = ChosenHook{};
    }
  }
  SetVar("Code", group);
  ClearLinks();
  s.cancelLinkName.clear();
  s.linkWaitActive = 0;
  s.linkCancelable = 0;
  s.hoveredLink = -1;
  if (!mapped) --s.linkWaitPending;
  ostrel::sound::play_se("se001");
  RecordAnswer(index);
}

std::int32_t LinkAt(POINT cursor) {
  std::int32_t found = -1;
  double best = std::numeric_limits<double>::infinity();
  const std::vector<LinkRecord>& links = LinkList();
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (const CSprite* sprite = LinkSprite(links[i])) {
      // A sprite not drawn yet has the rectangle (0, 0, -1, -1): never hit.
      const RECT& r = sprite->bounds;
      if (cursor.x < r.left || cursor.x >= r.right || cursor.y < r.top || cursor.y >= r.bottom) continue;
      const double dx = cursor.x - static_cast<double>(sprite->x), dy = cursor.y - static_cast<double>(sprite->y);
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) best = d2, found = static_cast<std::int32_t>(i);
    } else if (const CLayer* picture = LinkPicture(links[i])) {
      // A picture of no size has no area to hit.
      const double w = picture->width, h = picture->height;
      if (!(w > 0) || !(h > 0)) continue;
      // x and y are the picture's centre: at 640 with a width of 200 it covers 540 up to but not
      // including 740. A hit replaces any earlier one, without changing best.
      const double left = picture->x - w / 2, top = picture->y - h / 2;
      if (cursor.x >= left && cursor.x < left + w && cursor.y >= top && cursor.y < top + h)
        found = static_cast<std::int32_t>(i);
    }
  }
  return found;
}

bool LinkPosition(std::int32_t index, POINT* at) {
  if (!ValidLink(index)) return false;
  const LinkRecord& link = LinkList()[static_cast<std::size_t>(index)];
  // A layer a script moved past every integer stands at their ends.
  using ostrel::saturate_to_int32;
  if (const CSprite* sprite = LinkSprite(link)) {
    *at = {saturate_to_int32(sprite->x), saturate_to_int32(sprite->y)};
    return true;
  }
  if (const CLayer* picture = LinkPicture(link)) {
    *at = {saturate_to_int32(picture->x), saturate_to_int32(picture->y)};
    return true;
  }
  return false;
}

std::int32_t LinkByArrow(WPARAM key, const POINT* origin) {
  double dirX = 0, dirY = 0;
  switch (key) {
    case VK_LEFT: dirX = -1; break;
    case VK_RIGHT: dirX = 1; break;
    case VK_UP: dirY = -1; break;
    case VK_DOWN: dirY = 1; break;
    default: return -1;
  }
  const std::int32_t focus = GetScenarioState().hoveredLink;
  const auto count = static_cast<std::int32_t>(LinkList().size());
  std::int32_t winner = -1, nearest = -1;
  double bestScore = std::numeric_limits<double>::infinity(), bestD2 = bestScore;
  for (std::int32_t i = 0; i < count; ++i) {
    POINT at{};
    if (i == focus || !LinkPosition(i, &at)) continue;
    // Without an origin there is no direction to judge, so the first link that still has a layer
    // is the candidate.
    if (!origin) {
      if (nearest < 0) nearest = i;
      continue;
    }
    const double dx = at.x - static_cast<double>(origin->x), dy = at.y - static_cast<double>(origin->y);
    const double d2 = dx * dx + dy * dy;
    if (d2 < bestD2) bestD2 = d2, nearest = i;
    const double along = dx * dirX + dy * dirY;
    // A value above 0 keeps only links on the arrow's side, and also means d2 is not 0 in the
    // division below.
    if (!(along > 0)) continue;
    const double c2 = along * along / d2;
    // c2 is the squared cosine of the angle off the arrow, so the score favours links straight
    // ahead over nearer ones at a slant: with the right arrow, (100, 0) gives 0.01 * 10000 = 100
    // and (50, 50) gives 0.51 * 5000 = 2550.
    const double score = (1.01 - c2) * d2;
    if (score < bestScore) bestScore = score, winner = i;
  }
  // The nearest link is used only when no link is focused; with a focus and nothing in the arrow's
  // direction the result is -1.
  if (winner < 0 && !ValidLink(focus)) winner = nearest;
  return winner;
}

void RefreshLinkMarkers() {
  const ScenarioState& s = GetScenarioState();
  const LinkRecord* focus = ValidLink(s.hoveredLink) ? &LinkList()[static_cast<std::size_t>(s.hoveredLink)] : nullptr;
  for (LayerEntry& e : Layers()) {
    if (!e.sprite || e.name.empty() || e.name[0] != '_') continue;
    CSprite& marker = *e.sprite;
    if (focus && LinkNameIs(focus->layerName, e.name.c_str() + 1)) {
      // Only the top byte, the alpha, changes; the colour itself is kept for when the marker shows
      // again.
      marker.color &= 0x00FFFFFF;
      continue;
    }
    marker.color |= 0xFF000000;
    // Cleared first, so that repeated calls restart the wait and fade instead of queueing another
    // pair.
    marker.timeline.clear();
    marker.timeline.emplace_back(kTimelineWait, 0, 0, 2.0);
    marker.timeline.emplace_back(kTimelineAlpha, 0, 0, 1.0);
  }
}

}  // namespace Script
