// X-file models: a frame hierarchy with mesh containers, an animation
// controller with named sets and two tracks for cross-fades, a world
// transform over the file's base transform, and animation events (sound
// effects and callbacks at key times).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/x/d3dx_frame.h"
#include "platform/d3d/d3d_object_sound.h"

struct D3DFrame;
struct D3DMesh;
struct D3DObject;

struct D3DObjectEvent {
  DWORD time;   // source ticks of the animation set
  DWORD kind;   // 0: sound effect
  DWORD value;  // kind 0: the sound number read from the file
  std::shared_ptr<void> sound;  // kind 0: its buffer, null without a sound device
};

struct D3DObjectEventRecord {
  DWORD mode = 0;  // 1: hold the last frame at the end of the animation
  std::vector<D3DObjectEvent> entries;
};

class D3DObjectHandler final : public ID3DXAnimationCallbackHandler {
 public:
  explicit D3DObjectHandler(D3DObject* object) : object_(object) {}
  HRESULT HandleCallback(UINT track, void* callbackData) override;

 private:
  D3DObject* object_;
};

// (object, animation set name, callback datum, eventValue); the datum of an
// event entry is that entry.
using D3DObjectEventCallback = std::function<void(D3DObject*, const char*, void*, void*)>;
using D3DObjectUnloadCallback = std::function<void(D3DObject*, void*)>;

struct alignas(16) D3DObject {
  static constexpr DWORD kWorldDirty = 0x1;
  static constexpr DWORD kAnimationChanged = 0x2;
  static constexpr DWORD kFramesDirty = 0x4;
  static constexpr DWORD kEventsAssigned = 0x1000000;
  static constexpr DWORD kHoldLastFrame = 0x10000000;  // with bits 29 to 31 clear

  std::atomic<LONG> refCount{1};
  DWORD flags = kAnimationChanged | kFramesDirty;
  std::string name;  // empty: none
  std::string path;
  com_ptr<ID3DXAnimationController> controller;
  double time = 0;
  DWORD track = 0;
  DWORD animationCount = 0;
  std::unordered_map<std::string, INT> animationIndex;
  INT trackEvents[2] = {0, 0};
  D3DXVECTOR3 position{0, 0, 0};
  D3DXVECTOR3 scale{1, 1, 1};
  D3DXVECTOR3 rotation{0, 0, 0};
  std::unique_ptr<std::map<std::string, D3DObjectEventRecord>> events;
  std::unique_ptr<D3DObjectHandler> eventHandler;
  D3DObjectEventCallback eventCallback;
  void* eventValue = nullptr;
  INT animation = -1;
  double period = 0;
  D3DFrame* frameRoot = nullptr;
  D3DXMATRIXA16 baseTransform;
  D3DXMATRIXA16 world;
  D3DObjectUnloadCallback unloadCallback;
  void* unloadValue = nullptr;

  // Every object in creation order (under g_MeshLock).
  static std::vector<D3DObject*>& List();

  static HRESULT Create(D3DObject** out, const char* path);
  HRESULT Load(const char* path);
  HRESULT LoadObject(const char* path);
  // The same from bytes in memory (the path names textures and log lines).
  HRESULT LoadObjectFromMemory(const void* bytes, DWORD count, const char* path);
  static D3DObject* Find(const char* name);
  D3DObject* Duplicate();
  LONG AddRef() { return ++refCount; }
  // The last reference unloads and frees the object; dropped on a skinning
  // worker, it is handed to the main thread (ReleaseDeferred).
  LONG Release();
  void Unload();
  HRESULT SetAnimation(INT index, double transition);
  INT FindAnimation(const char* name) const;
  double GetAnimationPeriod(INT index) const;
  HRESULT Advance(double dt);
  HRESULT Render();
  bool SetAlpha(INT alpha);
  D3DXFRAME* FindFrame(const char* suffix) const;
  HRESULT AssignEvent();

  // The hierarchy and the skinning pool.
  static HRESULT BindBones(D3DXFRAME* root);
  static void UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent);
  HRESULT QueueSkinning(D3DMesh* container);
  static void WaitSkinning();
  static void StopSkinningPool();
  // Frees the objects whose last reference went on a worker (main thread).
  static void ReleaseDeferred();
  // Workers the pool starts with for a number of physical cores.
  static UINT SkinningWorkerCount(UINT physicalCores);
  // Workers running now (0 before the first queued skinning).
  static UINT SkinningWorkersRunning();

  D3DObject();
  ~D3DObject();
  D3DObject(const D3DObject&) = delete;
  D3DObject& operator=(const D3DObject&) = delete;
};

namespace d3d_object_detail {
// Lower-cases ASCII letters, and the double-byte letters of code page 932
// that have a lower case, leaving trail bytes alone.
std::string LowerName(const char* text);
}  // namespace d3d_object_detail
