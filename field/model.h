// Models: one placed instance of a loaded X-file object with its own world
// and local matrices, animation clock and flags. Every model of the program
// is in `ModelList` from construction to destruction; the renderer draws the
// list, not single models. A loaded object is prepared once: each material
// subset gets a record (`SSubsetInfo`) with its blend mode, layer, flags,
// vertex list and callbacks, and the object an information block
// (`SModelInfo`) with its box and highest layers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/x/d3dx_frame.h"
#include "host/gpu/x/d3dx_math.h"

class CModel;
struct D3DObject;
struct ModelBatch;
struct FieldLoadContext;
struct SFieldMaterialExtend;
struct SSubsetInfo;

// The largest value a float holds: the empty box's corners.
constexpr float kFieldFloatMax = 3.4028235e38f;
constexpr int kFieldBlendModes = 32;

using SubsetUpdateCallback = void (*)(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container,
                                      SSubsetInfo* subset, void* user, double step);
// A zero answer lets the default drawing follow.
using SubsetDrawCallback = int (*)(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container,
                                   SSubsetInfo* subset, void* user);
// (model, phase 1 before / 0 after, blend mode, layer, flag mask, user, hook data): a non-zero answer
// before a blend mode's subsets skips them.
using ModelDrawHook = std::function<int(CModel* model, int phase, std::int32_t blend, std::int32_t layer,
                                        std::uint32_t mask, void* user, void* hookData)>;
// Counts the changes that decide which models a blend mode's draw may
// visit: the list's, a model's object, information block or hook, and the
// batches'. The draws keep an index by blend mode while the count stays.
std::uint64_t ModelDrawChanges();
void NoteModelDrawChange();

// Counts the changes that decide which pieces the batches join: every change
// `ModelDrawChanges` counts, and a model drawn or hidden, mirrored or not. A
// piece of a batch that moves tells its batch itself.
std::uint64_t ModelBatchChanges();

// A model's flags (`CModel::kDrawn` and the others), set in place by their
// users: drawing or hiding a model, or mirroring it, counts as a change of
// what the batches join.
class ModelFlags {
 public:
  constexpr ModelFlags(int bits) : bits_(static_cast<std::uint8_t>(bits)) {}
  ModelFlags(const ModelFlags&) = default;
  ModelFlags& operator=(const ModelFlags& other) { return *this = static_cast<int>(other.bits_); }
  ModelFlags& operator=(int bits);
  ModelFlags& operator|=(int bits) { return *this = bits_ | bits; }
  ModelFlags& operator&=(int bits) { return *this = bits_ & bits; }
  operator std::uint8_t() const { return bits_; }

 private:
  std::uint8_t bits_;
};

// A model's draw hook: setting or clearing it counts as a change of what the
// blend modes' draws visit.
class ModelDrawHookSlot {
 public:
  ModelDrawHookSlot() = default;
  ModelDrawHookSlot(const ModelDrawHookSlot&) = default;
  ModelDrawHookSlot& operator=(const ModelDrawHookSlot& other) { return *this = other.hook_; }
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ModelDrawHookSlot>)
  ModelDrawHookSlot& operator=(F&& hook) {
    hook_ = std::forward<F>(hook);
    NoteModelDrawChange();
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(hook_); }
  int operator()(CModel* model, int phase, std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user,
                 void* hookData) const {
    return hook_(model, phase, blend, layer, mask, user, hookData);
  }

 private:
  ModelDrawHook hook_;
};

// (model, frame, container or null, subset or null, user).
using SubsetVisitor =
    std::function<int(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset, void* user)>;

struct SSubsetInfo {
  SSubsetInfo();
  ~SSubsetInfo();
  SSubsetInfo(SSubsetInfo&&) noexcept;
  SSubsetInfo& operator=(SSubsetInfo&&) noexcept;

  std::uint32_t index = 0;  // the material index, the faces' attribute id
  std::int32_t blend = 1;   // "copy"
  std::int32_t layer = 0;   // 0 to 15
  std::uint32_t flags = 0;
  // Every vertex a face of the subset uses, ascending and distinct; empty:
  // the subset has no faces and is never drawn.
  std::vector<std::uint32_t> vertices;
  D3DXVECTOR3 center{0, 0, 0};  // middle of the vertices' box, model space
  SubsetUpdateCallback update = nullptr;
  SubsetDrawCallback draw = nullptr;
  D3DXVECTOR3 normalLight{0, 0, 0};
  std::unique_ptr<SFieldMaterialExtend> extend;
};

struct SModelInfo {
  SModelInfo();
  D3DXVECTOR3 boxMin{kFieldFloatMax, kFieldFloatMax, kFieldFloatMax};
  D3DXVECTOR3 boxMax{-kFieldFloatMax, -kFieldFloatMax, -kFieldFloatMax};
  D3DXVECTOR3 center{0, 0, 0};
  float radius = 0;
  std::int32_t maxLayer[kFieldBlendModes];  // -1: no subset of that blend mode
};

class CModel {
 public:
  static constexpr std::uint8_t kDrawn = 0x1;
  static constexpr std::uint8_t kAnimated = 0x2;
  static constexpr std::uint8_t kClockSynced = 0x4;
  static constexpr std::uint8_t kMirrored = 0x8;

  CModel();
  virtual ~CModel();
  CModel(const CModel&) = delete;
  CModel& operator=(const CModel&) = delete;

  LONG AddRef() { return ++m_RefCount; }
  // The last release destroys the model.
  LONG Release();

  // Loads or shares the object of the path and prepares its subsets once,
  // each through the field subset set-up with the context. A local matrix
  // multiplies the object's base transform on the right. A private copy, or
  // an object with animations, is a duplicate with its own animation state.
  HRESULT Load(const char* path, FieldLoadContext* context, const D3DXMATRIX* local, bool privateCopy);
  void SetMatrix(const D3DXMATRIX& world);
  // Starts the named animation of the object.
  HRESULT SetAnimation(const char* name, double transition);
  // Advances the animation (or follows the field clock) and runs the
  // subsets' update callbacks.
  void Advance(double step, void* user);
  // The model's own clock alone: the step its animation takes.
  double AdvanceClock(double step);
  // Whether advancing the object only places it and its frames where the
  // model stands: no animation, skinning or subset update runs, and no
  // pending position of the object's own replaces the model's. A later
  // model sharing such an object places it again, over this one.
  bool ObjectMovesAlone() const;
  // Walks frames, containers and subsets; a visitor's 0 ends the walk, a
  // negative answer skips what lies under a frame or container. The last
  // answer's absolute value, or 0 when the walk was ended.
  int VisitSubsets(const SubsetVisitor& visitor, void* user);

  // The subsets of one blend mode (every layer with kEveryLayer) of this
  // model, nothing when it is out of view; the walk's result.
  HRESULT DrawBlendGroup(std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user);
  // Adds the model's matching subsets to a depth-sorted draw's list.
  HRESULT CollectBlendGroup(void* sorting);
  // The bounding sphere against the view volume of the device record.
  bool IsVisible() const;
  // The same, remembered for the view inputs' number given (see
  // `ViewInputsId`) while the model stays where it is and what it shows.
  bool IsVisibleInView(std::uint64_t view) const;

  D3DObject* Object() const { return m_Object.get(); }
  // The object's root frame, or null.
  D3DXFRAME* RootFrame() const;
  // The information block of the object, or null.
  SModelInfo* Info() const;
  // Local offset × world, written into the object with its frames.
  void ApplyRootTransform();
  const D3DXMATRIX& World() const { return m_World; }
  const D3DXMATRIX& Local() const { return m_Local; }
  // Local offset × world: where the model stands. Kept with the two, as a
  // floor's thousands of pieces are asked for it several times a frame.
  const D3DXMATRIX& Placement() const { return m_Placement; }
  // Takes the object's highest layers into the program-wide table, or
  // gives back what was taken.
  void CountLayers();
  void UncountLayers();

  std::atomic<LONG> m_RefCount{1};
  com_ptr<D3DObject> m_Object;
  double m_Time = 0;
  double m_Speed = 1.0;
  ModelFlags m_Flags = kDrawn | kAnimated;
  ModelDrawHookSlot m_DrawHook;
  void* m_HookData = nullptr;
  // The batch that draws this piece in the layer draws, set by the batches'
  // update.
  ModelBatch* m_Batch = nullptr;

 private:
  void ReleaseObject();
  void SetPlacement(const D3DXMATRIX& local, const D3DXMATRIX& world);
  D3DXMATRIX m_World;
  D3DXMATRIX m_Local;
  D3DXMATRIX m_Placement;
  std::int32_t m_CountedLayers[kFieldBlendModes];  // -1: nothing counted
  // The information block last found for the object, and when.
  mutable SModelInfo* m_Info = nullptr;
  mutable const D3DObject* m_InfoObject = nullptr;
  mutable std::uint64_t m_InfoChanges = 0;
  // The last view tests' answers, with the view inputs' number each was
  // made for (0: none) and the information block it read; two, as a frame
  // with shadows draws its sorted groups from two views in turn.
  struct SeenInView {
    std::uint64_t view = 0;
    const SModelInfo* info = nullptr;
    bool visible = false;
  };
  void ForgetViews() const;
  mutable SeenInView m_Seen[2];
  mutable std::uint8_t m_SeenNext = 0;
};

// A number for what a model's view test reads besides the model, as it
// stands: the device record's view, projection, viewport and depth range,
// the fog, the back buffer's size. The same inputs as one of the last few
// asked about get that one's number again, others a new one.
std::uint64_t ViewInputsId();

// The program-wide list of models in construction order.
std::vector<CModel*>& ModelList();
// The highest layer of each blend mode over every model (-1: none), kept as
// models load and go.
extern std::int32_t MaxLayerTable[kFieldBlendModes];
// Takes every model's highest layers again from its subset records (after
// a subset's blend mode or layer changed).
void RebuildMaxLayers();
// A subset's blend mode or layer changed while drawing or advancing (a
// fading "@trans" subset): the next field advance rebuilds the table.
void MarkMaxLayersStale();
bool TakeMaxLayersStale();
int GetMaxLayer(std::int32_t blend);
// The program-wide field time, advanced by the field map's advance.
extern double FieldClock;

// Whether the object a model of the path would show is loaded and prepared
// already: its material extension would not be read again.
bool IsObjectPrepared(const char* path);
// The subset records of a prepared container (one per material), or null.
std::vector<SSubsetInfo>* SubsetsOf(const D3DXMESHCONTAINER* container);
// Widens the box by the world-space box of every mesh of the frame and its
// descendants (only the two corners are transformed).
HRESULT ComputeBoundingBoxMesh(D3DObject* object, D3DXFRAME* frame, D3DXVECTOR3& boxMin, D3DXVECTOR3& boxMax);
// The vertices the subset's faces use, ascending; 16- and 32-bit indices.
void CollectSubsetVertices(D3DXMESHCONTAINER* container, std::uint32_t subset, std::vector<std::uint32_t>& out);

