/*
 * Loads X-file models, plays and cross-fades their animations, and spreads mesh skinning over
 * worker threads. Loading builds the frames, points skinned meshes at the frames' matrices, then
 * rebuilds the animation sets with event keys in them. From there SetAnimation fills a track,
 * Advance moves the controller and recomputes the matrices, and Render draws once queued skinning
 * is done. Keys passed during Advance come back through the handler as sounds or callbacks. The
 * object list is shared under g_MeshLock, the skinning queue under the pool's own lock.
 */
#include "platform/d3d/d3d_object.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/sys/sys.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/sound/DirectSound.h"
#include "platform/files/local_memory.h"


namespace {

using mesh_lock_t = std::lock_guard<std::recursive_mutex>;

host::x::guid_t Guid(const char* text) {
  host::x::guid_t g;
  host::x::guid_t::parse(text, g);
  return g;
}
const host::x::guid_t kObjectTransform = Guid("DC2BED6E-02A4-41C5-98E9-A38269DE0459");
const host::x::guid_t kAnimationEvents = Guid("46787183-A277-4CCB-B4FB-FA4ECA5676F6");
const host::x::guid_t kMeshMaterialName = Guid("DC475F64-B932-4f21-95D2-9254B8D0157D");

// Radians per degree: an angle of 90 in the file becomes 90 x 0.017453292 = 1.5708.
constexpr float kDegree = 0.017453292f;

// Event keys carry the entry's number (plus 2: null is the end key and 1 a
// plain marker), not a pointer into the records of the object that built
// the sets, because duplicates share the sets and outlive their source.
void* EntryDatum(std::size_t index) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index + 2)); }

// Set at the start of WorkerMain; Release reads it to choose between freeing the object at once
// and handing it over through g_Deferred.
thread_local bool t_skinningWorker = false;

// Separate from the pool's lock, because a worker drops its object reference while holding that
// one and Release then has to add to g_Deferred.
std::mutex g_DeferredLock;
std::vector<D3DObject*> g_Deferred;

const char* NameOrNone(const D3DObject* o) { return o->name.empty() ? "(no name)" : o->name.c_str(); }

void LogAnimationFailure(HRESULT hr, const char* op, const D3DObject* o, INT index) {
  print_log("%s: %s \"%s:%d\"", op, HResultToText(hr), NameOrNone(o), index);
}

// Maps lower-cased set names to controller indices. Of two sets with the same name the first wins,
// since emplace keeps an existing key. Must run again whenever sets are registered anew.
void IndexAnimations(D3DObject* o) {
  o->animationIndex.clear();
  o->animationCount = 0;
  if (!o->controller) return;
  const UINT n = o->controller->GetNumAnimationSets();
  for (UINT i = 0; i < n; ++i) {
    com_ptr<ID3DXAnimationSet> set;
    // A set that can't be fetched is skipped, but i still counts it, so the others keep the index
    // the controller knows them by.
    if (FAILED(o->controller->GetAnimationSet(i, &set))) continue;
    o->animationIndex.emplace(d3d_object_detail::LowerName(set->GetName()), static_cast<INT>(i));
  }
  o->animationCount = n;
}

// Angles are in radians. With row vectors the leftmost factor applies first: scale, then the turns
// about Y, X and Z, then the move.
D3DXMATRIX SrtMatrix(const D3DXVECTOR3& s, const D3DXVECTOR3& r, const D3DXVECTOR3& t) {
  D3DXMATRIX ms, ry, rx, rz, mt;
  D3DXMatrixScaling(&ms, s.x, s.y, s.z);
  D3DXMatrixRotationY(&ry, r.y);
  D3DXMatrixRotationX(&rx, r.x);
  D3DXMatrixRotationZ(&rz, r.z);
  D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
  return ms * ry * rx * rz * mt;
}

// The program's templates met while loading.
class D3DObjLoadUserData final : public ID3DXLoadUserData {
 public:
  explicit D3DObjLoadUserData(D3DObject* object) : object_(object) {}

  // Called by the X-file loader for data outside the frames. Types other than the two handled here
  // are accepted and ignored, so that foreign data doesn't fail the load.
  HRESULT LoadTopLevelData(ID3DXFileData* data) override {
    host::x::guid_t type;
    data->GetType(&type);
    host::x::reader_t r(data->data());
    if (type == kObjectTransform) {
      // Three scale factors, three angles in degrees (x, y, z) and three offsets. The angles are
      // stored x first but applied y first, hence the indices 4, 3, 5 below.
      float v[9];
      for (float& f : v) f = r.real();
      if (!r.ok) return log_fail(E_FAIL, "D3DObjLoadUserData::LoadTopLevelData");
      D3DXMATRIX ms, ry, rx, rz, mt;
      D3DXMatrixScaling(&ms, v[0], v[1], v[2]);
      D3DXMatrixRotationY(&ry, v[4] * kDegree);
      D3DXMatrixRotationX(&rx, v[3] * kDegree);
      D3DXMatrixRotationZ(&rz, v[5] * kDegree);
      D3DXMatrixTranslation(&mt, v[6], v[7], v[8]);
      object_->baseTransform = ms * ry * rx * rz * mt;
      return S_OK;
    }
    if (type == kAnimationEvents) {
      const std::string set = r.text();
      D3DObjectEventRecord record;
      record.mode = r.dword();
      const DWORD count = r.dword();
      // An entry takes three DWORDs, 12 bytes. Dividing what is left, rather than multiplying the
      // count, can't overflow: with 30 bytes left, 30 / 12 = 2, so a count of 3 is refused before
      // anything is read.
      if (!r.ok || r.left() / 12 < count) return log_fail(E_FAIL, "D3DObjLoadUserData::LoadTopLevelData");
      for (DWORD i = 0; i < count; ++i) {
        // Braced initialisers are evaluated left to right, so the reads follow the file's order:
        // time, kind, value.
        D3DObjectEvent e{r.dword(), r.dword(), r.dword(), nullptr};
        if (e.kind == 0 && D3DObjectSound().CreateWaveBuffer) {
          char sound[16];
          // Value 7 gives "se007". Even the longest int, 11 characters with its sign, fits the 16
          // bytes with the prefix and terminator.
          std::snprintf(sound, sizeof sound, "se%03d", static_cast<int>(e.value));
          const char* path = DataPathA(g_PathTableA, 9, sound);
          if (path) e.sound = D3DObjectSound().CreateWaveBuffer(path);
        }
        record.entries.push_back(std::move(e));
      }
      if (!object_->events) object_->events = std::make_unique<std::map<std::string, D3DObjectEventRecord>>();
      object_->events->emplace(set, std::move(record));  // an existing name keeps its first record
      return S_OK;
    }
    return S_OK;
  }

  HRESULT LoadFrameChildData(D3DXFRAME*, ID3DXFileData*) override { return S_OK; }

  // The cast holds because containers of this load come from AllocateHierarchy, which makes them
  // as D3DMesh.
  HRESULT LoadMeshChildData(D3DXMESHCONTAINER* container, ID3DXFileData* data) override {
    host::x::guid_t type;
    data->GetType(&type);
    if (type != kMeshMaterialName || !container) return S_OK;
    auto* m = static_cast<D3DMesh*>(container);
    SIZE_T size = 0;
    const void* bytes = nullptr;
    data->Lock(&size, &bytes);
    // Anything shorter than 4 bytes can't hold the leading count.
    if (size <= 3) return log_fail(E_FAIL, "D3DObjLoadUserData::LoadMeshChildData");
    host::x::reader_t r(static_cast<const std::uint8_t*>(bytes), size);
    const DWORD n = r.dword();
    // Sized to the materials on the first record; a later record for the same mesh overwrites
    // names in place instead of clearing them.
    if (!m->hasMaterialNames) m->materialNames.assign(m->NumMaterials, std::string());
    m->hasMaterialNames = true;
    // Names beyond the material count are ignored, and materials without a name keep an empty one.
    // A record cut short keeps the names read so far.
    for (DWORD i = 0; i < std::min(n, m->NumMaterials); ++i) {
      std::string name = r.text();
      if (!r.ok) break;
      m->materialNames[i] = std::move(name);
    }
    return S_OK;
  }

 private:
  D3DObject* object_;
};

// ---------------------------------------------------------------------------
// The skinning pool.

struct SkinWorker {
  std::thread thread;
  // True while the worker waits for work or has left its loop; WaitSkinning returns when this
  // holds for the whole pool.
  bool idle = false;
  bool wake = true;  // signalled when made
};

struct SkinPool {
  // Guards the other members here and the flags of the workers.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<SkinWorker>> workers;
  // Holding a reference to the object keeps the mesh alive until a worker has skinned it.
  std::map<D3DMesh*, com_ptr<D3DObject>> queue;
  // Meshes being skinned right now, outside the lock. A mesh queued again meanwhile must wait, or
  // two workers would write to it at once.
  std::set<D3DMesh*> skinning;
  // Index of the worker woken last, where the next search for an idle one begins.
  std::size_t start = 0;
  bool stop = false;
};

// Made on first use. Destroying a std::thread that is still joinable ends the process, so
// StopSkinningPool has to run before statics are destroyed once workers exist.
SkinPool& Pool() {
  static SkinPool pool;
  return pool;
}

// Drains the queue, reports idle, sleeps until woken, and repeats until stopped. The lock is held
// except while skinning, sleeping or yielding.
void WorkerMain(std::size_t index) {
  t_skinningWorker = true;
  SkinPool& pool = Pool();
  std::vector<D3DXMATRIX> scratch;
  std::unique_lock<std::mutex> lock(pool.lock);
  // QueueSkinning holds the lock until the whole pool is made, so this entry exists by now. The
  // reference stays good when the vector changes, as the worker itself lives on the heap.
  SkinWorker& self = *pool.workers[index];
  for (;;) {
    self.idle = false;
    while (!pool.queue.empty()) {
      auto it = std::find_if(pool.queue.begin(), pool.queue.end(),
                             [&](const auto& entry) { return !pool.skinning.count(entry.first); });
      if (it == pool.queue.end()) {
        // What is left in the queue is being skinned by other workers. They need the lock to take
        // their mesh out of `skinning`, so it is let go during the pause.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        lock.lock();
        continue;
      }
      D3DMesh* mesh = it->first;
      // Taken out of the queue before the erase, so that the object and its mesh outlive the
      // unlocked skinning below.
      com_ptr<D3DObject> object = std::move(it->second);
      pool.queue.erase(it);
      pool.skinning.insert(mesh);
      lock.unlock();
      D3DMesh::Skin(mesh, scratch);
      lock.lock();
      pool.skinning.erase(mesh);
      object.reset();  // under the lock, as the queue's entries are
    }
    if (pool.stop) break;
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
    // A wake that came while this worker was busy skips the sleep and sends it over the queue once
    // more. Otherwise it reports idle, which WaitSkinning may be waiting for on the same condition
    // variable; hence notify_all, as a single notification could reach the wrong waiter.
    if (!self.wake) {
      self.idle = true;
      pool.changed.notify_all();
      pool.changed.wait(lock, [&] { return self.wake || pool.stop; });
    }
    self.wake = false;
    if (pool.stop && pool.queue.empty()) break;
  }
  self.idle = true;
  pool.changed.notify_all();
}

}  // namespace

namespace d3d_object_detail {

// Null gives an empty string. A lead byte at the very end, with no trail byte after it, is left as
// it is.
std::string LowerName(const char* text) {
  std::string out = text ? text : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (lead && i + 1 < out.size()) {
      // Lead and trail byte form one code. Full-width A, 0x8260, becomes 0x8281. The Cyrillic
      // letters shift by 0x30 up to 0x844E, which gives 0x847E, and by 0x31 from 0x844F, which
      // gives 0x8480, because 0x7F is not a valid trail byte.
      const unsigned code = c << 8 | static_cast<unsigned char>(out[i + 1]);
      unsigned lower = code;
      if (code >= 0x8260 && code <= 0x8279) lower = code + 0x21;                     // full-width Latin
      else if (code >= 0x839F && code <= 0x83B6) lower = code + 0x20;                // Greek
      else if (code >= 0x8440 && code <= 0x8460) lower = code + (code >= 0x844F ? 0x31 : 0x30);  // Cyrillic
      out[i] = static_cast<char>(lower >> 8);
      out[i + 1] = static_cast<char>(lower & 0xFF);
      // Steps over the trail byte, which may look like an ASCII capital: in 0x83 0x41 the 0x41
      // would otherwise turn into 0x61 and name another character.
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace d3d_object_detail

namespace {

D3DObjectSoundHooks DeviceSoundHooks() {
  D3DObjectSoundHooks hooks;
  hooks.CreateWaveBuffer = [](const char* path) -> std::shared_ptr<void> {
    DSSound* buffer = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(path, &buffer, 0x80, 0, 1.0f)) || !buffer) return nullptr;
    // The pointer is typeless to its holders, so the deleter carries the real type and releases
    // the buffer with the last copy.
    return std::shared_ptr<void>(buffer, smart_ptr::t_releaser_t<DSSound>());
  };
  hooks.Play = [](void* buffer) { static_cast<DSSound*>(buffer)->Play(false); };
  return hooks;
}

}  // namespace

// Returns the shared hooks by reference, so a caller can replace or empty them. That is why both
// uses test a hook before calling it.
D3DObjectSoundHooks& D3DObjectSound() {
  static D3DObjectSoundHooks hooks = DeviceSoundHooks();
  return hooks;
}

// ---------------------------------------------------------------------------
// Records and lists.

std::vector<D3DObject*>& D3DObject::List() {
  static std::vector<D3DObject*> list;
  return list;
}

// The count starts at 1 for the creator, so a new object is attached to a com_ptr, not shared.
// Registering here makes it visible to Find before anything is loaded.
D3DObject::D3DObject() {
  D3DXMatrixIdentity(&baseTransform);
  D3DXMatrixIdentity(&world);
  mesh_lock_t lock(g_MeshLock);
  List().push_back(this);
}

D3DObject::~D3DObject() {
  mesh_lock_t lock(g_MeshLock);
  auto& list = List();
  // Finds nothing when Unload has already taken the object off the list.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Returns the references left. At zero on a worker the object stays whole, with its count at 0,
// until ReleaseDeferred frees it.
LONG D3DObject::Release() {
  const LONG left = --refCount;
  if (left > 0) return left;
  if (t_skinningWorker) {
    // GPU objects are freed on the main thread only.
    std::lock_guard<std::mutex> lock(g_DeferredLock);
    g_Deferred.push_back(this);
    return 0;
  }
  Unload();
  delete this;
  return 0;
}

void D3DObject::ReleaseDeferred() {
  std::vector<D3DObject*> due;
  {
    std::lock_guard<std::mutex> lock(g_DeferredLock);
    // Swapped out so that the lock isn't held during Unload, which takes g_MeshLock and runs the
    // owner's callback.
    due.swap(g_Deferred);
  }
  for (D3DObject* o : due) {
    o->Unload();
    delete o;
  }
}

// Compares whole names without regard to case and returns the oldest match. No reference is added,
// so a caller that keeps the pointer must call AddRef.
D3DObject* D3DObject::Find(const char* text) {
  if (!text) return nullptr;
  mesh_lock_t lock(g_MeshLock);
  for (D3DObject* o : List())
    if (o->name.size() == std::strlen(text) && strcasecmp(o->name.c_str(), text) == 0) return o;
  return nullptr;
}

// On success the caller owns the one reference. On failure `out` stays null and the half-loaded
// object is released here.
HRESULT D3DObject::Create(D3DObject** out, const char* path) {
  *out = nullptr;
  auto o = com_ptr<D3DObject>::attach(new (std::nothrow) D3DObject());
  if (!o) return E_OUTOFMEMORY;
  const HRESULT hr = o->Load(path);
  if (FAILED(hr)) return hr;
  *out = o.detach();
  return S_OK;
}

HRESULT D3DObject::Load(const char* file) {
  HRESULT hr = LoadObject(file);
  if (SUCCEEDED(hr) && controller) hr = AssignEvent();
  if (FAILED(hr)) log_fail_path(hr, "D3DObject::Load", file);
  return hr;
}

HRESULT D3DObject::LoadObject(const char* file) {
  if (g_SkinningPending) WaitSkinning();
  DWORD size = 0;
  void* bytes = file ? LoadFileA(file, &size, 0) : nullptr;
  // An empty file counts as a failure, yet may still have come with a buffer that needs freeing.
  if (!bytes || size == 0) {
    if (bytes) LocalFree(bytes);
    return log_fail_path(E_FAIL, "D3DObject::LoadObject", file);
  }
  const HRESULT hr = LoadObjectFromMemory(bytes, size, file);
  LocalFree(bytes);
  return hr;
}

// Builds frames, meshes and controller, then binds the bones. On failure neither frames nor
// controller remain.
HRESULT D3DObject::LoadObjectFromMemory(const void* bytes, DWORD count, const char* file) {
  if (g_SkinningPending) WaitSkinning();
  path = file ? file : "";
  AllocateHierarchy alloc(this);
  // Read ahead of the hierarchy, because the loader calls back into `alloc` while it builds the
  // meshes.
  alloc.LoadMaterialNames(bytes, count);
  D3DObjLoadUserData user(this);
  D3DXFRAME* root = nullptr;
  com_ptr<ID3DXAnimationController> animations;
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(bytes, count, D3DXMESH_MANAGED, device, &alloc, &user, &root,
                                                  &animations);
  if (SUCCEEDED(hr)) {
    frameRoot = static_cast<D3DFrame*>(root);
    controller = std::move(animations);
    // Needs the finished hierarchy: a bone may be a frame that comes after the mesh using it.
    hr = BindBones(frameRoot);
  }
  if (FAILED(hr)) {
    if (frameRoot) D3DXFrameDestroy(frameRoot, &alloc);
    frameRoot = nullptr;
    controller = nullptr;
    return log_fail_path(hr, "D3DObject::LoadObject", file);
  }
  // A name set beforehand is kept. Otherwise it is the part after the last separator:
  // "data/model/a.x" gives "a.x", and a path without one is used whole.
  if (name.empty()) {
    const std::size_t cut = path.find_last_of("\\/");
    name = cut == std::string::npos ? path : path.substr(cut + 1);
  }
  // Serves callers that use LoadObject without Load; under Load, AssignEvent builds the index
  // again.
  if (controller && animationIndex.empty()) IndexAnimations(this);
  return S_OK;
}

void D3DObject::Unload() {
  mesh_lock_t lock(g_MeshLock);
  // Runs first, while name, frames and controller are still there for the callback to look at. It
  // runs under g_MeshLock, which is recursive, so it may take that lock again on this thread.
  if (unloadCallback) unloadCallback(this, unloadValue);
  // The root's count stands for the whole hierarchy, which goes with its last holder.
  if (frameRoot && --frameRoot->refCount == 0) {
    AllocateHierarchy alloc(this);
    D3DXFrameDestroy(frameRoot, &alloc);
  }
  frameRoot = nullptr;
  controller = nullptr;
  path.clear();
  name.clear();
  animationIndex.clear();
  events.reset();
  eventHandler.reset();
  auto& list = List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---------------------------------------------------------------------------
// Frames.

HRESULT D3DObject::BindBones(D3DXFRAME* frame) {
  D3DXFRAME* root = frame;
  HRESULT result = S_OK;
  // The lambda receives itself as `self` in order to recurse. Once `result` is a failure the loops
  // on the outer levels end too.
  auto bind = [&](auto&& self, D3DXFRAME* f) -> void {
    for (; f && SUCCEEDED(result); f = f->pFrameSibling) {
      for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
        auto* m = static_cast<D3DMesh*>(c);
        if (!m->pSkinInfo) continue;
        const DWORD n = m->pSkinInfo->GetNumBones();
        m->boneMatrices.assign(n, nullptr);
        for (DWORD i = 0; i < n; ++i) {
          // Looked up by name from the root given, so calling this on a copied hierarchy ties its
          // meshes to the copy's own frames.
          auto* bone = static_cast<D3DFrame*>(D3DXFrameFind(root, m->pSkinInfo->GetBoneName(i)));
          if (!bone) {
            result = E_FAIL;
            print_log("%s: %s \"%s\"", "D3DObject::BindBones", "bone frame missing", m->pSkinInfo->GetBoneName(i));
            return;
          }
          // Stores the address, not the value: later matrix updates reach the mesh without binding
          // again, and the frames must stay where they are for as long as the mesh is used.
          m->boneMatrices[i] = &bone->combined;
        }
      }
      self(self, f->pFrameFirstChild);
    }
  };
  bind(bind, frame);
  return result;
}

// Siblings share `parent`, while children receive this frame's combined matrix, so parents must be
// done first. A child moved by 1 under a parent at 10 ends up at 11.
void D3DObject::UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent) {
  for (D3DXFRAME* f = frame; f; f = f->pFrameSibling) {
    auto* d = static_cast<D3DFrame*>(f);
    d->combined = f->TransformationMatrix * *parent;
    UpdateFrameMatrices(f->pFrameFirstChild, &d->combined);
  }
}

// Matches the end of the name without regard to case, so "hand" finds "Bip_Hand". Siblings are
// searched before children, and the first hit wins; an empty suffix matches the root.
D3DXFRAME* D3DObject::FindFrame(const char* suffix) const {
  if (!suffix) return nullptr;
  const std::string want = d3d_object_detail::LowerName(suffix);
  auto find = [&](auto&& self, D3DXFRAME* f) -> D3DXFRAME* {
    if (!f) return nullptr;
    const std::string have = d3d_object_detail::LowerName(f->Name ? f->Name : "");
    if (have.size() >= want.size() && have.compare(have.size() - want.size(), want.size(), want) == 0) return f;
    if (D3DXFRAME* hit = self(self, f->pFrameSibling)) return hit;
    return self(self, f->pFrameFirstChild);
  };
  return find(find, frameRoot);
}

// Stops at the first container that fails, without undoing those before it. An object without
// frames gives true.
bool D3DObject::SetAlpha(INT alpha) {
  bool ok = true;
  auto visit = [&](auto&& self, D3DXFRAME* f) -> void {
    for (; f && ok; f = f->pFrameSibling) {
      for (D3DXMESHCONTAINER* c = f->pMeshContainer; c && ok; c = c->pNextMeshContainer)
        ok = SUCCEEDED(D3DMesh::SetAlpha(static_cast<D3DMesh*>(c), alpha));
      self(self, f->pFrameFirstChild);
    }
  };
  visit(visit, frameRoot);
  return ok;
}

// ---------------------------------------------------------------------------
// Animation.

INT D3DObject::FindAnimation(const char* text) const {
  auto it = animationIndex.find(d3d_object_detail::LowerName(text));
  return it == animationIndex.end() ? -1 : it->second;
}

// A negative index asks for the period of the current animation. Failure gives -1, which
// SetAnimation tests for.
double D3DObject::GetAnimationPeriod(INT index) const {
  if (index < 0) return period;
  com_ptr<ID3DXAnimationSet> set;
  if (!controller || FAILED(controller->GetAnimationSet(static_cast<UINT>(index), &set))) return -1.0;
  return set->GetPeriod();
}

// Replaces the controller's sets with compressed ones that carry callback keys, since such keys
// are handed over when a set is created. Playback time starts again at 0.
HRESULT D3DObject::AssignEvent() {
  if (!controller) return log_fail(E_FAIL, "D3DObject::AssignEvent");
  const UINT count = controller->GetNumAnimationSets();
  // Both lists stay until the end, so a failure midway leaves the controller with its old sets.
  std::vector<com_ptr<ID3DXAnimationSet>> old(count), made(count);
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count && SUCCEEDED(hr); ++i) {
    hr = controller->GetAnimationSet(i, &old[i]);
    if (FAILED(hr)) break;
    ID3DXAnimationSet* set = old[i];
    const double ticks = set->GetSourceTicksPerSecond();
    const double periodTicks = set->GetPeriod() * ticks;
    std::vector<D3DXKEY_CALLBACK> keys;
    if (events) {
      // Matches the name exactly as the file spells it, case included, unlike FindAnimation.
      auto it = events->find(set->GetName());
      if (it != events->end())
        for (std::size_t k = 0; k < it->second.entries.size(); ++k)
          keys.push_back({static_cast<float>(it->second.entries[k].time), EntryDatum(k)});
    }
    // The end key, one thirtieth of a second before the end. A 2-second set at 4800 ticks per
    // second has 9600 ticks and gets its key at 9600 - 160 = 9440.
    keys.push_back({static_cast<float>(periodTicks - ticks * (1.0 / 30.0)), nullptr});
    com_ptr<ID3DXBuffer> data;
    // After an earlier run the sets are already compressed, so their data is taken as it is
    // instead of being compressed again.
    hr = (flags & kEventsAssigned) ? set->GetCompressedData(&data) : set->Compress(D3DXCOMPRESS_DEFAULT, 0, nullptr, &data);
    if (FAILED(hr)) break;
    hr = D3DXCreateCompressedAnimationSet(set->GetName(), ticks, set->GetPlaybackType(), data,
                                          static_cast<UINT>(keys.size()), keys.data(), &made[i]);
  }
  if (SUCCEEDED(hr)) {
    for (UINT i = 0; i < count; ++i) {
      // Removed before its replacement is added, because a controller holds a fixed maximum number
      // of sets.
      controller->UnregisterAnimationSet(old[i]);
      controller->RegisterAnimationSet(made[i]);
    }
    flags |= kEventsAssigned;
  }
  old.clear();
  made.clear();
  if (FAILED(hr)) return log_fail(hr, "D3DObject::AssignEvent");
  // Makes the next Advance pose the frames even when no time has passed.
  flags |= kAnimationChanged;
  time = 0;
  controller->ResetTime();
  if (!eventHandler) eventHandler = std::make_unique<D3DObjectHandler>(this);
  IndexAnimations(this);
  return S_OK;
}

// Called from inside AdvanceTime when a track passes a key. Tracks whose trackEvents entry is 0
// stay silent, which mutes an animation that is fading out.
HRESULT D3DObjectHandler::HandleCallback(UINT trackNo, void* datum) {
  D3DObject* o = object_;
  if (trackNo > 1 || !o->trackEvents[trackNo] || !o->controller) return S_OK;
  com_ptr<ID3DXAnimationSet> set;
  o->controller->GetTrackAnimationSet(trackNo, &set);
  const std::string setName = set ? set->GetName() : "";
  const D3DObjectEventRecord* record = nullptr;
  if (o->events) {
    auto it = o->events->find(setName);
    if (it != o->events->end()) record = &it->second;
  }
  if (!datum) {
    // When the file brought event records, they alone decide, and a set without a record isn't
    // held. Without them the object's flag decides, provided bits 29 to 31 are clear.
    const bool hold = o->events ? (record && record->mode == 1)
                                : ((o->flags & D3DObject::kHoldLastFrame) && !(o->flags & 0xE0000000u));
    if (hold) {
      ID3DXAnimationController* c = o->controller;
      HRESULT hr = c->SetTrackEnable(o->track, TRUE);
      // Parks the track at its end and then disables it, so the last pose stays in the frames. Its
      // events are off until SetAnimation starts a track again.
      if (SUCCEEDED(hr)) hr = c->SetTrackPosition(o->track, o->period);
      if (SUCCEEDED(hr)) hr = c->SetTrackSpeed(o->track, 1.0f);
      if (SUCCEEDED(hr)) hr = c->SetTrackWeight(o->track, 1.0f);
      if (SUCCEEDED(hr)) hr = c->SetTrackEnable(o->track, FALSE);
      if (FAILED(hr)) log_fail(hr, "D3DObject::ResetAnimation");
      o->trackEvents[o->track] = 0;
    }
  }
  if (trackNo != o->track) o->trackEvents[trackNo] = 0;
  const auto code = reinterpret_cast<std::uintptr_t>(datum);
  const D3DObjectEvent* entry = nullptr;
  // Undoes EntryDatum. With 3 entries the codes 2 to 4 are valid; 0, 1 and 5 leave `entry` null,
  // and the callback then gets the raw datum.
  if (code >= 2 && record && code - 2 < record->entries.size()) entry = &record->entries[code - 2];
  // An entry whose sound is played ends here; one of kind 0 without a buffer still goes to the
  // callback.
  if (entry && entry->kind == 0 && entry->sound) {
    if (D3DObjectSound().Play) D3DObjectSound().Play(entry->sound.get());
    return S_OK;
  }
  if (o->eventCallback)
    o->eventCallback(o, setName.c_str(), entry ? const_cast<D3DObjectEvent*>(entry) : datum, o->eventValue);
  return S_OK;
}

// Starts an animation on the track not in use and fades over to it in `transition` seconds. A bad
// index fails before the running animation is touched.
HRESULT D3DObject::SetAnimation(INT index, double transition) {
  if (!controller) {
    LogAnimationFailure(E_FAIL, "D3DObject::SetAnimation", this, index);
    return E_FAIL;
  }
  ID3DXAnimationController* c = controller;
  const double now = c->GetTime();
  // Switches between tracks 0 and 1.
  const DWORD old = track, fresh = track ^ 1u;
  com_ptr<ID3DXAnimationSet> set;
  HRESULT hr = index >= 0 ? c->GetAnimationSet(static_cast<UINT>(index), &set) : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) hr = c->SetTrackAnimationSet(fresh, set);
  const double newPeriod = set ? set->GetPeriod() : 0;
  set = nullptr;
  if (FAILED(hr)) {
    LogAnimationFailure(hr, "D3DObject::SetAnimation", this, index);
    return hr;
  }
  // The fade may not outlast the new animation: 0.5 with a period of 0.3 becomes 0.3. Written as a
  // negation so that NaN is caught as well.
  if (!(transition < newPeriod)) transition = newPeriod;
  // With no animation before it there is nothing to fade from, so the switch is immediate, as it
  // is for a zero or negative time.
  if (animation == -1 || !(transition > 0)) transition = 0;
  // Drops keys of an earlier fade. If one begun at 10.0 is to disable track 0 at 10.5 and a new
  // call at 10.2 reuses that track, the old key would cut the new animation off.
  c->UnkeyAllTrackEvents(old);
  c->UnkeyAllTrackEvents(fresh);
  if (transition > 0) {
    D3DXTRACK_DESC desc;
    c->GetTrackDesc(old, &desc);
    const double oldPeriod = GetAnimationPeriod(animation);
    // Pulled back to the last value below the period, because a looping set at exactly its period
    // shows its first frame again.
    if (oldPeriod >= 0 && desc.Position >= oldPeriod)
      c->SetTrackPosition(old, std::max(0.0, std::nextafter(oldPeriod, 0.0)));
    // A track held on its last frame was disabled, and has to be on to be blended. Speed 0 then
    // freezes its pose while the weight falls.
    if (!desc.Enable) c->SetTrackEnable(old, TRUE);
    c->SetTrackSpeed(old, 0.0f);
    c->KeyTrackEnable(old, FALSE, now + transition);
    c->KeyTrackWeight(old, 0.0f, now, transition, D3DXTRANSITION_LINEAR);
    c->SetTrackEnable(fresh, TRUE);
    c->SetTrackPosition(fresh, 0.0);
    c->SetTrackSpeed(fresh, 1.0f);
    c->KeyTrackWeight(fresh, 1.0f, now, transition, D3DXTRANSITION_LINEAR);
  } else {
    c->SetTrackEnable(old, FALSE);
    c->SetTrackSpeed(old, 0.0f);
    c->SetTrackWeight(old, 0.0f);
    c->SetTrackEnable(fresh, TRUE);
    c->SetTrackPosition(fresh, 0.0);
    c->SetTrackSpeed(fresh, 1.0f);
    c->SetTrackWeight(fresh, 1.0f);
  }
  animation = index;
  period = newPeriod;
  time = 0;
  trackEvents[old] = 0;
  trackEvents[fresh] = 1;
  flags |= kAnimationChanged;
  track = fresh;
  return S_OK;
}

// Moves the animation, then rebuilds the world matrix, then the frame matrices, each when its flag
// asks for it. The order matters, as the first two steps raise kFramesDirty for the last.
HRESULT D3DObject::Advance(double dt) {
  if (controller && (dt > 0 || (flags & kAnimationChanged))) {
    time += dt;
    constexpr double kStep = 1.0 / 30.0;
    double left = dt > 0 ? dt : 0;
    // Long intervals are cut into steps of at most 1/30 second: 0.08 becomes two full steps and a
    // rest of about 0.0133.
    while (left >= kStep) {
      controller->AdvanceTime(kStep, eventHandler.get());
      left -= kStep;
    }
    // Runs even with nothing left, so that a newly set animation poses the frames at dt 0.
    controller->AdvanceTime(left, eventHandler.get());
    flags &= ~kAnimationChanged;
    flags |= kFramesDirty;
  }
  if (flags & kWorldDirty) {
    // The file's own transform applies first, then the object's scale, rotation and position.
    world = baseTransform * SrtMatrix(scale, rotation, position);
    flags &= ~kWorldDirty;
    flags |= kFramesDirty;
  }
  if (flags & kFramesDirty) {
    if (frameRoot) UpdateFrameMatrices(frameRoot, &world);
    flags &= ~kFramesDirty;
  }
  return S_OK;
}

HRESULT D3DObject::Render() {
  if (g_SkinningPending) {
    WaitSkinning();
  } else {
    std::lock_guard<std::mutex> lock(Pool().lock);  // no worker is inside a mesh
  }
  ReleaseDeferred();
  if (!frameRoot) return log_fail(E_FAIL, "D3DObject::Render");
  const HRESULT hr = D3DMesh::Draw(frameRoot);
  if (FAILED(hr)) return log_fail(hr, "D3DObject::Render");
  return S_OK;
}

// The copy gets its own frames, containers and controller, and one reference that the caller owns.
// The unload callback is not carried over.
D3DObject* D3DObject::Duplicate() {
  auto o = com_ptr<D3DObject>::attach(new (std::nothrow) D3DObject());
  if (!o) return nullptr;
  if (g_SkinningPending) WaitSkinning();
  o->flags = flags;
  o->name = name;
  o->path = path;
  AllocateHierarchy alloc(o);
  HRESULT hr = S_OK;
  if (frameRoot) {
    o->frameRoot = alloc.CopyFrame(frameRoot);
    // The copied meshes need pointers to the matrices of the copied frames, not the source's.
    hr = o->frameRoot ? BindBones(o->frameRoot) : E_FAIL;
  }
  if (SUCCEEDED(hr) && controller) {
    hr = controller->CloneAnimationController(controller->GetMaxNumAnimationOutputs(),
                                              controller->GetMaxNumAnimationSets(), controller->GetMaxNumTracks(),
                                              controller->GetMaxNumEvents(), &o->controller);
    // Connects the cloned controller to the copy's frames by name, so that advancing it moves the
    // copy.
    if (SUCCEEDED(hr)) hr = D3DXFrameRegisterNamedMatrices(o->frameRoot, o->controller);
  }
  if (FAILED(hr)) {
    log_fail(hr, "D3DObject::Duplicate");
    return nullptr;
  }
  o->time = time;
  o->track = track;
  o->animationCount = animationCount;
  o->animationIndex = animationIndex;
  // The copy stands still in the copied pose until SetAnimation enables a track.
  if (o->controller)
    for (UINT t = 0; t < o->controller->GetMaxNumTracks(); ++t) o->controller->SetTrackEnable(t, FALSE);
  o->position = position;
  o->scale = scale;
  o->rotation = rotation;
  // The records are copied, but their sound buffers are shared between both objects.
  if (events) o->events = std::make_unique<std::map<std::string, D3DObjectEventRecord>>(*events);
  // A handler points at one object, so the copy needs its own.
  if (eventHandler) o->eventHandler = std::make_unique<D3DObjectHandler>(o);
  o->eventCallback = eventCallback;
  o->eventValue = eventValue;
  o->animation = animation;
  o->period = period;
  o->baseTransform = baseTransform;
  o->world = world;
  return o.detach();
}

// ---------------------------------------------------------------------------
// Queueing, waiting and stopping.

UINT D3DObject::SkinningWorkerCount(UINT cores) {
  // One fewer than the cores, kept between 2 and 8: 0 or 1 core gives 2, 4 give 3, 16 give 8.
  // Raising 0 to 1 first keeps the subtraction from going negative.
  const int n = static_cast<int>(std::max<UINT>(cores, 1)) - 1;
  return static_cast<UINT>(std::clamp(n, 2, 8));
}

UINT D3DObject::SkinningWorkersRunning() {
  std::lock_guard<std::mutex> lock(Pool().lock);
  return static_cast<UINT>(Pool().workers.size());
}

// Skins at once outside a batch. Inside one it queues the container and wakes a worker, and the
// result may be used only after WaitSkinning.
HRESULT D3DObject::QueueSkinning(D3DMesh* container) {
  if (g_SkinningBatchDepth <= 0) return D3DMesh::SkinNow(container);
  if (!container || !container->pSkinInfo) return S_OK;
  SkinPool& pool = Pool();
  // Held to the end of the function, so new threads block on it until the pool is complete.
  std::lock_guard<std::mutex> lock(pool.lock);
  // A container queued twice keeps one entry, holding the latest object.
  pool.queue.insert_or_assign(container, com_ptr<D3DObject>::share(this));
  pool.stop = false;
  g_WaitForSkinning = &D3DObject::WaitSkinning;
  g_SkinningPending = true;
  if (pool.workers.empty()) {
    const UINT count = SkinningWorkerCount(host::sys::read_cpu().physical_cores);
    for (UINT i = 0; i < count; ++i) pool.workers.push_back(std::make_unique<SkinWorker>());
    for (UINT i = 0; i < count; ++i) pool.workers[i]->thread = std::thread(WorkerMain, static_cast<std::size_t>(i));
    return S_OK;  // every new worker starts awake
  }
  const std::size_t n = pool.workers.size();
  for (std::size_t k = 1; k <= n; ++k) {
    // Goes round from the worker after the last one woken: with 3 workers and start 2 it tries 0,
    // 1, 2. If none is idle the entry stays queued, and WaitSkinning at the latest wakes the pool
    // for it.
    const std::size_t i = (pool.start + k) % n;
    if (!pool.workers[i]->idle) continue;
    // Cleared here rather than by the worker, so that the next call picks a different one even if
    // this one hasn't run yet.
    pool.workers[i]->idle = false;
    pool.workers[i]->wake = true;
    pool.start = i;
    pool.changed.notify_all();
    break;
  }
  return S_OK;
}

// Must not be called on a worker: it would wait for that worker's own idle flag.
void D3DObject::WaitSkinning() {
  SkinPool& pool = Pool();
  {
    std::unique_lock<std::mutex> lock(pool.lock);
    for (auto& w : pool.workers) {
      // Old idle flags would end the wait at once. Clearing them and setting `wake` makes the
      // workers go over the queue once more before they report idle again.
      w->idle = false;
      w->wake = true;
    }
    pool.changed.notify_all();
    // Holds at once when the pool has no workers.
    pool.changed.wait(lock, [&] {
      return std::all_of(pool.workers.begin(), pool.workers.end(), [](const auto& w) { return w->idle; });
    });
  }
  g_SkinningPending = false;
  ReleaseDeferred();
}

// Ends the workers first, then frees the objects and leftover meshes, so that nothing is skinned
// while it is being destroyed. Pointers to objects held elsewhere are invalid afterwards.
void D3DObject::StopSkinningPool() {
  SkinPool& pool = Pool();
  std::vector<std::unique_ptr<SkinWorker>> workers;
  {
    std::lock_guard<std::mutex> lock(pool.lock);
    pool.stop = true;
    for (auto& w : pool.workers) {
      w->idle = false;
      w->wake = true;
    }
    pool.changed.notify_all();
  }
  // Joined without the lock, which the workers need in order to drain the queue and leave.
  for (auto& w : pool.workers)
    if (w->thread.joinable()) w->thread.join();
  {
    std::lock_guard<std::mutex> lock(pool.lock);
    workers.swap(pool.workers);
    pool.queue.clear();
    // Lets a later QueueSkinning start a fresh pool.
    pool.stop = false;
  }
  g_SkinningPending = false;
  ReleaseDeferred();
  mesh_lock_t lock(g_MeshLock);
  while (!List().empty()) {
    // Whatever references are left, the object goes now (on the main thread).
    D3DObject* o = List().front();
    // Takes the object off the list, so the loop moves on. Reading the front anew each time also
    // copes with callbacks that remove other objects.
    o->Unload();
    delete o;
  }
  while (!D3DMesh::List().empty()) {
    D3DMesh* m = D3DMesh::List().front();
    AllocateHierarchy alloc(nullptr);
    // Makes this the last reference, whatever count was left, so that the call below ends the
    // container.
    m->refCount = 1;
    alloc.DestroyMeshContainer(m);
  }
}
