// The effect test scene: a 3D field with a walking figure, extra models and
// the effects the scripts request, run as the process "EffTest" beside the
// scenario's "Script" process. Scripts build it under the scenario, bring it
// to the top, and get control back with "Result" 1 when the player leaves;
// it stays under the scenario, ready to be resumed, until it is released.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/smart_ptr.h"
#include "core/process.h"
#include "field/collision.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;

namespace pashen {

class CObject;
class CFieldObj;
class CCameraObj;

// A scene main with a name, held by the process that forwards to it.
class CGameMain {
 public:
  explicit CGameMain(const char* name) : m_Name(name ? name : "") {}
  virtual ~CGameMain() = default;
  CGameMain(const CGameMain&) = delete;
  CGameMain& operator=(const CGameMain&) = delete;

  virtual void OnBegin() {}
  virtual void Update(double dt) = 0;
  virtual void Draw() = 0;
  virtual int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) { return 1; }
  // Called by the process before every update, draw and window message.
  virtual void Prepare() {}
  // WM_ACTIVATE with a non-zero low word.
  virtual void OnActivate() {}
  virtual void Hook() {}

  const char* Name() const { return m_Name.c_str(); }

 private:
  std::string m_Name;
};

// The program-wide values of the scene, kept from one scene to the next.
struct EffTestGlobals {
  std::int32_t selectedAction = 0;  // 0 none, 1 to 10
  bool actionLoop = false;
  bool testMode = false;
};
EffTestGlobals& EffTestState();

class CEffTest : public CGameMain {
 public:
  // The longest step the scene takes at once.
  static constexpr double kMaxStep = 1.0 / 12.0;

  CEffTest();
  ~CEffTest() override;

  // Loads the field (mesh folder, no extension needed) with its way mesh
  // (the field's name followed by "wayB"), the figure (a sprite file of that
  // name, else a model) and the camera, and settles them by 30 steps of
  // 1/30 s. False, logged, when the field or the figure is missing.
  bool Create(const char* field, const char* model);
  // An extra model (mesh folder) scaled, turned (yaw ry, pitch rx, roll rz,
  // radians) and placed at (x, y, z). A path that climbs out of the folder,
  // or a value that is not a finite number, is refused (logged).
  bool AddObject(const char* name, float x, float y, float z, float sx, float sy, float sz, float rx, float ry,
                 float rz);

  void Update(double dt) override;
  void Draw() override;
  int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // ---- The controls, once per update while the scene is the top process.
  void Control(double s);
  // No mouse, or no wheel movement and no button held.
  bool MouseIdle() const;
  // The pad stick (below 500 off) plus 1000 a direction key; none for 0, 0.
  std::optional<std::pair<std::int32_t, std::int32_t>> MoveAxis() const;
  // The stick's direction on the ground as the camera looks.
  D3DXVECTOR3 StickDirection(std::int32_t x, std::int32_t y) const;
  // From the point's place on the screen to the cursor, on the ground.
  D3DXVECTOR3 CursorDirection(const D3DXVECTOR3& p) const;
  bool CameraMouseControl(double s);
  bool CameraKeyControl(double s, bool arrows, bool pageKeys);

  // ---- What the scene holds.
  std::shared_ptr<CFieldObj> Field() const { return m_Field.lock(); }
  std::shared_ptr<CObject> Player() const { return m_Player.lock(); }
  std::shared_ptr<CCameraObj> Camera() const { return m_Camera.lock(); }
  CollisionMesh* WayMesh() const { return m_WayMesh; }
  const CollisionBody& Walker() const { return m_Walker; }
  double ActionTimer() const { return m_ActionTimer; }
  bool WaitingForRelease() const { return m_WaitForRelease; }
  double PlayerSpeed() const { return m_PlayerSpeed; }
  void SetPlayerSpeed(double speed) { m_PlayerSpeed = speed; }
  // Whether the figure is a sprite (its motions are named per direction).
  bool SpriteFigure() const;
  // The step an update of dt takes: 4 times dt while a Ctrl key or the third
  // pad button is held, at most 1/12 s; a dt that is no finite number is 0.
  static double ClampedStep(double dt);

 private:
  bool IsTop() const;
  const char* StandMotion() const;
  void Leave();

  // Mouse camera.
  bool m_Dragging = false;
  std::int32_t m_LastX = 0;
  std::int32_t m_LastY = 0;
  float m_PendingZoom = 0.0f;
  // Where the exit press was, in screen pixels.
  std::int32_t m_ExitX = -1;
  std::int32_t m_ExitY = -1;
  bool m_MouseWalkLatch = false;
  bool m_InputIdle = false;
  bool m_WaitForRelease = false;
  double m_ActionTimer = 0.0;
  com_ptr<CollisionMesh> m_WayMesh;
  CollisionBody m_Walker;
  bool m_ReplaceWalker = false;
  std::weak_ptr<CFieldObj> m_Field;
  std::weak_ptr<CObject> m_Player;
  std::weak_ptr<CCameraObj> m_Camera;
  double m_PlayerSpeed = 1.0;
};

// A process that owns one scene main and forwards the process calls to it.
// The process keeps itself alive through each of its own calls, so a
// release during one destroys it only when the call has returned.
template <class Main>
class CGameProc : public CProcess {
 public:
  // Made under the "Script" process, which goes back to the top: the scene
  // waits until it is begun. The designator is cleared when the process goes.
  explicit CGameProc(CGameProc** designator);
  ~CGameProc() override;

  int Update(double dt) override;
  int Draw() override;
  int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  void Hook() override;

  bool MainAlive() const { return m_Main && m_Main.use_count() > 0; }
  const std::shared_ptr<Main>& GetMain() const { return m_Main; }

 private:
  // Draws the process the scene stands on: the scenario, with whatever is
  // shown over it, but never a system menu.
  void DrawUnderneath();

  std::shared_ptr<Main> m_Main;
  CGameProc** m_Designator;
};

using EffTestProc = CGameProc<CEffTest>;
// The one live effect test process, or null.
extern EffTestProc* EffTestProcess;

// What the effect test script functions do. A scene whose field or figure
// does not load is released at once (false): nothing is left to begin.
bool EffTestCreate(const char* field, const char* model);
bool EffTestAddObject(const char* name, float x, float y, float z, float sx, float sy, float sz, float rx, float ry,
                      float rz);
bool EffTestBegin();
void EffTestSetEnable(bool on);
void EffTestCapture();
void EffTestRelease();

}  // namespace pashen
