/*
 * Plays sprite animations, which are programs of 16-bit words held in SpriteData, and keeps the
 * list of living sprites for the per-frame passes. PlayAnimation resets clocks and cursors and
 * reads the first frame; after that StepAll or a direct Step call drives Advance. Advance adds the
 * time, has ReadCommands open the next frame list when the current one runs out, and has NextEntry
 * take frames from it. `cursor` marks the next command while `listCursor` moves inside the current
 * list. Hooks can end a sprite midway, so after a false from Step the sprite must be treated as
 * gone.
 */
#include "scenario/sprites/ISprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/float_cast.h"
#include "base/installed.h"
#include "core/sound/sound.h"
#include "platform/files/data_path.h"

namespace {

// The data-path row of the sprite folder: "sprite\%s" with ".spr".
constexpr int kSpritePathRow = 6;

// Built on first use, so it exists even for a sprite made during static initialisation. Sprites
// stand in order of creation, which is also the order of DrawAll.
std::vector<ISprite*>& Instances() {
  static std::vector<ISprite*> list;
  return list;
}

// The static initialiser registers the restore callback once, on the first call; the callback sets
// the count back to 1.
std::uint32_t& NextSerial() {
  static std::uint32_t next = 1;
  static const bool registered = (ostrel::on_restore([] { next = 1; }), true);
  (void)registered;
  return next;
}

// The sprites deleted while StepAll walks its copy of the list (an event
// hook may end its own sprite or another), so the pass skips them.
std::vector<ISprite*>* g_goneDuringPass = nullptr;

}  // namespace

ISprite::ISprite() : serial(NextSerial()++) { Instances().push_back(this); }

ISprite::~ISprite() {
  auto& list = Instances();
  // Sprites usually end newest first: search from the back.
  const auto it = std::find(list.rbegin(), list.rend(), this);
  // A reverse iterator's base() points one element past the one it names, hence the step with
  // std::next before erasing.
  if (it != list.rend()) list.erase(std::next(it).base());
  if (g_goneDuringPass) g_goneDuringPass->push_back(this);
}

const std::vector<ISprite*>& ISprite::List() { return Instances(); }

ISprite* ISprite::Create(const char* name, int mipLevels) {
  auto* sprite = new ISprite();
  if (sprite->Load(name, mipLevels)) return sprite;
  // The constructor has already put the sprite in the list; the destructor takes it out again.
  delete sprite;
  return nullptr;
}

// The copy shares the source's data and takes its cursors, clocks and hooks, so it continues from
// the same point of the animation. It keeps its own serial and its place in the list.
void ISprite::CopyFrom(const ISprite& source) {
  if (&source == this) return;
  const std::uint32_t own = serial;
  data = source.data;
  flags = source.flags;
  offsetX = source.offsetX, offsetY = source.offsetY, offsetZ = source.offsetZ;
  x = source.x, y = source.y, z = source.z;
  moveX = source.moveX, moveY = source.moveY, moveZ = source.moveZ;
  rotation = source.rotation;
  pivot = source.pivot;
  totalTime = source.totalTime, listDuration = source.listDuration, listTime = source.listTime;
  frame = source.frame;
  frameMs = source.frameMs;
  frameTime = source.frameTime;
  moveSteps = source.moveSteps, movesDone = source.movesDone, inList = source.inList;
  animation = source.animation;
  programStart = source.programStart, listCursor = source.listCursor, cursor = source.cursor;
  bounds = source.bounds;
  drawn = source.drawn;
  blend = source.blend;
  scaleX = source.scaleX, scaleY = source.scaleY;
  depthPull = source.depthPull;
  color = source.color;
  brightness = source.brightness;
  speed = source.speed;
  filter = source.filter;
  owned = source.owned;
  pixelsPerUnit = source.pixelsPerUnit;
  depthSpacing = source.depthSpacing;
  stepHook = source.stepHook;
  endHook = source.endHook;
  eventHook = source.eventHook;
  listedTime_ = source.listedTime_;
  loopSeconds_ = source.loopSeconds_;
  serial = own;
}

// All failures return before anything changes, so a sprite that already had data keeps it and
// plays on.
bool ISprite::Load(const char* name, int mipLevels) {
  if (!name) return false;
  const char* path = DataPathA(g_PathTableA, kSpritePathRow, name);
  if (!path) return false;
  SpriteData* loaded = SpriteData::Load(path, mipLevels);
  if (!loaded) return false;
  // A sprite that had data drops it; its program positions meant that data.
  data = com_ptr<SpriteData>::attach(loaded);
  flags &= ~kPlaying;
  // Advance takes a programStart of 0 to mean that there is no program to run.
  programStart = cursor = listCursor = 0;
  inList = 0;
  scaleX = scaleY = 1.0f;
  depthPull = 1.0f;
  color = 0xFFFFFFFF;
  filter = 1;
  owned = 0;
  return true;
}

// A negative length means the whole zero-terminated name; otherwise at most that many bytes are
// read, fewer if a zero comes first.
int ISprite::FindAnimation(const char* name, int length) const {
  if (!data || !name) return -1;
  const std::size_t n = length < 0 ? std::strlen(name) : strnlen(name, static_cast<std::size_t>(length));
  return data->FindAnimation(std::string_view(name, n));
}

const SpriteAnimation* ISprite::FindAnimationRecord(const char* name, int length) const {
  const int index = FindAnimation(name, length);
  return index < 0 ? nullptr : &data->animations[static_cast<std::size_t>(index)];
}

const SpriteAnimation* ISprite::FindAnimationRecord(std::string_view name) const {
  if (!data) return nullptr;
  const int index = data->FindAnimation(name);
  return index < 0 ? nullptr : &data->animations[static_cast<std::size_t>(index)];
}

// An unknown name leaves the current animation running.
bool ISprite::SetAnimation(std::string_view name, double startTime, DWORD newFlags) {
  const SpriteAnimation* record = FindAnimationRecord(name);
  if (!record) return false;
  return PlayAnimation(record, startTime, newFlags);
}

// The record must belong to this sprite's data, because its program is a position in that data's
// block. The flags are replaced as a whole: without kPlaying in newFlags, Advance returns early
// and no first frame is read.
bool ISprite::PlayAnimation(const SpriteAnimation* record, double startTime, DWORD newFlags) {
  if (!data || !record) return false;
  animation = record->name;
  moveX = moveY = moveZ = 0;
  frame = -1;
  frameMs = 20;
  speed = 1.0f;
  programStart = cursor = record->program;
  listCursor = record->program;
  totalTime = listDuration = listTime = frameTime = 0;
  moveSteps = movesDone = inList = 0;
  listedTime_ = false;
  loopSeconds_ = record->totalMs * 0.001;
  flags = newFlags;
  // The first reading shows the first frame at once, even at time 0. The
  // sprite may be gone afterwards (its event hook answered 0).
  Advance(startTime, true);
  return true;
}

bool ISprite::Step(double dt) { return Advance(dt, false); }

namespace {

// A position past the block reads as the end mark, so a program cut short ends instead of running
// out of bounds.
std::uint16_t WordAt(const SpriteData& d, std::uint32_t i) {
  return i < d.block.size() ? d.block[i] : static_cast<std::uint16_t>(kSpriteEnd);
}

}  // namespace

// Spatial data moves the offsets in fractions; flat data moves x and y by whole pixels, mirrored
// if flagged. The product is converted after multiplying, so with a step of 2.5 a count of 4 moves
// exactly 10, while four single steps each convert 2.5 separately.
void ISprite::TakeMoveStep(std::int32_t count) {
  movesDone += count;
  if (data->spatial) {
    offsetX += moveX * static_cast<float>(count);
    offsetY += moveY * static_cast<float>(count);
    offsetZ += moveZ * static_cast<float>(count);
    return;
  }
  const float sx = (flags & kMirrorX) ? -moveX : moveX;
  const float sy = (flags & kMirrorY) ? -moveY : moveY;
  x += static_cast<float>(ostrel::saturate_to_int32(static_cast<double>(sx) * count));
  y += static_cast<float>(ostrel::saturate_to_int32(static_cast<double>(sy) * count));
}

// Handles the letters and sounds that stand before a frame on the way to it. At the list's end the
// cursor stays put, so further calls return kEnd again. After kGone the object is deleted and the
// caller must return without touching a member.
ISprite::Entry ISprite::NextEntry(bool playSounds) {
  const SpriteData& d = *data;
  for (;;) {
    const std::uint16_t w = WordAt(d, listCursor);
    if (w == kSpriteListEnd || w == kSpriteEnd) return Entry::kEnd;
    if (w == kSpriteLetter) {
      const int letter = WordAt(d, listCursor + 1);
      // Moved on before the hook runs, so a hook that starts another animation does not get its
      // new cursor shifted.
      listCursor += 2;
      if (eventHook && !EventHook(eventHook)(this, letter)) {
        delete this;
        return Entry::kGone;
      }
      continue;
    }
    if (w == kSpriteSound) {
      const std::size_t sound = WordAt(d, listCursor + 1);
      listCursor += 2;
      if (playSounds && sound < d.soundNames.size()) ostrel::sound::play_se(d.soundNames[sound].c_str());
      continue;
    }
    frame = w;
    ++listCursor;
    if (movesDone < moveSteps) TakeMoveStep(1);
    return Entry::kFrame;
  }
}

// Reads one group in fixed order: end, time, list, move, each of them optional. False means the
// end hook ended the sprite; `stop` means that the program finished without looping.
bool ISprite::ReadCommands(bool& stop) {
  const SpriteData& d = *data;
  std::uint16_t w = WordAt(d, cursor);
  if (w == kSpriteEnd) {
    if (endHook && !EndHook(endHook)(this, listTime)) return false;
    cursor = programStart;
    frameMs = 20;
    // The time left over after the last list carries into the next pass of the loop.
    totalTime = frameTime = listTime;
    listDuration = 0;
    // A loop without a frame of positive time would read commands forever:
    // it stops as if it did not loop.
    const bool loops = (flags & kLoop) && listedTime_;
    listedTime_ = false;
    if (!loops) {
      flags &= ~kPlaying;
      stop = true;
      return true;
    }
    // A step far longer than the program (a huge start time) would run
    // through it countless times: passes beyond a thousand are dropped.
    if (loopSeconds_ > 0 && listTime > loopSeconds_ * 1000) {
      // Only the remainder matters: with a loop of 0.5 s and 600.2 s left over, the limit of 500 s
      // is passed and 0.2 s stays.
      listTime = std::fmod(listTime, loopSeconds_);
      totalTime = frameTime = listTime;
    }
    w = WordAt(d, cursor);
  }
  if (w == kSpriteTime) {
    frameMs = WordAt(d, cursor + 1);
    cursor += 2;
    w = WordAt(d, cursor);
  }
  std::int32_t listFrames = 0;
  // The list is counted ahead because its duration and any move after it depend on the number of
  // frames. `listCursor` stays at the first entry while `cursor` goes past the list. Four frames
  // of 50 ms last 0.2 s.
  if (w == kSpriteList) {
    listCursor = ++cursor;
    for (;;) {
      const std::uint16_t e = WordAt(d, cursor);
      if (e == kSpriteListEnd || e == kSpriteEnd) break;
      if (e == kSpriteLetter || e == kSpriteSound) {
        cursor += 2;
      } else {
        ++listFrames;
        ++cursor;
      }
    }
    // Only the list's own end mark is skipped; a program end must stay for the next reading to
    // find.
    if (WordAt(d, cursor) == kSpriteListEnd) ++cursor;
    listDuration = frameMs * listFrames * 0.001;
    if (listDuration > 0) listedTime_ = true;
    // A list without a move command of its own repeats the per-frame step of the last move.
    moveSteps = (moveX != 0 || moveY != 0 || moveZ != 0) ? listFrames : 0;
    movesDone = 0;
    inList = 1;
    w = WordAt(d, cursor);
  }
  if (w == kSpriteMove) {
    const std::uint32_t at = cursor + 1;
    // The command word is followed by two signed words for flat data, or by three floats of two
    // words each, low half first. The cursor passes them even when no frames were listed and the
    // move is ignored.
    cursor += d.spatial ? 7 : 3;
    if (listFrames > 0) {
      const float n = static_cast<float>(listFrames);
      if (d.spatial) {
        float v[3];
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t bits = WordAt(d, at + 2 * k) | (static_cast<std::uint32_t>(WordAt(d, at + 2 * k + 1)) << 16);
          std::memcpy(&v[k], &bits, 4);
        }
        moveX = v[0] / n;
        moveY = v[1] / n;
        moveZ = v[2] / n;
      } else {
        // The stored distance is for the whole list: 12 over four frames gives 3 per frame.
        moveX = static_cast<std::int16_t>(WordAt(d, at)) / n;
        moveY = static_cast<std::int16_t>(WordAt(d, at + 1)) / n;
        moveZ = 0;
      }
      moveSteps = (moveX != 0 || moveY != 0 || moveZ != 0) ? listFrames : 0;
      movesDone = 0;
    }
  }
  return true;
}

bool ISprite::Advance(double dt, bool starting) {
  if (!data) return true;
  drawn = false;
  if (!(flags & kPlaying) || programStart == 0 || (dt == 0 && !starting)) return true;
  const double step = dt * speed;
  if (!std::isfinite(step)) return true;
  totalTime += step;
  listTime += step;
  frameTime += step;

  bool read = false;
  bool once = starting;
  // Each turn finishes one used-up list and opens the next, so a long step can pass through
  // several. A starting call takes exactly one turn, even at time 0.
  while (once || listTime > listDuration) {
    once = false;
    if (inList) {
      // The rest of the list passes at once: letters fire, sounds do not.
      for (;;) {
        const Entry e = NextEntry(false);
        if (e == Entry::kGone) return false;
        if (e == Entry::kEnd) break;
      }
      inList = 0;
    }
    if (movesDone < moveSteps) TakeMoveStep(moveSteps - movesDone);
    if (dt > 0) {
      // Time beyond the list counts towards the next one: 0.25 s in a list of 0.2 s leaves 0.05 s.
      listTime -= listDuration;
      frameTime = listTime;
    }
    listDuration = 0;
    bool stop = false;
    if (!ReadCommands(stop)) return false;
    if (stop) return true;
    read = inList != 0;
    if (starting) break;
  }
  // Runs before any frame of a new list is taken; a false from the hook ends the step at once.
  if (stepHook && step > 0 && !StepHook(stepHook)(this, step)) return false;
  if (inList) {
    // A list opened in this call shows its first frame immediately; later frames each wait for a
    // full duration. With 50 ms frames and 0.12 s elapsed, two more follow and 0.02 s remains.
    if (read) {
      if (NextEntry(true) == Entry::kGone) return false;
    }
    const double duration = frameMs * 0.001;
    while (frameTime > duration) {
      frameTime -= duration;
      const Entry e = NextEntry(true);
      if (e == Entry::kGone) return false;
      if (e == Entry::kEnd) break;
    }
  }
  return true;
}

// Walks a copy of the list, since hooks may create or delete sprites. Those created during the
// pass wait for the next one, and the destructor reports deleted ones through g_goneDuringPass.
void ISprite::StepAll(double dt) {
  const std::vector<ISprite*> pass = Instances();
  std::vector<ISprite*> gone;
  std::vector<ISprite*>* const outer = g_goneDuringPass;
  g_goneDuringPass = &gone;
  for (ISprite* s : pass) {
    if (!gone.empty() && std::find(gone.begin(), gone.end(), s) != gone.end()) continue;
    if (dt == 0) {
      s->drawn = false;
    } else if (!s->owned) {
      s->Step(dt);
    }
  }
  g_goneDuringPass = outer;
  // A pass started from inside another hands its deletions on, because the outer copy may hold the
  // same pointers.
  if (outer) outer->insert(outer->end(), gone.begin(), gone.end());
}

// The drawn mark keeps a sprite from being drawn twice in a frame. The live list is walked here,
// not a copy, so Draw must not create or delete sprites.
void ISprite::DrawAll() {
  for (ISprite* s : Instances()) {
    if (s->owned || !s->data || !(s->flags & kAutoDraw) || s->drawn) continue;
    s->Draw(true);
    s->drawn = true;
  }
}

void ISprite::GetBounds(RECT* rect) const {
  if (!rect) return;
  if (!data) {
    *rect = {0, 0, -1, -1};
    return;
  }
  *rect = bounds;
}

// A fractional position counts as a transform too: x = 10 does not, x = 10.5 does.
bool ISprite::IsTransformed() const {
  return rotation != 0 || scaleX != 1 || scaleY != 1 || x != std::trunc(x) || y != std::trunc(y);
}
