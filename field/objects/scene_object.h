// The objects of a small 3D scene: a field, a player figure (a sprite or a
// model), a camera and extra models. Each is a pashen::CObject with a
// descriptor, a transform, a colour, a speed, flags, a tag and user values;
// keys move its transform and colour over time. Every object lives in the
// program-wide SceneObjects list from its creation until the scene drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/gpu/x/d3dx_math.h"

namespace pashen {

// What a creator copies into an object with SetDesc.
struct SObjectDesc {
  std::int32_t reserved[2] = {0, 0};
  std::int32_t kind = 0;  // 2 sprite, 3 model, 5 field, 6 camera
  char name[64] = {};
  char name2[32] = {};
  std::int32_t directionMode = 0;  // how a sprite's art covers the directions
  float scale = 1.0f;
  float shadowRadius = 0.0f;  // 0: no blob shadow
  float shadowLift = 0.0f;
  float heightOffset = 0.0f;  // added to the drawn height of sprites and models
  float extentHeight = 0.0f;
};

constexpr std::int32_t kSpriteObjectKind = 2;
constexpr std::int32_t kModelObjectKind = 3;
constexpr std::int32_t kFieldObjectKind = 5;
constexpr std::int32_t kCameraObjectKind = 6;

// The tags of the scene's special objects (the script constants TAG_Map,
// TAG_Player and TAG_Camera).
constexpr std::int32_t kTagMap = -1;
constexpr std::int32_t kTagPlayer = -10;
constexpr std::int32_t kTagCamera = -20;

// What a key moves.
enum class ObjectKeyTarget { kPosition, kOffset, kScale, kPivot, kRotation, kColor };
// An easing curve of t in 0..1; null is linear.
using ObjectKeyEase = float (*)(float);

// A key moves one value of the object from what it is when the key starts
// to its end value, over its duration on the object's own clock.
struct SObjectKey {
  ObjectKeyTarget target = ObjectKeyTarget::kPosition;
  D3DXVECTOR4 to{0, 0, 0, 0};
  double start = 0;
  double duration = 0;  // 0 or less: the key jumps to its end
  ObjectKeyEase ease = nullptr;
  bool begun = false;
  D3DXVECTOR4 from{0, 0, 0, 0};
};

class CObject {
 public:
  static constexpr std::uint8_t kActive = 0x1;
  static constexpr std::uint8_t kVisible = 0x2;
  static constexpr std::uint8_t kRemove = 0x4;
  static constexpr std::uint8_t kShadowReference = 0x8;

  // A descriptor of that kind and scale 1, everything else zero.
  explicit CObject(std::int32_t kind = 0);
  virtual ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  virtual void Release() {}
  // Logs "<type> Loading." and succeeds.
  virtual bool Load(const char* path);
  // (scale x shadow radius, scale x extent height + height offset, 0).
  virtual D3DXVECTOR3 GetExtent() const;
  virtual void SetPosition(float x, float y, float z);
  virtual void SetPosition(const D3DXVECTOR3& position);
  virtual void SetOffset(float x, float y, float z);
  virtual void SetOffset(const D3DXVECTOR3& offset);
  virtual void SetScale(float x, float y, float z);
  virtual void SetScale(const D3DXVECTOR3& scale);
  // In storage order: x the pitch, y the yaw, z the roll.
  virtual void SetRotation(float x, float y, float z);
  virtual void SetPivot(const D3DXVECTOR3& pivot);
  virtual void SetRotationYawPitchRoll(float yaw, float pitch, float roll);
  virtual void SetRotation(const D3DXVECTOR3& rotation);
  virtual void SetColor(float r, float g, float b, float a);
  virtual void SetColor(const D3DXVECTOR4& color);
  virtual const D3DXVECTOR3& GetPosition() const { return m_Position; }
  virtual const D3DXVECTOR3& GetOffset() const { return m_Offset; }
  virtual const D3DXVECTOR3& GetScale() const { return m_Scale; }
  virtual const D3DXVECTOR3& GetPivot() const { return m_Pivot; }
  virtual const D3DXVECTOR3& GetRotation() const { return m_Rotation; }
  virtual const D3DXVECTOR4& GetColor() const { return m_Color; }
  // Keeps pitch and roll.
  virtual void SetYaw(float yaw);
  // The index-th of the eight directions a quarter of pi apart, index
  // modulo 8; a negative index is refused (logged, nothing changes).
  virtual void SetDirection(int index);
  virtual float GetYaw() const { return m_Rotation.y; }
  virtual int GetDirection() const;
  virtual void ClearMotion() {}
  virtual void SetMotion(const char* name, bool loop, double startTime) {}
  virtual double GetMotionLength(const char* name) { return 0.0; }
  virtual void SetSpeed(double speed) { m_Speed = speed; }
  virtual double GetSpeed() const { return m_Speed; }
  virtual void Update(double dt) {}
  virtual void Draw(int pass, int layer) {}
  // Draws the blob shadow when a shared shadow picture is set; nothing in the
  // program sets one, so it draws nothing.
  virtual void DrawShadow() {}
  virtual void CaptureSettings() {}
  virtual void RestoreSettings() {}
  // The class's name for log lines.
  virtual const char* TypeName() const { return "pashen::CObject"; }

  void SetDesc(const SObjectDesc& desc) { m_Desc = desc; }
  const SObjectDesc& GetDesc() const { return m_Desc; }
  void SetTag(std::int32_t tag) { m_Tag = tag; }
  std::int32_t GetTag() const { return m_Tag; }
  // Grows the values with zeros up to the index; an index above 255 is
  // refused (logged, false).
  bool SetUserValue(int index, std::int32_t value);
  // 0 for an index the object has no value for.
  std::int32_t GetUserValue(int index) const;
  const std::vector<std::int32_t>& UserValues() const { return m_UserValues; }
  std::uint8_t Flags() const { return m_Flags; }
  void SetFlags(std::uint8_t flags) { m_Flags = flags; }
  bool IsActive() const { return m_Flags & kActive; }
  bool IsVisible() const { return m_Flags & kVisible; }

  // Adds a key (times in seconds of the object's clock); a key whose times
  // are not finite is refused (logged, false).
  bool AddKey(ObjectKeyTarget target, const D3DXVECTOR4& to, double start, double duration,
              ObjectKeyEase ease = nullptr);
  // Advances the object's key clock by speed x dt and applies the keys that
  // have started, in order of their start; a key that reached its end is
  // applied at its end value and dropped.
  void AnimateKeys(double dt);
  bool HasKeys() const { return !m_Keys.empty(); }
  double KeyTime() const { return m_KeyTime; }

 protected:
  SObjectDesc m_Desc;
  std::int32_t m_Tag = 0;
  std::vector<std::int32_t> m_UserValues;
  std::uint8_t m_Flags = kActive | kVisible;
  D3DXVECTOR3 m_Position{0, 0, 0};
  D3DXVECTOR3 m_Offset{0, 0, 0};
  D3DXVECTOR3 m_Scale{1, 1, 1};
  D3DXVECTOR3 m_Pivot{0, 0, 0};
  D3DXVECTOR3 m_Rotation{0, 0, 0};
  D3DXVECTOR4 m_Color{1, 1, 1, 1};
  double m_Speed = 1.0;

 private:
  D3DXVECTOR4 KeyValue(ObjectKeyTarget target) const;
  void ApplyKey(ObjectKeyTarget target, const D3DXVECTOR4& value);

  std::vector<SObjectKey> m_Keys;  // in order of start, then of adding
  double m_KeyTime = 0;
};

// Every scene object, in order of creation.
std::vector<std::shared_ptr<CObject>>& SceneObjects();
// The first listed object with the tag, or empty.
std::shared_ptr<CObject> FindObjectByTag(std::int32_t tag);
// The list's reference to that very object, or empty.
std::shared_ptr<CObject> FindObjectShared(const CObject* object);
// 0 to 7: the direction whose sector of 45 degrees holds the angle.
int AngleToDirection(float radians);
// x brought into [0, period).
float WrapAngle(float x, float period);
// One colour channel as a byte: 1 or more gives 255, 0 or less 0, else
// rounded.
std::uint32_t ColorChannelByte(float c);
// The colour packed alpha, red, green, blue.
std::uint32_t PackObjectColor(const D3DXVECTOR4& color);

}  // namespace pashen
