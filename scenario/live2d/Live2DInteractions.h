// The Live2D layers' reactions to the player and to the voices: the eyes
// follow the cursor, a click on a hit area makes the character speak and
// move, an idle character speaks and moves by itself, and a playing voice
// moves the lips of its character's model.
#pragma once

#include <string>
#include <vector>

namespace Script {

class CL2DModel;

// The reactions of one frame (the "Script" process every frame, `_skip`).
void UpdateLive2DInteractions(double dt);
// The lips of every model with lip sync on follow the level of its
// character's playing voice (the timelines' step).
void UpdateLipSync();
// One voice of the list (names split at " ,/"), chosen with the shared
// random engine; an empty list speaks nothing.
void SpeakRandomVoice(const std::string& voices);
// Plays a group once over the model's idle group and clears its drawn mark.
void StartModelMotion(CL2DModel* model, const std::string& motion);
// The names of a voice list.
std::vector<std::string> SplitVoiceList(const std::string& voices);

// The queued reactions: `_l2d_eyes`, `_l2d_touch`, `_l2d_free` (an empty
// layer name is the current layer).
void AddLive2DEyes(const char* layer);
void AddLive2DTouch(const char* hitArea, const char* motion, const char* voices, const char* layer);
void AddLive2DIdle(double period, const char* motion, const char* voices, const char* layer);

}  // namespace Script
