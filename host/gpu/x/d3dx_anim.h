// D3DX-shaped animation, our own: animation sets of scale, rotation and
// translation keys per named output (keyframed, or "compressed": the same
// keys carried in a buffer, without loss), callback keys, and a controller
// with tracks, sequenced track events and linear cross-fades.
//
// Each AdvanceTime step: the global time moves, due track events apply, each
// enabled track moves by dt x speed, the callback keys it passed fire (in
// time order), then every registered output takes the weighted blend of the
// tracks that were enabled for the step, at their positions after the
// callbacks. An output that no enabled track animates keeps its matrix.
#pragma once

#include <string>
#include <vector>

#include "host/gpu/x/d3dx_mesh.h"

enum D3DXPLAYBACK_TYPE : DWORD { D3DXPLAY_LOOP = 0, D3DXPLAY_ONCE = 1, D3DXPLAY_PINGPONG = 2 };
enum D3DXTRANSITION_TYPE : DWORD { D3DXTRANSITION_LINEAR = 0, D3DXTRANSITION_EASEINEASEOUT = 1 };
enum D3DXPRIORITY_TYPE : DWORD { D3DXPRIORITY_LOW = 0, D3DXPRIORITY_HIGH = 1 };
constexpr DWORD D3DXCOMPRESS_DEFAULT = 0;

struct D3DXTRACK_DESC {
  D3DXPRIORITY_TYPE Priority;
  FLOAT Weight;
  FLOAT Speed;
  double Position;
  BOOL Enable;
};

struct D3DXKEY_VECTOR3 {
  FLOAT Time;
  D3DXVECTOR3 Value;
};
struct D3DXKEY_QUATERNION {
  FLOAT Time;
  D3DXQUATERNION Value;
};
struct D3DXKEY_CALLBACK {
  FLOAT Time;
  void* pCallbackData;
};

class ID3DXAnimationCallbackHandler {
 public:
  virtual HRESULT HandleCallback(UINT track, void* callbackData) = 0;

 protected:
  ~ID3DXAnimationCallbackHandler() = default;
};

struct D3DXFRAME;

// One class serves as both the keyframed and the compressed set.
class ID3DXAnimationSet final : public D3DXRefCounted {
 public:
  ID3DXAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback, bool compressed);

  const char* GetName() const { return name_.c_str(); }
  double GetPeriod() const;
  double GetPeriodicPosition(double position) const;
  UINT GetNumAnimations() const { return static_cast<UINT>(animations_.size()); }
  HRESULT GetAnimationNameByIndex(UINT index, const char** name) const;
  HRESULT GetAnimationIndexByName(const char* name, UINT* index) const;
  // Scale, rotation and translation of an animation at a periodic position
  // (seconds); a kind without keys leaves its output untouched.
  HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                 D3DXVECTOR3* translation) const;
  double GetSourceTicksPerSecond() const { return ticks_; }
  D3DXPLAYBACK_TYPE GetPlaybackType() const { return playback_; }
  UINT GetNumCallbackKeys() const { return static_cast<UINT>(callbacks_.size()); }
  HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) const;
  bool IsCompressed() const { return compressed_; }

  // Keyframed sets.
  HRESULT RegisterAnimationSRTKeys(const char* name, UINT scaleKeys, UINT rotationKeys, UINT translationKeys,
                                   const D3DXKEY_VECTOR3* scale, const D3DXKEY_QUATERNION* rotation,
                                   const D3DXKEY_VECTOR3* translation, DWORD* index);
  UINT GetNumScaleKeys(UINT animation) const;
  UINT GetNumRotationKeys(UINT animation) const;
  UINT GetNumTranslationKeys(UINT animation) const;
  HRESULT Compress(DWORD flags, float lossiness, D3DXFRAME* hierarchy, ID3DXBuffer** compressed) const;
  // Compressed sets.
  HRESULT GetCompressedData(ID3DXBuffer** compressed) const;

 private:
  friend HRESULT D3DXCreateCompressedAnimationSet(const char*, double, D3DXPLAYBACK_TYPE, ID3DXBuffer*, UINT,
                                                  const D3DXKEY_CALLBACK*, ID3DXAnimationSet**);
  friend HRESULT D3DXCreateKeyframedAnimationSet(const char*, double, D3DXPLAYBACK_TYPE, UINT, UINT,
                                                 const D3DXKEY_CALLBACK*, ID3DXAnimationSet**);
  struct animation_t {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
  };
  HRESULT serialize(ID3DXBuffer** out) const;
  bool deserialize(const BYTE* bytes, std::size_t size);

  std::string name_;
  double ticks_;
  D3DXPLAYBACK_TYPE playback_;
  bool compressed_;
  std::vector<animation_t> animations_;
  std::vector<D3DXKEY_CALLBACK> callbacks_;  // sorted by time
};
using ID3DXKeyframedAnimationSet = ID3DXAnimationSet;
using ID3DXCompressedAnimationSet = ID3DXAnimationSet;

HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys,
                                        const D3DXKEY_CALLBACK* callbackKeys, ID3DXAnimationSet** set);
HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* compressedData, UINT numCallbackKeys,
                                         const D3DXKEY_CALLBACK* callbackKeys, ID3DXAnimationSet** set);

class ID3DXAnimationController final : public D3DXRefCounted {
 public:
  ID3DXAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents);

  UINT GetMaxNumAnimationOutputs() const { return max_outputs_; }
  UINT GetMaxNumAnimationSets() const { return max_sets_; }
  UINT GetMaxNumTracks() const { return static_cast<UINT>(tracks_.size()); }
  UINT GetMaxNumEvents() const { return max_events_; }

  // The output's current matrix gives the values of kinds no set animates.
  HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                  D3DXQUATERNION* rotation, D3DXVECTOR3* translation);
  HRESULT RegisterAnimationSet(ID3DXAnimationSet* set);
  HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set);
  UINT GetNumAnimationSets() const { return static_cast<UINT>(sets_.size()); }
  HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set);
  HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set);

  HRESULT AdvanceTime(double time, ID3DXAnimationCallbackHandler* handler);
  HRESULT ResetTime();
  double GetTime() const { return time_; }

  HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set);
  HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set);
  HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority);
  HRESULT SetTrackSpeed(UINT track, float speed);
  HRESULT SetTrackWeight(UINT track, float weight);
  HRESULT SetTrackPosition(UINT track, double position);
  HRESULT SetTrackEnable(UINT track, BOOL enable);
  HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc);
  HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) const;

  DWORD KeyTrackSpeed(UINT track, float speed, double start, double duration, D3DXTRANSITION_TYPE transition);
  DWORD KeyTrackWeight(UINT track, float weight, double start, double duration, D3DXTRANSITION_TYPE transition);
  DWORD KeyTrackPosition(UINT track, double position, double start);
  DWORD KeyTrackEnable(UINT track, BOOL enable, double start);
  HRESULT UnkeyAllTrackEvents(UINT track);

  HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                   ID3DXAnimationController** clone) const;

 private:
  ~ID3DXAnimationController() override;
  struct event_t {
    enum kind_t { speed, weight, position, enable } kind;
    double start, duration;
    double value;
    D3DXTRANSITION_TYPE transition;
    bool started = false;
    double from = 0;
  };
  struct track_t {
    ID3DXAnimationSet* set = nullptr;
    D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, FALSE};
    std::vector<event_t> events;
  };
  struct output_t {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3 *scale, *translation;
    D3DXQUATERNION* rotation;
    D3DXVECTOR3 base_scale, base_translation;
    D3DXQUATERNION base_rotation;
  };
  DWORD add_event(UINT track, event_t e);
  void apply_events();
  void fire_callbacks(UINT track, double from, double to, ID3DXAnimationCallbackHandler* handler);
  void blend(const std::vector<UINT>& tracks);

  UINT max_outputs_, max_sets_, max_events_;
  double time_ = 0;
  std::vector<ID3DXAnimationSet*> sets_;
  std::vector<track_t> tracks_;
  std::vector<output_t> outputs_;
  DWORD next_event_ = 1;
};

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller);
