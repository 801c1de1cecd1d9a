/*
 * Starts and ends the hover of a group of links by changing the layers those links name. The
 * layers are looked up by name on each call, so no layer pointer is kept here between calls. A
 * sprite plays a one-shot animation whose end hook starts the looping one; a picture only gets a
 * stronger or weaker shake.
 */
#include "scenario/layer/LinkLayers.h"

#include "scenario/state/ScenarioState.h"

namespace Script {

namespace {

constexpr float kHoverShake = 3.0f;
constexpr float kRestShake = 0.5f;

// The end hook of an entering or leaving animation: starts the looping
// animation that follows it, once.
struct HoverChainHook {
  std::string next;
  int operator()(ISprite* sprite, double) const {
    // Copied out first: clearing endHook destroys the stored hook, and its next with it.
    const std::string name = next;
    sprite->endHook = nullptr;
    if (!name.empty()) sprite->SetAnimation(name, 0, kLinkPlayLoop);
    return 1;
  }
};

// Plays `first` once and then `then` looping, or `then` alone without a first.
void PlayChain(CSprite& sprite, const LinkRecord& link, std::int32_t first, std::int32_t then) {
  const std::string* loop = LinkAnimation(link, then);
  const std::string next = loop ? *loop : std::string();
  if (const std::string* once = LinkAnimation(link, first)) {
    sprite.SetAnimation(*once, 0, kLinkPlayOnce);
    sprite.endHook = HoverChainHook{next};
    return;
  }
  if (!next.empty()) sprite.SetAnimation(next, 0, kLinkPlayLoop);
}

void ShakePicture(const LinkRecord& link, float amplitude) {
  if (CLayer* picture = LinkPicture(link)) picture->shakeAmplitudeX = picture->shakeAmplitudeY = amplitude;
}

void SetGroupHover(std::int32_t index, bool hover) {
  // An index of -1, or one past the end such as 3 with three links, changes nothing.
  if (!ValidLink(index)) return;
  const std::int32_t group = LinkList()[static_cast<std::size_t>(index)].group;
  for (const LinkRecord& link : LinkList()) {
    if (link.group != group) continue;
    if (CSprite* sprite = LinkSprite(link)) {
      if (hover) PlayChain(*sprite, link, kLinkEntering, kLinkHovered);
      else PlayChain(*sprite, link, kLinkLeaving, kLinkNormal);
    } else {
      ShakePicture(link, hover ? kHoverShake : kRestShake);
    }
  }
}

}  // namespace

bool ValidLink(std::int32_t index) { return index >= 0 && static_cast<std::size_t>(index) < LinkList().size(); }

CSprite* LinkSprite(const LinkRecord& link) { return FindSpriteLayer(link.layerName.c_str()); }

CLayer* LinkPicture(const LinkRecord& link) { return FindPictureLayer(link.layerName.c_str()); }

// The pointer leads into the link's own map, so it lasts no longer than that entry.
const std::string* LinkAnimation(const LinkRecord& link, std::int32_t state) {
  auto it = link.animations.find(state);
  return it == link.animations.end() ? nullptr : &it->second;
}

void RestLinkPicture(const LinkRecord& link) { ShakePicture(link, kRestShake); }

void HoverLinkGroup(std::int32_t index) { SetGroupHover(index, true); }

// Reads hoveredLink, so call it before that index moves to another link.
void UnhoverLinkGroup() { SetGroupHover(GetScenarioState().hoveredLink, false); }

void DropHoverChain(CSprite& sprite) {
  // target gives null for a callable of another type, so other hooks stay in place.
  if (sprite.endHook.target<HoverChainHook>()) sprite.endHook = nullptr;
}

}  // namespace Script
