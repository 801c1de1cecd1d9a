/*
 * Keeps the state that scene objects have in common, moves it by timed keys, and holds the shared
 * object list with the angle and colour conversions. AddKey keeps the keys sorted by start, and
 * AnimateKeys advances the object's own clock and writes each running key's value back through the
 * ordinary setters. Derived classes read the resulting transform, colour and speed in their
 * updates, so keys applied before an Update show in it.
 */
#include "field/objects/scene_object.h"

#include <algorithm>
#include <cmath>

#include "base/log_print.h"

namespace pashen {

namespace {

constexpr int kMaxUserValue = 255;

// The eight directions as single-precision angles.
constexpr float kDirectionAngles[8] = {0.0f,       0.7853982f, 1.5707964f, 2.3561945f,
                                       3.1415927f, 3.9269907f, 4.712389f,  5.497787f};

}  // namespace

CObject::CObject(std::int32_t kind) {
  SObjectDesc desc;
  // SetDesc replaces the whole descriptor, kind included, so a caller that passes a new one has to
  // fill in the kind again.
  desc.kind = kind;
  desc.scale = 1.0f;
  SetDesc(desc);
}

// Nothing in the program sets the shared shadow picture, so no object holds
// a reference to release.
CObject::~CObject() = default;

bool CObject::Load(const char* path) {
  print_log("%s Loading.", TypeName());
  return true;
}

D3DXVECTOR3 CObject::GetExtent() const {
  // The descriptor's scale applies to the height but not to the offset: scale 2, height 1.5 and
  // offset 0.25 give 3.25. The object's own m_Scale is not counted.
  return {m_Desc.scale * m_Desc.shadowRadius, m_Desc.scale * m_Desc.extentHeight + m_Desc.heightOffset, 0.0f};
}

// The three-number forms of position, offset, scale and rotation pass through the virtual vector
// forms, so a class that overrides the vector form catches both.
void CObject::SetPosition(float x, float y, float z) { SetPosition(D3DXVECTOR3(x, y, z)); }
void CObject::SetPosition(const D3DXVECTOR3& position) { m_Position = position; }
void CObject::SetOffset(float x, float y, float z) { SetOffset(D3DXVECTOR3(x, y, z)); }
void CObject::SetOffset(const D3DXVECTOR3& offset) { m_Offset = offset; }
void CObject::SetScale(float x, float y, float z) { SetScale(D3DXVECTOR3(x, y, z)); }
void CObject::SetScale(const D3DXVECTOR3& scale) { m_Scale = scale; }
void CObject::SetRotation(float x, float y, float z) { SetRotation(D3DXVECTOR3(x, y, z)); }
void CObject::SetPivot(const D3DXVECTOR3& pivot) { m_Pivot = pivot; }
void CObject::SetRotationYawPitchRoll(float yaw, float pitch, float roll) {
  // The order changes here: the arguments are yaw, pitch, roll, but storage is pitch, yaw, roll.
  SetRotation(D3DXVECTOR3(pitch, yaw, roll));
}
void CObject::SetRotation(const D3DXVECTOR3& rotation) { m_Rotation = rotation; }
// Writes the colour directly, so an override of the vector form does not see calls made with four
// numbers.
void CObject::SetColor(float r, float g, float b, float a) { m_Color = D3DXVECTOR4(r, g, b, a); }
void CObject::SetColor(const D3DXVECTOR4& color) { m_Color = color; }

void CObject::SetYaw(float yaw) { SetRotationYawPitchRoll(yaw, m_Rotation.x, m_Rotation.z); }

void CObject::SetDirection(int index) {
  // The remainder of a negative number is negative in C++, so -1 would read before the table. An
  // index of 10 wraps to 2, a quarter turn.
  if (index < 0) {
    print_log("pashen::CObject::SetDirection: the direction %d is out of range", index);
    return;
  }
  SetYaw(kDirectionAngles[index % 8]);
}

int CObject::GetDirection() const { return AngleToDirection(GetYaw()); }

bool CObject::SetUserValue(int index, std::int32_t value) {
  if (index < 0 || index > kMaxUserValue) {
    print_log("pashen::CObject::SetUserValue: the index %d is out of range", index);
    return false;
  }
  // Setting index 5 on an object without values makes six of them, the first five 0. The limit
  // above keeps the list to 256 at most.
  if (m_UserValues.size() <= static_cast<std::size_t>(index)) m_UserValues.resize(static_cast<std::size_t>(index) + 1, 0);
  m_UserValues[static_cast<std::size_t>(index)] = value;
  return true;
}

std::int32_t CObject::GetUserValue(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_UserValues.size()) return 0;
  return m_UserValues[static_cast<std::size_t>(index)];
}

bool CObject::AddKey(ObjectKeyTarget target, const D3DXVECTOR4& to, double start, double duration,
                     ObjectKeyEase ease) {
  // A start that is not a number would break the ordering that the search below and AnimateKeys
  // depend on.
  if (!std::isfinite(start) || !std::isfinite(duration) || !std::isfinite(to.x) || !std::isfinite(to.y) ||
      !std::isfinite(to.z) || !std::isfinite(to.w)) {
    print_log("pashen::CObject::AddKey: a key of times %g and %g is refused", start, duration);
    return false;
  }
  SObjectKey key;
  key.target = target;
  key.to = to;
  key.start = start;
  key.duration = duration;
  key.ease = ease;
  // Places the key after those with an equal start, so they apply in the order they were added.
  // The start is a time on the object's clock, not a delay from now; a key added with start 1 and
  // duration 2 when the clock is at 2 is already halfway.
  auto at = std::upper_bound(m_Keys.begin(), m_Keys.end(), start,
                             [](double s, const SObjectKey& k) { return s < k.start; });
  m_Keys.insert(at, key);
  return true;
}

D3DXVECTOR4 CObject::KeyValue(ObjectKeyTarget target) const {
  auto vec = [](const D3DXVECTOR3& v) { return D3DXVECTOR4(v.x, v.y, v.z, 0.0f); };
  switch (target) {
    case ObjectKeyTarget::kPosition:
      return vec(GetPosition());
    case ObjectKeyTarget::kOffset:
      return vec(GetOffset());
    case ObjectKeyTarget::kScale:
      return vec(GetScale());
    case ObjectKeyTarget::kPivot:
      return vec(GetPivot());
    case ObjectKeyTarget::kRotation:
      return vec(GetRotation());
    case ObjectKeyTarget::kColor:
      return GetColor();
  }
  return {0, 0, 0, 0};
}

void CObject::ApplyKey(ObjectKeyTarget target, const D3DXVECTOR4& value) {
  const D3DXVECTOR3 v(value.x, value.y, value.z);
  switch (target) {
    case ObjectKeyTarget::kPosition:
      SetPosition(v);
      break;
    case ObjectKeyTarget::kOffset:
      SetOffset(v);
      break;
    case ObjectKeyTarget::kScale:
      SetScale(v);
      break;
    case ObjectKeyTarget::kPivot:
      SetPivot(v);
      break;
    case ObjectKeyTarget::kRotation:
      SetRotation(v);
      break;
    case ObjectKeyTarget::kColor:
      SetColor(value);
      break;
  }
}

void CObject::AnimateKeys(double dt) {
  const double step = m_Speed * std::max(dt, 0.0);
  // A step that is not finite would spoil the clock for good, so it is dropped. The keys are still
  // applied at the old time.
  if (std::isfinite(step)) m_KeyTime += step;
  // Keys in order of start: one that ends hands its end value to the next
  // key of the same value, which starts from there.
  for (std::size_t i = 0; i < m_Keys.size();) {
    SObjectKey& key = m_Keys[i];
    // The keys are sorted by start, so none after this one can have started either.
    if (m_KeyTime < key.start) break;
    // The start value is read once, when the key first applies. If one long step reaches 1.5, a
    // key ending at 1 with value 5 is applied and dropped first, and a key from 1 to 2 towards 9
    // then starts at 5 and gives 7. Of two running keys on the same value, the later in the list
    // wins.
    if (!key.begun) {
      key.begun = true;
      key.from = KeyValue(key.target);
    }
    const double t = key.duration > 0.0 ? std::min((m_KeyTime - key.start) / key.duration, 1.0) : 1.0;
    const float f = key.ease ? key.ease(static_cast<float>(t)) : static_cast<float>(t);
    // At the end the exact end value is used, whatever the easing curve returns for 1.
    ApplyKey(key.target, t >= 1.0 ? key.to : key.from + (key.to - key.from) * f);
    if (t >= 1.0)
      m_Keys.erase(m_Keys.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

// The list is built on the first call and handed out by reference, so adding an object during a
// loop over it can invalidate the loop's iterators.
std::vector<std::shared_ptr<CObject>>& SceneObjects() {
  static std::vector<std::shared_ptr<CObject>> objects;
  return objects;
}

// Objects start with tag 0, so looking for 0 finds the first one that was never given a tag.
std::shared_ptr<CObject> FindObjectByTag(std::int32_t tag) {
  for (const auto& object : SceneObjects())
    if (object && object->GetTag() == tag) return object;
  return {};
}

// The pointer is only compared, never read, which turns a plain pointer into a shared reference
// when the list still holds the object.
std::shared_ptr<CObject> FindObjectShared(const CObject* object) {
  for (const auto& listed : SceneObjects())
    if (listed.get() == object) return listed;
  return {};
}

float WrapAngle(float x, float period) {
  // Adds enough whole periods to pass 0: with period 360, -450 has 720 added and gives 270. The
  // remainder below also turns a sum of exactly one period into 0. The period must be above 0.
  if (x < 0.0f) x += (1.0f - std::trunc(x / period)) * period;
  return std::fmod(x, period);
}

int AngleToDirection(float radians) {
  float d = radians * 57.295776f;
  if (!std::isfinite(d)) return 0;
  if (d < 0.0f) d += (1.0f - std::trunc(d / 360.0f)) * 360.0f;
  d = std::fmod(d, 360.0f);
  // Adding half a sector centres each one on its direction. For 350 degrees, 372.5 / 45 truncates
  // to 8, which the modulo brings back to 0.
  return static_cast<int>(std::trunc((d + 22.5f) / 45.0f)) % 8;
}

std::uint32_t ColorChannelByte(float c) {
  if (c >= 1.0f) return 255;
  // Written as a negated test so that a value that is not a number also gives 0 and never reaches
  // the conversion.
  if (!(c > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::trunc(c * 255.0f + 0.5f));
}

std::uint32_t PackObjectColor(const D3DXVECTOR4& color) {
  // Alpha, the w component, goes to the top byte: red 1, green 0.5, blue 0 and alpha 1 pack to
  // 0xFFFF8000.
  return ColorChannelByte(color.w) << 24 | ColorChannelByte(color.x) << 16 | ColorChannelByte(color.y) << 8 |
         ColorChannelByte(color.z);
}

}  // namespace pashen
