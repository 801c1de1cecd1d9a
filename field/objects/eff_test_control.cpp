// The effect test scene's controls: the keyboard, mouse and pad turned into
// the figure's walk and motions, the camera's turns and zoom, and leaving
// the scene.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/main_window.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/sound/sound.h"
#include "core/surroundings_service.h"
#include "effect/effect_sound.h"
#include "field/field_definition.h"
#include "field/objects/eff_test.h"
#include "field/objects/scene_object.h"
#include "host/input/input_types.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"

namespace pashen {

namespace {

using ostrel::input_info::frame_input;
using ostrel::input_info::frame_input_t;

constexpr float kPi = 3.1415927f;
constexpr int kSoundFolderRow = 9;
// A stick counts from here.
constexpr std::int32_t kStickDeadZone = 499;
// Added for a held direction key, in the stick's own units, so keys and stick can be summed.
constexpr std::int32_t kKeyAxis = 1000;
// The walk: world units a second at speed 1.
constexpr double kWalkSpeed = 24.0;
// The cursor may move this far (pixels) between the press and the release
// of a click that leaves.
constexpr std::int32_t kClickSlack = 2;
// A quarter of a degree a pixel: a drag of 40 pixels turns the camera by 10 degrees.
constexpr float kDragAzimuth = kPi / 180.0f * 0.25f;
constexpr float kDragElevation = kPi / 180.0f * 0.125f;
constexpr float kDragDistance = kPi / 180.0f * 64.0f;
// Added once for an update with wheel movement, however far the wheel turned; at 100 units a
// second one notch is used up in 0.05 s.
constexpr float kWheelNotch = 5.0f;
constexpr double kZoomPerSecond = 100.0;
constexpr double kElevationPerSecond = 0.4363323;  // 25 degrees
constexpr double kAzimuthPerSecond = kPi / 2.0;
constexpr double kDistancePerSecond = 100.0;

constexpr int kLeft = 0, kRight = 1, kMiddle = 2;
constexpr int kPadExit = 1;

// The keys that keep the input busy.
constexpr BYTE kBusyKeys[] = {DIK_UP,      DIK_DOWN,    DIK_LEFT,    DIK_RIGHT,   DIK_RETURN,     DIK_ESCAPE,
                              DIK_BACK,    DIK_SPACE,   DIK_TAB,     DIK_NEXT,    DIK_PRIOR,      DIK_HOME,
                              DIK_END,     DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD4,    DIK_NUMPAD5,
                              DIK_NUMPAD6, DIK_NUMPAD7, DIK_NUMPAD8, DIK_NUMPAD9, DIK_NUMPADENTER};

// The action motions by the number keys 1 to 9 and 0.
constexpr BYTE kActionKeys[10] = {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8, DIK_9, DIK_0};
// The names go to SetMotion with the %d still in them; Control fills it in only to look up a
// length.
constexpr const char* kActionMotions[10] = {"ATTACK0_%d", "ATTACK10_%d", "CAST0_%d", "CAST1_%d",  "DAMAGE_%d",
                                            "DEFENSE_%d", "JUMP0_%d",    "JUMP1_%d", "FAINT_%d", "BASIC_%d"};

// Direction keys and what each adds to the axes.
struct AxisKey {
  BYTE key;
  std::int32_t x, y;
};
// Held keys add up: Up with Right gives (1000, -1000), the same as Numpad 9, and opposite keys
// cancel out.
constexpr AxisKey kAxisKeys[] = {
    {DIK_DOWN, 0, kKeyAxis},         {DIK_NUMPAD2, 0, kKeyAxis},         {DIK_NUMPAD5, 0, kKeyAxis},
    {DIK_UP, 0, -kKeyAxis},          {DIK_NUMPAD8, 0, -kKeyAxis},        {DIK_RIGHT, kKeyAxis, 0},
    {DIK_NUMPAD6, kKeyAxis, 0},      {DIK_LEFT, -kKeyAxis, 0},           {DIK_NUMPAD4, -kKeyAxis, 0},
    {DIK_NUMPAD9, kKeyAxis, -kKeyAxis}, {DIK_NUMPAD3, kKeyAxis, kKeyAxis}, {DIK_NUMPAD1, -kKeyAxis, kKeyAxis},
    {DIK_NUMPAD7, -kKeyAxis, -kKeyAxis}};

// Looks at the ground part only; a height in y does not count as a direction.
bool Zero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.z == 0.0f; }

bool AnyMouseButton(const frame_input_t& in) {
  for (int i = 0; i < 8; ++i)
    if (in.mouse_down(i)) return true;
  return false;
}

// The cursor in screen pixels; (-1, -1) when it cannot be read.
POINT ScreenCursor() {
  POINT p{-1, -1};
  if (!GetCursorPos(&p)) p = {-1, -1};
  return p;
}

// The turn of the view about the vertical: a ground direction seen from the
// camera becomes one in the world.
D3DXVECTOR3 TurnByView(D3DXVECTOR3 v) {
  D3DXVec3Normalize(&v, &v);
  D3DXMATRIX view;
  D3DXMatrixIdentity(&view);
  // Without an application the view stays the identity, and the direction comes back normalized
  // but not turned.
  if (g_D3DApplication) {
    if (g_D3DApplication->device)
      g_D3DApplication->device->GetTransform(D3DTS_VIEW, &view);
    else
      view = g_D3DApplication->view;
  }
  D3DXMATRIX turn;
  // _11 and _31 are the ground part of the camera's right axis, so this angle carries (1, 0, 0)
  // onto that axis. With _11 = 0 and _31 = 1 the angle is -90 degrees and (1, 0, 0) becomes (0, 0,
  // 1).
  D3DXMatrixRotationY(&turn, -std::atan2(view._31, view._11));
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &turn);
  out.y = 0.0f;
  return out;
}

// Whether the typed text ends with the word, in small or capital letters.
bool TypedWord(const std::string& typed, std::string_view word) {
  // The size is tested first because the subtraction would wrap round for a text shorter than the
  // word.
  return typed.size() >= word.size() && host::text::equal_no_case(std::string_view(typed).substr(typed.size() - word.size()), word);
}

void PlayOnceFromSoundFolder(const char* name) {
  const char* path = DataPathA(g_PathTableA, kSoundFolderRow, name);
  if (path) DirectSound::PlayOnce(path, ostrel::sound::volume_levels().se - 10000, 0x80, 1.0f);
}

}  // namespace

bool CEffTest::MouseIdle() const {
  const frame_input_t& in = frame_input();
  if (!in.connected) return true;
  return in.now.wheel == 0 && !AnyMouseButton(in);
}

std::optional<std::pair<std::int32_t, std::int32_t>> CEffTest::MoveAxis() const {
  const frame_input_t& in = frame_input();
  std::int32_t x = in.now.stick_x, y = in.now.stick_y;
  // The stick is dropped only when both axes are inside the dead zone: (499, -499) becomes (0, 0),
  // but (600, 120) keeps its 120.
  if (std::abs(x) <= kStickDeadZone && std::abs(y) <= kStickDeadZone) x = y = 0;
  for (const AxisKey& k : kAxisKeys) {
    if (!in.key_down(k.key)) continue;
    x += k.x;
    y += k.y;
  }
  // Also reached when held keys cancel each other, such as Left with Right.
  if (x == 0 && y == 0) return std::nullopt;
  return std::make_pair(x, y);
}

D3DXVECTOR3 CEffTest::StickDirection(std::int32_t x, std::int32_t y) const {
  if (x == 0 && y == 0) return {0, 0, 0};
  // The push up or down is shortened by the sine of the camera's elevation: with a sine of 0.5, y
  // = 1000 (down) becomes z = -500, towards the viewer. x keeps its full length, so a flatter
  // camera bends diagonals sideways.
  const float z = -std::trunc(static_cast<float>(y) * std::sin(g_FieldSetting.elevation));
  const D3DXVECTOR3 v(static_cast<float>(x), 0.0f, z);
  if (Zero(v)) return {0, 0, 0};
  return TurnByView(v);
}

D3DXVECTOR3 CEffTest::CursorDirection(const D3DXVECTOR3& p) const {
  if (!g_D3DApplication) return {0, 0, 0};
  int cx = 0, cy = 0;
  ostrel::core::cursor_client_position(cx, cy);
  // Client pixels to back-buffer pixels.
  RECT client{};
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  float x = static_cast<float>(cx), y = static_cast<float>(cy);
  // Scaled only when both sizes are known and not empty, which also keeps the divisions from zero.
  // In a client area 640 wide with a back buffer of 1280, x = 320 becomes 640.
  if (g_MainWindow && GetClientRect(g_MainWindow, &client) && client.right > client.left &&
      client.bottom > client.top && pp.BackBufferWidth && pp.BackBufferHeight) {
    x *= static_cast<float>(pp.BackBufferWidth) / static_cast<float>(client.right - client.left);
    y *= static_cast<float>(pp.BackBufferHeight) / static_cast<float>(client.bottom - client.top);
  }
  D3DXVECTOR3 screen;
  // No world matrix is passed, so p has to be in world coordinates already.
  D3DXVec3Project(&screen, &p, &g_D3DApplication->viewport, &g_D3DApplication->projection,
                  &g_D3DApplication->view, nullptr);
  // Screen y grows downwards.
  const D3DXVECTOR3 v(x - screen.x, 0.0f, -(y - screen.y));
  // A projection can yield infinities or NaN, which Zero would let through and which would end up
  // in the figure's position and yaw.
  if (Zero(v) || !std::isfinite(v.x) || !std::isfinite(v.z)) return {0, 0, 0};
  return TurnByView(v);
}

// Works on copies of the camera values and writes them back at the end, so it can tell whether
// this step changed anything. Control stops the walk for a step that did.
bool CEffTest::CameraMouseControl(double s) {
  const frame_input_t& in = frame_input();
  float azimuth = g_FieldSetting.azimuth, elevation = g_FieldSetting.elevation, distance = g_FieldSetting.distance;
  int x = 0, y = 0;
  ostrel::core::cursor_client_position(x, y);
  RECT client{0, 0, 0, 0};
  if (g_MainWindow) GetClientRect(g_MainWindow, &client);
  const bool inside = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
  // A drag starts only from a press inside the client area; once started it goes on when the
  // cursor leaves it.
  if ((in.mouse_pressed(kLeft) || in.mouse_pressed(kRight) || in.mouse_pressed(kMiddle)) && inside) {
    m_Dragging = true;
    m_LastX = x;
    m_LastY = y;
  }
  // Letting go of the right button ends the drag even while another button is still held; a new
  // press is needed to go on.
  if (in.mouse_released(kRight) || (!in.mouse_down(kLeft) && !in.mouse_down(kRight) && !in.mouse_down(kMiddle)))
    m_Dragging = false;
  if (m_Dragging) {
    const float dx = static_cast<float>(x - m_LastX), dy = static_cast<float>(y - m_LastY);
    if (in.mouse_down(kRight) && !in.mouse_down(kLeft)) {
      azimuth += dx * kDragAzimuth;
      elevation += dy * kDragElevation;
      m_LastX = x;
      m_LastY = y;
    } else if (in.mouse_down(kMiddle) || (in.mouse_down(kLeft) && in.mouse_down(kRight))) {
      // Middle, or left and right together, zooms by vertical movement. The left button alone
      // changes nothing here, as Control uses it for walking.
      distance += dy * kDragDistance;
      m_LastX = x;
      m_LastY = y;
    }
  }
  // The wheel: down zooms out, up in, spread over the next steps.
  if (in.now.wheel < 0) m_PendingZoom += kWheelNotch;
  if (in.now.wheel > 0) m_PendingZoom -= kWheelNotch;
  if (m_PendingZoom != 0.0f) {
    const float most = static_cast<float>(s * kZoomPerSecond);
    // At most 100 units a second are applied: with s = 1/30 a notch of 5 gives about 3.33 in this
    // step and the remaining 1.67 in the next.
    if (std::fabs(m_PendingZoom) > most) {
      const float step = m_PendingZoom > 0.0f ? most : -most;
      distance += step;
      m_PendingZoom -= step;
    } else {
      distance += m_PendingZoom;
      m_PendingZoom = 0.0f;
    }
  }
  const bool changed =
      azimuth != g_FieldSetting.azimuth || elevation != g_FieldSetting.elevation || distance != g_FieldSetting.distance;
  g_FieldSetting.azimuth = azimuth;
  g_FieldSetting.elevation = elevation;
  g_FieldSetting.distance = distance;
  return changed;
}

// Changes the shared camera settings directly, arrows for the angles and page keys for the
// distance, and returns whether one of the three values differs from before.
bool CEffTest::CameraKeyControl(double s, bool arrows, bool pageKeys) {
  const frame_input_t& in = frame_input();
  const float before[3] = {g_FieldSetting.azimuth, g_FieldSetting.elevation, g_FieldSetting.distance};
  if (arrows) {
    const float e = static_cast<float>(s * kElevationPerSecond), a = static_cast<float>(s * kAzimuthPerSecond);
    if (in.key_down(DIK_DOWN)) g_FieldSetting.elevation -= e;
    if (in.key_down(DIK_UP)) g_FieldSetting.elevation += e;
    if (in.key_down(DIK_RIGHT)) g_FieldSetting.azimuth -= a;
    if (in.key_down(DIK_LEFT)) g_FieldSetting.azimuth += a;
  }
  if (pageKeys) {
    const float d = static_cast<float>(s * kDistancePerSecond);
    if (in.key_down(DIK_PRIOR)) g_FieldSetting.distance -= d;
    if (in.key_down(DIK_NEXT)) g_FieldSetting.distance += d;
  }
  return before[0] != g_FieldSetting.azimuth || before[1] != g_FieldSetting.elevation ||
         before[2] != g_FieldSetting.distance;
}

// Brings the scenario's process to the top if there is one; "Result" is set and the sound played
// either way. The scene itself is not released here.
void CEffTest::Leave() {
  if (CProcess* script = FindProcessByName("Script")) MoveProcessToTop(script);
  Script::SetVar("Result", 1);
  PlaySoundEffect("se001", 100, 0.0);
}

// Runs one step in an order that matters: wait for released input, leaving, walk direction,
// camera, action choice, then movement and motion. The camera comes after the walk direction
// because turning it cancels the walk. The cursor mode is written back near the end, so the early
// returns leave it as it was.
void CEffTest::Control(double s) {
  // A scene whose figure did not load only shows its field.
  const std::shared_ptr<CObject> player = Player();
  if (!player) return;
  const frame_input_t& in = frame_input();
  auto& surroundings = ostrel::core::surroundings_service();
  EffTestGlobals& global = EffTestState();

  // f is the cursor mode to be written back. Nothing below raises it from 0; only a non-zero mode
  // can become 1.
  int f = surroundings.cursor_mode();
  if (f != 0 && MouseIdle()) f = 1;

  // Unlike MouseIdle, this also asks for released keys, a centred stick and released pad buttons.
  // Keyboard and pad are looked at only when present.
  bool idle = MouseIdle();
  if (in.connected)
    for (BYTE key : kBusyKeys) idle = idle && !in.key_down(key);
  if (in.settings.has_pad) {
    idle = idle && std::abs(in.now.stick_x) <= kStickDeadZone && std::abs(in.now.stick_y) <= kStickDeadZone;
    for (int b = 0; b < 128; ++b) idle = idle && !in.pad_down(b);
  }
  m_InputIdle = idle;
  // Input still held is ignored until one step finds everything idle; that same step then goes on
  // normally.
  if (m_WaitForRelease) {
    if (!idle) return;
    m_WaitForRelease = false;
  }

  const bool shift = in.key_down(DIK_LSHIFT) || in.key_down(DIK_RSHIFT);
  const bool ctrl = in.key_down(DIK_LCONTROL) || in.key_down(DIK_RCONTROL);

  // Remembers where the press happened, so that a right click can be told from a right drag of the
  // camera.
  if (in.mouse_pressed(kRight) || in.key_pressed(DIK_ESCAPE) || in.pad_pressed(kPadExit)) {
    const POINT p = ScreenCursor();
    m_ExitX = p.x;
    m_ExitY = p.y;
  }
  // The right button acts on release, Escape and the pad button at once on the press; for those
  // two the position was stored just above, so the distance test normally passes.
  if (in.mouse_released(kRight) || in.key_pressed(DIK_ESCAPE) || in.pad_pressed(kPadExit)) {
    const POINT p = ScreenCursor();
    if (!in.mouse_down(kLeft) && std::abs(p.x - m_ExitX) <= kClickSlack && std::abs(p.y - m_ExitY) <= kClickSlack)
      Leave();
    // Also done when a longer drag ends without leaving: the figure stands for this step and the
    // rest of the input is skipped.
    player->SetMotion(StandMotion(), true, 0.0);
    return;
  }

  if (f != 0 && surroundings.cursor_mode() != 2) f = 1;

  // m is the walk and d the facing. They are kept apart so that the figure can turn to the cursor
  // without walking.
  D3DXVECTOR3 m(0, 0, 0), d(0, 0, 0);
  if (!shift) {
    // Once the right button has been down, the left one does not walk until both are up. Otherwise
    // releasing the right button first after a zoom with both would send the figure off.
    if (!in.mouse_down(kLeft) && !in.mouse_down(kRight)) m_MouseWalkLatch = false;
    if (in.mouse_down(kRight)) m_MouseWalkLatch = true;
    if (in.mouse_down(kLeft) && !m_MouseWalkLatch) {
      m = d = CursorDirection(player->GetPosition());
    } else if (!in.mouse_down(kLeft)) {
      const auto axis = MoveAxis();
      const D3DXVECTOR3 stick = axis ? StickDirection(axis->first, axis->second) : D3DXVECTOR3(0, 0, 0);
      if (axis && !Zero(stick)) {
        m = d = stick;
        f = 0;
      } else if (f != 0 && in.now.mouse_x != 0 && in.now.mouse_y != 0) {
        // Only the facing is set: the figure looks at the cursor but stays where it is.
        d = CursorDirection(player->GetPosition());
      }
    }
  }

  if (!ctrl) {
    // Both calls are made before either result is tested, so a mouse turn does not swallow the key
    // input of the same step.
    const bool mouseTurned = CameraMouseControl(s);
    const bool keysTurned = CameraKeyControl(s, shift, shift);
    // d is kept, so the figure may still turn while the camera's movement holds it in place.
    if (mouseTurned || keysTurned) m = D3DXVECTOR3(0, 0, 0);
    if (keysTurned) f = 0;
  }

  if (shift) {
    bool selected = false;
    for (int i = 0; i < 10; ++i) {
      if (!in.key_pressed(kActionKeys[i])) continue;
      global.selectedAction = i + 1;
      selected = true;
    }
    // Z decides at the moment of choosing, not later, whether the action repeats.
    if (selected) global.actionLoop = in.key_down(DIK_Z);
  }

  const bool moving = !Zero(m);
  // Walking ends a repeating action; one chosen to play once is kept and still starts below.
  if (moving && global.actionLoop) global.selectedAction = 0;

  // While a motion played once is running, the figure neither walks, turns nor changes motion. An
  // action chosen meanwhile stays selected and starts when the timer is back at 0.
  if (m_ActionTimer == 0.0) {
    if (moving) {
      // m has length 1 here, so at speed 1 a step of 1/30 s covers 0.8 units.
      m *= static_cast<float>(m_PlayerSpeed * kWalkSpeed * s);
      if (!m_WayMesh || in.key_down(DIK_C)) {
        // Without a way mesh, or with C held, the figure moves freely. The walker body stays
        // behind, so it is marked to be brought along before the next walk on the mesh.
        player->SetPosition(player->GetPosition() + m);
        if (m_WayMesh) m_ReplaceWalker = true;
      } else {
        if (m_ReplaceWalker) {
          // A copy, because MoveBody takes the old body and writes the new one into m_Walker.
          const CollisionBody body = m_Walker;
          m_WayMesh->MoveBody(&m_Walker, body, player->GetPosition());
          m_ReplaceWalker = false;
        }
        m_WayMesh->MoveBodyStepped(&m_Walker, m);
        // The figure takes the position the mesh gave the body, which need not be the full step m.
        player->SetPosition(m_Walker.position);
      }
    }
    // Yaw 0 faces +z and a quarter turn faces +x: d = (1, 0, 0) gives pi/2. With no direction the
    // last yaw stays.
    if (!Zero(d)) player->SetYaw(std::atan2(d.x, d.z));
    const bool sprite = SpriteFigure();
    const std::int32_t action = global.selectedAction;
    const bool acting = action >= 1 && action <= 10;
    const char* motion = acting ? kActionMotions[action - 1]
                         : moving ? (sprite ? "RUN_%d" : "RUN")
                                  : StandMotion();
    const bool loop = acting ? global.actionLoop : true;
    player->SetMotion(motion, loop, 0.0);
    if (acting && !loop) {
      char name[32];
      // The length is looked up for direction 1, for example "ATTACK0_1", and stands for whichever
      // direction is shown.
      std::snprintf(name, sizeof name, motion, 1);
      m_ActionTimer = player->GetMotionLength(name);
      // Cleared so that the motion does not start again when the timer runs out.
      global.selectedAction = 0;
    }
  }

  surroundings.set_cursor_mode(f);

  std::string& typed = Script::GetScenarioState().typedKeys;
  if (TypedWord(typed, "testmode")) {
    // Without clearing, the word would still end the text in the next step and switch the mode
    // back.
    typed.clear();
    global.testMode = !global.testMode;
    PlayOnceFromSoundFolder(global.testMode ? "se001" : "se002");
  }
}

}  // namespace pashen
