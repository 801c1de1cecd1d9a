// A sprite: one animation of shared sprite data played over time and drawn
// on screen or standing in the 3D scene. Every sprite is in one program-wide
// list; the frame steps those no owner steps and draws those marked for
// automatic drawing that no owner drew.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9_types.h"
#include "scenario/sprites/SpriteData.h"

struct SpriteScene;
struct TVertex;

// The blend classes of the 3D passes; kSpritePassAll draws every part whose
// texture's default mode is below 5.
enum SpritePass : int { kSpritePassAll = 5 };

class ISprite {
 public:
  // flags
  static constexpr DWORD kAutoDraw = 0x1;
  static constexpr DWORD kMirrorX = 0x2;
  static constexpr DWORD kMirrorY = 0x4;
  static constexpr DWORD kPlaying = 0x8;
  static constexpr DWORD kLoop = 0x10;
  static constexpr DWORD kStanding = 0x400;
  static constexpr DWORD kLit = 0x800;
  static constexpr DWORD kPointMip = 0x1000;
  static constexpr DWORD kDrawOutside = 0x10000;
  static constexpr DWORD kGroundCut = 0x40000;  // standing, the lying depth cut at the ground
  static constexpr DWORD kScreenDepth = 0x20000;

  // (sprite, scaled step): 0 makes Step return false at once.
  using StepHook = std::function<int(ISprite*, double)>;
  // (sprite, time carried over at the program's end): 0 makes Step return false.
  using EndHook = std::function<int(ISprite*, double)>;
  // (sprite, letter 0..25): 0 deletes the sprite, and Step returns false.
  using EventHook = std::function<int(ISprite*, int)>;
  // A hook runs from a copy: it may replace or clear itself (start another
  // animation with other hooks) while it runs.

  ISprite();  // joins the instance list
  virtual ~ISprite();
  ISprite(const ISprite&) = delete;
  ISprite& operator=(const ISprite&) = delete;

  // A new sprite with the named file of the sprite folder loaded; null when
  // loading fails. The caller deletes it (or its event hook ends it).
  static ISprite* Create(const char* name, int mipLevels);
  // Attaches the named file's data to a sprite without data.
  bool Load(const char* name, int mipLevels);
  // Takes every field of another sprite but its serial number and its place
  // in the instance list, sharing its data (a sprite layer's copy).
  void CopyFrom(const ISprite& source);
  bool SetAnimation(std::string_view name, double startTime, DWORD flags);
  bool PlayAnimation(const SpriteAnimation* animation, double startTime, DWORD flags);
  // Advances the animation by dt seconds.
  bool Step(double dt);
  // The frame's pass: steps every sprite no owner steps; dt 0 only clears
  // every drawn mark.
  static void StepAll(double dt);
  // The frame's draw pass: every sprite no owner draws, with data, flag 0x1
  // and not yet drawn this frame; blending is enabled by the caller.
  static void DrawAll();
  // Every sprite, oldest first.
  static const std::vector<ISprite*>& List();

  // length -1: the name is NUL-terminated.
  int FindAnimation(const char* name, int length) const;
  const SpriteAnimation* FindAnimationRecord(const char* name, int length) const;
  const SpriteAnimation* FindAnimationRecord(std::string_view name) const;

  // The screen rectangle of the last Draw; (0, 0, -1, -1) without data.
  void GetBounds(RECT* rect) const;
  bool IsTransformed() const;

  // The current frame in screen pixels; applyBlend sets each part's blend
  // factors.
  void Draw(bool applyBlend);
  // The current frame's parts of one blend class at the sprite's place in
  // the scene.
  void Draw3D(int pass);
  // The screen vertices of one part of the current frame in the 3D scene
  // (index counts every part of the frame); 0 when the part is skipped, else
  // 4 or 6 (a strip). pivotY is worked out at the first part drawn (NaN
  // before). The device-free half of Draw3D.
  int Part3D(const SpriteCell& cell, int index, const SpriteScene& scene, float& pivotY, TVertex* out) const;
  // The part's effective blend mode.
  std::int32_t PartBlend(const SpriteCell& cell) const;

  com_ptr<SpriteData> data;
  DWORD flags = 0;
  float offsetX = 0, offsetY = 0, offsetZ = 0;  // the 3D offset, moved by spatial moves
  float x = 0, y = 0, z = 0;
  float moveX = 0, moveY = 0, moveZ = 0;
  float rotation = 0;  // radians about the screen axis
  float pivot = std::numeric_limits<float>::quiet_NaN();  // NaN: the middle of the first part drawn
  double totalTime = 0, listDuration = 0, listTime = 0;
  std::int32_t frame = -1;
  std::int32_t frameMs = 20;
  double frameTime = 0;
  std::int32_t moveSteps = 0, movesDone = 0, inList = 0;
  std::string animation;
  std::uint32_t programStart = 0, listCursor = 0, cursor = 0;
  RECT bounds = {0, 0, -1, -1};
  bool drawn = false;
  std::int32_t blend = 5;  // 5: each part's texture mode
  float scaleX = 1, scaleY = 1;
  float depthPull = 1;
  D3DCOLOR color = 0xFFFFFFFF;
  float brightness = 1;
  float speed = 1;
  DWORD filter = 1;  // D3DTEXF_POINT
  std::int32_t owned = 0;  // an owned sprite is neither stepped nor drawn by the frame
  float pixelsPerUnit = 64;
  float depthSpacing = 1;
  StepHook stepHook;
  EndHook endHook;
  EventHook eventHook;
  std::uint32_t serial = 0;

 private:
  enum class Entry { kFrame, kEnd, kGone };
  bool Advance(double dt, bool starting);
  // Takes the list's next entry; letters call the event hook, sound cues
  // play when asked.
  Entry NextEntry(bool playSounds);
  // Reads the commands after a list; false when the sprite must stop.
  bool ReadCommands(bool& stop);
  void TakeMoveStep(std::int32_t count);

  bool listedTime_ = false;  // a list of positive time was read since the program began
  double loopSeconds_ = 0;   // one pass of the program
};
