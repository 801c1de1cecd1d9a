/*
 * Passes the frame's sprite stepping and drawing on to ISprite's static functions.
 */
#include "scenario/sprites.h"

#include "scenario/ISprite.h"

namespace Script {

void sprites_t::StepAll(double dt) { ISprite::StepAll(dt); }
void sprites_t::DrawAll() { ISprite::DrawAll(); }

}  // namespace Script
