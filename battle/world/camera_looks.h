// Camera looks that event scripts ask for: back to the standard view of the
// active player, or toward a point or all living bosses with optional
// angles, distance, field of view and a lasting look effect. Both only queue
// commands on the battle screen, which moves the camera over frames.
#pragma once

#include <cstdint>

namespace ostrel::battle {

class system_t;

// The standard view of the active player (time NaN: 1.5 standard steps).
// False without an active player; the commands queued so far stay queued.
bool look_player(system_t& world, float time);

// target 0 looks at a point (the player's position with x, y, z replacing
// what is given); another target looks at the centre of all living bosses,
// moved by x and z. Angles in radians; NaN leaves a value as it is. False
// when no living boss stands.
bool look_boss(system_t& world, std::int32_t target, float x, float y, float z, float yaw, float pitch,
               float distance, float view, float effect, float time);

}  // namespace ostrel::battle
