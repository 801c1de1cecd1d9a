// The stage side of the scene's links (their records: state/LinkRecord.h):
// the layer a link names (its sprite layer or, failing one, its picture
// layer), the animation of one of its states, and the hover of a link's
// group, which plays each sprite's entering animation and then its hovered
// one (leaving, then normal, when the hover ends) and jitters a picture link.
#pragma once

#include <cstdint>
#include <string>

#include "scenario/layer/Layers.h"
#include "scenario/state/LinkRecord.h"

namespace Script {

// A link's animations play shown, once or looping.
inline constexpr DWORD kLinkPlayOnce = ISprite::kAutoDraw | ISprite::kPlaying;                   // 9
inline constexpr DWORD kLinkPlayLoop = ISprite::kAutoDraw | ISprite::kPlaying | ISprite::kLoop;  // 25

// The index names a link of the list.
bool ValidLink(std::int32_t index);
// The sprite layer of the link's name, else null.
CSprite* LinkSprite(const LinkRecord& link);
// The picture layer of the link's name, else null.
CLayer* LinkPicture(const LinkRecord& link);
// The link's animation of a state, or null when it has none.
const std::string* LinkAnimation(const LinkRecord& link, std::int32_t state);
// A picture link's jitter at rest.
void RestLinkPicture(const LinkRecord& link);

// The group of the link starts its hover animations (a picture jitters).
void HoverLinkGroup(std::int32_t index);
// The focused link's group leaves hover.
void UnhoverLinkGroup();
// The sprite stops the hover chain it plays, if any (the links are cleared).
void DropHoverChain(CSprite& sprite);

}  // namespace Script
