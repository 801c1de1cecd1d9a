/*
 * Runs a small scene, made by script calls, as a game process: a field, a figure on its way mesh
 * and a camera that follows it. EffTestCreate builds the process and its main and loads the scene,
 * EffTestBegin shows it and puts it on top, and EffTestRelease gives it up. The process forwards
 * each step, draw and window message to the main, holding a reference to itself meanwhile. The
 * scene's objects stand in the program-wide SceneObjects list, and the camera is kept in step with
 * g_FieldSetting. EffTestProcess points to the one current scene and is null when there is none.
 */
#include "field/objects/eff_test.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/inside_name.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "core/frame_input.h"
#include "core/graphic.h"
#include "core/surroundings_service.h"
#include "effect/effect.h"
#include "field/field_definition.h"
#include "field/objects/camera_object.h"
#include "field/objects/field_object.h"
#include "field/objects/figure_objects.h"
#include "host/gpu/x/d3dx_math.h"
#include "host/input/input_types.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/layer/Layers.h"

namespace pashen {

namespace {

constexpr const char* kSceneName = "EffTest";
constexpr int kSceneMeshRow = 21;
constexpr int kSceneSpriteRow = 6;
// The way mesh of a field is named after it.
constexpr const char* kWayMeshSuffix = "wayB";
// The walker that keeps the figure on the way mesh.
constexpr float kWalkerRadius = 0.1f;
constexpr float kWalkerHeight = 4.0f;
// The settling of a new scene: 30 steps of 1/30 s.
constexpr int kSettleSteps = 30;
constexpr double kSettleStep = 1.0 / 30.0;
// The camera looks at the figure this high over its feet.
constexpr float kLookHeight = 2.6666667f;

// A finite number of a script's arguments.
bool Finite(float v) { return std::isfinite(v); }

// The objects that step in the scene's loop: every one but the cameras,
// which mirror the field's camera instead.
bool Steps(const CObject& o) { return o.GetDesc().kind != kCameraObjectKind; }

}  // namespace

EffTestGlobals& EffTestState() {
  static EffTestGlobals state;
  // Tests start from a fresh scene state and no scene.
  static const bool registered = (ostrel::on_restore([] {
                                    // The state is reset first, then the scene is released; the
                                    // static flag makes this register once, on the first call.
                                    state = EffTestGlobals();
                                    EffTestRelease();
                                  }),
                                  true);
  (void)registered;
  return state;
}

// Stands for the reference that EffTestRelease gives back. The process also knows this pointer's
// address and nulls it when it is destroyed while still named here.
EffTestProc* EffTestProcess = nullptr;

// ---- The scene main --------------------------------------------------------

CEffTest::CEffTest() : CGameMain(kSceneName) {}

// Empties the whole program-wide object list and destroys all effects, not only what this scene
// added.
CEffTest::~CEffTest() {
  SceneObjects().clear();
  DestroyAllEffects();
  if (m_WayMesh) {
    // The current mesh gone with it, the oldest one left takes its place.
    const bool current = CollisionMesh::Current() == m_WayMesh.get();
    // Whether the mesh is current has to be asked before the reset. Afterwards a replacement is
    // set only if the current mesh really became null.
    m_WayMesh.reset();
    const auto& left = CollisionMesh::List();
    if (current && !CollisionMesh::Current()) CollisionMesh::SetCurrent(left.empty() ? nullptr : left.front());
  }
}

bool CEffTest::SpriteFigure() const {
  const std::shared_ptr<CObject> player = Player();
  return player && player->GetDesc().kind == kSpriteObjectKind;
}

const char* CEffTest::StandMotion() const { return SpriteFigure() ? "STAND_%d" : "STAND"; }

// Compares by name, not by pointer: the process and its main share kSceneName.
bool CEffTest::IsTop() const {
  const CProcess* top = GetTopProcess();
  return top && top->is_named(Name());
}

// Loads field, way mesh, figure and camera, settles them, and only then judges the result. A null
// or failed part does not stop the later steps; the return value is true only with a figure and a
// field that holds at least one model.
bool CEffTest::Create(const char* field, const char* model) {
  // The field.
  auto fieldObject = std::make_shared<CEffFieldObj>();
  if (field) {
    LoadFieldDefinitionForModel(field);
    if (fieldObject->Load(field)) SceneObjects().push_back(fieldObject);
  }
  fieldObject->SetTag(kTagMap);
  m_Field = fieldObject;

  // The way mesh the figure walks on; without one it walks freely.
  if (field) {
    // A field "abc" looks for "abcwayB". A name that leaves the folder or a failed load leaves
    // m_WayMesh empty, and the figure then starts at the origin.
    const std::string wayName = std::string(field) + kWayMeshSuffix;
    const char* wayPath = ostrel::stays_inside_folder(wayName) ? DataPathA(g_PathTableA, kSceneMeshRow, wayName.c_str()) : nullptr;
    CollisionMesh* way = nullptr;
    if (wayPath && SUCCEEDED(Collision_Load(&way, wayPath))) {
      // attach takes over the reference that Collision_Load handed out, without adding another.
      m_WayMesh = com_ptr<CollisionMesh>::attach(way);
      CollisionBody walker;
      walker.radius = kWalkerRadius;
      walker.height = kWalkerHeight;
      walker.face = -1;
      for (std::uint32_t& word : walker.state) word = 0xFFFFFFFFu;
      m_Walker = walker;
      // The walker is put on the mesh from the origin; the resulting m_Walker.position is where
      // the figure is placed below.
      m_WayMesh->MoveBody(&m_Walker, walker, D3DXVECTOR3(0, 0, 0));
    }
  }

  // The figure: a sprite file of that name, else a model.
  std::shared_ptr<CObject> player;
  if (model) {
    const char* spritePath = DataPathA(g_PathTableA, kSceneSpriteRow, model);
    ArchiveFindDataA find{};
    int inArchive = 0;
    // The file decides the kind: if a sprite file of this name exists the figure is a sprite,
    // otherwise it is made as a model.
    const bool sprite = spritePath && FileExists(spritePath, &find, &inArchive);
    player = CreateSceneObject(sprite ? kSpriteObjectKind : kModelObjectKind, model);
  }
  if (player) {
    player->SetTag(kTagPlayer);
    const bool sprite = player->GetDesc().kind == kSpriteObjectKind;
    SObjectDesc desc = player->GetDesc();
    desc.directionMode = sprite ? 4 : 0;
    desc.shadowRadius = sprite ? 2.0f : 1.0f;
    desc.extentHeight = 8.0f;
    player->SetDesc(desc);
    player->SetPosition(m_WayMesh ? m_Walker.position : D3DXVECTOR3(0, 0, 0));
    player->SetScale(1.0f, 1.0f, 1.0f);
    player->SetDirection(sprite ? 4 : 2);
    player->SetMotion(sprite ? "STAND_%d" : "STAND", true, 0.0);
  }
  m_Player = player;

  // The camera follows the figure.
  std::shared_ptr<CCameraObj> camera = CreateCamera();
  camera->SetTag(kTagCamera);
  // The mode is the tag of the object to follow; Update looks it up with FindObjectByTag.
  camera->SetMode(kTagPlayer);
  m_Camera = camera;

  for (int i = 0; i < kSettleSteps; ++i) Update(kSettleStep);

  const std::shared_ptr<CObject> figure = Player();
  const std::shared_ptr<CFieldObj> map = Field();
  const bool loaded = map && !map->Models().empty();
  if (figure && loaded) return true;
  print_log("error: is not 3d-data. %d %d", figure ? figure->GetTag() : 0, loaded ? map->GetTag() : 0);
  return false;
}

// Adds a model to the field itself, not to SceneObjects. It is refused without a field, when one
// of the nine numbers is NaN or infinite, or when the name is null or leaves the folder.
bool CEffTest::AddObject(const char* name, float x, float y, float z, float sx, float sy, float sz, float rx,
                         float ry, float rz) {
  const std::shared_ptr<CFieldObj> field = Field();
  if (!field) return false;
  for (float v : {x, y, z, sx, sy, sz, rx, ry, rz}) {
    if (!Finite(v)) {
      print_log("_EFFTEST_AddObject: \"%s\" is placed by a value that is not a number", name ? name : "");
      return false;
    }
  }
  // Names come from scripts: they stay in the mesh folder.
  if (!name || !ostrel::stays_inside_folder(name)) {
    print_log("_EFFTEST_AddObject: the path \"%s\" leaves the mesh folder", name ? name : "");
    return false;
  }
  D3DXQUATERNION turn;
  // The call takes yaw, pitch, roll, so the y angle goes first. Angles are in radians.
  D3DXQuaternionRotationYawPitchRoll(&turn, ry, rx, rz);
  const D3DXVECTOR3 scaling(sx, sy, sz), at(x, y, z);
  D3DXMATRIX m;
  // The model is scaled, then turned, then moved; the null arguments leave out the centres and the
  // scaling rotation.
  D3DXMatrixTransformation(&m, nullptr, nullptr, &scaling, nullptr, &turn, &at);
  return static_cast<bool>(field->AddModel(name, m));
}

double CEffTest::ClampedStep(double dt) {
  // Tested first because std::min would let a NaN through.
  if (!std::isfinite(dt)) return 0.0;
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  // The speed-up comes before the limit, so even a fourfold step stays within kMaxStep.
  if (in.key_down(DIK_LCONTROL) || in.key_down(DIK_RCONTROL) || in.pad_down(2)) dt *= 4.0;
  return std::min(dt, kMaxStep);
}

// Steps the scene in a fixed order: control, objects, camera, timer, removal. The camera comes
// after the objects so that it aims at where the figure stands now.
void CEffTest::Update(double dt) {
  const bool wasTop = IsTop();
  const double s = ClampedStep(dt);
  if (wasTop) Control(s);

  const std::shared_ptr<CObject> player = Player();
  {
    // A copy: an object's step must not see the list change under it.
    const std::vector<std::shared_ptr<CObject>> objects = SceneObjects();
    for (const auto& object : objects) {
      if (!object || !Steps(*object)) continue;
      // Only the figure's step is scaled by m_PlayerSpeed; the other objects run at the plain
      // step.
      object->Update(object == player ? s * m_PlayerSpeed : s);
    }
  }

  // The camera keeps the figure in view.
  const std::shared_ptr<CCameraObj> camera = Camera();
  // With no camera the target is the figure itself, so the field's camera still follows it. If the
  // camera's tag names another object, the block below is skipped.
  const std::shared_ptr<CObject> target = camera ? FindObjectByTag(camera->GetMode()) : player;
  if (target == player) {
    if (player) {
      const D3DXVECTOR3& p = player->GetPosition();
      // Feet at height 1 put the target at about 3.667.
      g_FieldSetting.cameraTarget = {p.x, p.y + kLookHeight, p.z};
    } else if (camera) {
      const D3DXVECTOR3& t = camera->GetTarget();
      g_FieldSetting.cameraTarget = {t.x, t.y, t.z};
    }
    // Copies the new target, along with the field's angles, distance and speeds, into the camera
    // object.
    if (camera) camera->ResetToField();
  }

  m_ActionTimer = std::max(0.0, m_ActionTimer - s);

  // True only in the step during which the scene lost the top place, so this reset happens once
  // per loss.
  if (wasTop && !IsTop()) {
    m_ExitX = m_ExitY = -1;
    m_WaitForRelease = true;
  }

  auto& objects = SceneObjects();
  // Flagged objects leave the list only here, after every object has stepped. Null entries stay.
  std::erase_if(objects, [](const std::shared_ptr<CObject>& o) { return o && (o->Flags() & CObject::kRemove); });
}

void CEffTest::Draw() {
  if (!g_D3DApplication || !g_D3DApplication->device) return;
  g_D3DApplication->SetRenderTarget(nullptr);
  g_D3DApplication->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (const std::shared_ptr<CFieldObj> field = Field()) {
    const RECT screen = ostrel::graphic::screen_rect();
    field->DrawField(&screen, nullptr);
  }
}

int CEffTest::WindowMessage(HWND, UINT message, WPARAM, LPARAM) {
  constexpr UINT kMouseMove = 0x200;
  if (message == kMouseMove && IsTop()) {
    auto& surroundings = ostrel::core::surroundings_service();
    if (surroundings.cursor_mode() == 0) surroundings.set_cursor_mode(1);
  }
  return 1;
}

// ---- The process -----------------------------------------------------------

template <class Main>
CGameProc<Main>::CGameProc(CGameProc** designator)
    : CProcess(kSceneName), m_Main(std::make_shared<Main>()), m_Designator(designator) {
  if (CProcess* script = FindProcessByName("Script")) MoveProcessToTop(script);
}

template <class Main>
CGameProc<Main>::~CGameProc() {
  // The pointer may already be null or name a newer process, so it is cleared only if it still
  // names this one. That happens before the main goes, whose destructor then finds no scene
  // through it.
  if (m_Designator && *m_Designator == this) *m_Designator = nullptr;
  m_Main.reset();
}

// Holds one reference of the process through a call of its own, so that a
// release from inside destroys it only once the call has returned.
class ProcessHold {
 public:
  explicit ProcessHold(CProcess* p) : p_(p) { ++p_->refcount; }
  ~ProcessHold() { ReleaseProcess(p_); }
  ProcessHold(const ProcessHold&) = delete;
  ProcessHold& operator=(const ProcessHold&) = delete;

 private:
  CProcess* p_;
};

template <class Main>
int CGameProc<Main>::Update(double dt) {
  ProcessHold hold(this);
  if (MainAlive()) {
    // The local copy keeps the main alive to the end of the call, even if the step drops m_Main.
    const std::shared_ptr<Main> main = m_Main;
    main->Prepare();
    main->Update(dt);
  }
  return 1;
}

// Only the top process does this. The first visible process after "Script" is drawn, then "Script"
// itself; without a later one only "Script", and without "Script" only the first visible process.
// A list of A, Script, B draws B and then Script, and leaves A out.
template <class Main>
void CGameProc<Main>::DrawUnderneath() {
  if (GetTopProcess() != this) return;
  CProcess* script = nullptr;
  CProcess* later = nullptr;
  CProcess* lowest = nullptr;
  for (CProcess* p : ProcessVector) {
    if (!p || !p->visible || p == this || p->is_named("SystemMenu")) continue;
    if (!lowest) lowest = p;
    if (!script) {
      if (p->is_named("Script")) script = p;
      continue;
    }
    later = p;
    break;
  }
  const bool wasVisible = visible;
  auto draw = [this, wasVisible](CProcess* p) {
    // While hidden, this process is passed over by loops that skip invisible processes, as the one
    // above does. It is shown again only if it was visible before.
    visible = false;
    p->Draw();
    if (wasVisible) visible = true;
  };
  if (later) {
    draw(later);
    draw(script);
  } else if (script) {
    draw(script);
  } else if (lowest) {
    draw(lowest);
  }
}

template <class Main>
int CGameProc<Main>::Draw() {
  ProcessHold hold(this);
  DrawUnderneath();
  if (MainAlive()) {
    const std::shared_ptr<Main> main = m_Main;
    main->Prepare();
    main->Draw();
  }
  return 1;
}

template <class Main>
int CGameProc<Main>::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  constexpr UINT kActivate = 0x0006;
  ProcessHold hold(this);
  if (!MainAlive()) return 1;
  const std::shared_ptr<Main> main = m_Main;
  main->Prepare();
  // The low word of wparam is zero when the window is being deactivated; the high word tells only
  // whether it is minimised, so it is masked off.
  if (message == kActivate && (wparam & 0xFFFF) != 0) main->OnActivate();
  return main->WindowMessage(hwnd, message, wparam, lparam);
}

template <class Main>
void CGameProc<Main>::Hook() {
  if (MainAlive()) m_Main->Hook();
}

// The member bodies live in this source file, so another main type needs its own instantiation
// here.
template class CGameProc<CEffTest>;

// ---- What the script functions do -----------------------------------------

namespace {

// The pointer is borrowed: it holds no reference and is good only while the process keeps its
// main.
CEffTest* LiveMain() {
  return EffTestProcess && EffTestProcess->MainAlive() ? EffTestProcess->GetMain().get() : nullptr;
}

}  // namespace

void EffTestRelease() {
  EffTestProc* process = EffTestProcess;
  // Nulled before the release, so code that runs during destruction sees no scene, and a repeated
  // call does nothing.
  EffTestProcess = nullptr;
  if (process) ReleaseProcess(process);
}

bool EffTestCreate(const char* field, const char* model) {
  // Called for its side effect: the first call registers the restore handler.
  EffTestState();
  // One scene at a time: the one before goes with everything it holds.
  EffTestRelease();
  EffTestProcess = new EffTestProc(&EffTestProcess);
  // A scene whose field or figure did not load goes at once: begun, it
  // would stand on top without a figure, and no key would leave it.
  CEffTest* main = LiveMain();
  if (main && main->Create(field, model)) return true;
  EffTestRelease();
  return false;
}

bool EffTestAddObject(const char* name, float x, float y, float z, float sx, float sy, float sz, float rx, float ry,
                      float rz) {
  CEffTest* main = LiveMain();
  return main && main->AddObject(name, x, y, z, sx, sy, sz, rx, ry, rz);
}

bool EffTestBegin() {
  CEffTest* main = LiveMain();
  if (!main) return false;
  // OnBegin runs before the process is made active and visible and moved to the top.
  main->OnBegin();
  EffTestProcess->active = true;
  EffTestProcess->visible = true;
  MoveProcessToTop(EffTestProcess);
  return true;
}

// Changes the two flags only; the scene keeps its place among the processes.
void EffTestSetEnable(bool on) {
  if (!EffTestProcess) return;
  EffTestProcess->active = on;
  EffTestProcess->visible = on;
}

void EffTestCapture() {
  EffTestProc* process = EffTestProcess;
  if (!process) return;
  // Update may release the scene, so the hold keeps the process valid for the Draw that follows.
  ProcessHold hold(process);
  // A step of zero passes no time but still runs the main's update, so the camera is brought in
  // line before the picture is taken.
  process->Update(0.0);
  process->Draw();
  Script::CaptureLayer(kSceneName, nullptr, 1.0f, 1);
}

}  // namespace pashen
