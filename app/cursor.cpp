/*
 * Keeps the mouse cursor in step with the wanted kind and state, and glides the pointer towards a
 * target. Callers set the wanted state; UpdateCursor compares it with the applied one and, on a
 * change or a new animation frame, copies one cell of the sheet into the hardware cursor's surface
 * or the software cursor's texture. Applied state 4 means that nothing is set up and forces this
 * work. CursorFrame runs once a frame: update, then glide, then drawing, so the software cursor is
 * drawn with the current cell at the pointer's new place.
 */
#include "app/cursor.h"

#include <cmath>
#include <cstring>

#include "app/frame.h"
#include "app/settings.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "settings/preferences.h"

std::vector<CursorRecord> g_CursorTable;
// These three are references into g_MainSettings, so a write here changes the setting itself.
std::int32_t& g_CursorKind = g_MainSettings.CursorImage;
std::int32_t& g_CursorAutoMove = g_MainSettings.CursorAutoMove;
std::int32_t& g_CursorSpeed = g_MainSettings.CursorSpeed;
int g_CursorState = 0;
int g_CursorTargetX = -1, g_CursorTargetY = -1;
double g_CursorPosX = -1.0, g_CursorPosY = -1.0;

namespace {

constexpr int kCursorImageRow = 18;
constexpr int kCursorTableRow = 5;

// The applied values record what was last set up. No table index is -1, so the first update for a
// kind in the table starts with a release.
int g_appliedKind = -1;
int g_appliedState = 4;
double g_animClock = 0;
int g_animFrame = 0;
int g_requestedVisible = 0;
int g_appliedVisible = 0;
double g_stepAccumulator = 0;
// Never destroyed: ReleaseCursor gives the images back before the device
// goes, never at exit.
com_ptr<D3DTexture>& g_cursorImage = *new com_ptr<D3DTexture>;
com_ptr<D3DPlane>& g_hwPlane = *new com_ptr<D3DPlane>;      // the "HW Cursor" cell
com_ptr<D3DTexture>& g_swTexture = *new com_ptr<D3DTexture>;  // the "SW Cursor" cell

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// The kind's record; null for a kind outside the table (also a negative one).
const CursorRecord* KindRecord(int kind) {
  if (kind < 0 || static_cast<std::size_t>(kind) >= g_CursorTable.size()) return nullptr;
  return &g_CursorTable[static_cast<std::size_t>(kind)];
}

bool HasImage(const CursorRecord* r) { return r && r->image[0] != '\0' && r->image[0] != '*'; }

// State 4 has no column of its own and borrows column 0; state 2 uses column 2.
int Column(int state) { return state == 4 ? 0 : state; }

bool ValidState(const CursorRecord* r, int state) { return r && Column(state) >= 0 && Column(state) < 16; }

// The device cursor shows only when it is requested, the kind has an image and the applied state
// is not 0. A request made during state 0 is kept and takes effect once another state is applied.
int EffectiveVisible() {
  const CursorRecord* r = KindRecord(g_CursorKind);
  return g_requestedVisible && HasImage(r) && g_appliedState != 0 ? 1 : 0;
}

void ApplyVisible(bool force) {
  const int visible = EffectiveVisible();
  if (visible == g_appliedVisible && !force) return;
  g_appliedVisible = visible;
  if (IDirect3DDevice9* d = Device()) d->ShowCursor(visible);
}

}  // namespace

// Divides the clock into frame lengths and wraps the count. With 4 frames of 100 ms and a clock of
// 0.55 s, floor(5.5) is 5 and 5 mod 4 gives frame 1. The wrap is done in doubles, so a
// long-running clock does not overflow an int.
int CursorFrameAt(const CursorRecord* r, int state, double clock) {
  if (!HasImage(r) || !ValidState(r, state)) return 0;
  const auto& a = r->animation[Column(state)];
  if (a.frames < 2 || a.frameMs == 0) return 0;
  const double frames = std::floor(clock / (a.frameMs / 1000.0));
  return static_cast<int>(std::fmod(frames, static_cast<double>(a.frames)));
}

namespace {

int FrameAt(const CursorRecord* r, int state, double clock) { return CursorFrameAt(r, state, clock); }

// The cell of state column `column` and frame row `row` in the image's
// pixels; false when it does not lie inside the image.
bool CellRect(const CursorRecord& r, int column, int row, RECT& cell) {
  // Computed in 64 bits because the sizes come straight from the table. A 32 by 32 cell at column
  // 2, row 1 spans 64 to 96 across and 32 to 64 down. g_cursorImage must be loaded before the
  // call.
  const long long left = static_cast<long long>(column) * r.cellWidth;
  const long long top = static_cast<long long>(row) * r.cellHeight;
  const long long right = left + r.cellWidth;
  const long long bottom = top + r.cellHeight;
  if (r.cellWidth <= 0 || r.cellHeight <= 0 || right > g_cursorImage->surfaceWidth ||
      bottom > g_cursorImage->surfaceHeight)
    return false;
  cell = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  return true;
}

// Copies the image's cell into a device surface.
HRESULT CopyCell(IDirect3DDevice9* d, const RECT& cell, IDirect3DSurface9* dest) {
  IDirect3DTexture9* image = g_cursorImage->Texture2D();
  com_ptr<IDirect3DSurface9> source;
  const HRESULT hr = image ? image->GetSurfaceLevel(0, &source) : E_FAIL;
  if (FAILED(hr)) return hr;
  // UpdateSurface copies from system memory to the default pool between surfaces of one format.
  // That is why the sheet is loaded with D3DPOOL_SYSTEMMEM and the targets are created in
  // D3DPOOL_DEFAULT with the same format.
  return d->UpdateSurface(source, &cell, dest, nullptr);
}

void ReleaseCursorImages() {
  g_swTexture = nullptr;
  g_hwPlane = nullptr;
  g_cursorImage = nullptr;
}

// A kind without a picture shows the system's cursor of the state's shape:
// the pointing hand over what can be chosen or dropped on (2), the cross of
// the battle's target pointer (3), the arrow for the rest; none for 0 and 4.
HCURSOR SystemCursorOf(int state) {
  switch (state) {
    case 0:
    case 4: return nullptr;
    case 2: return LoadCursorA(nullptr, IDC_HAND);
    case 3: return LoadCursorA(nullptr, IDC_CROSS);
    default: return LoadCursorA(nullptr, IDC_ARROW);
  }
}

bool HardwareCursor() { return ostrel::settings::preferences().HWCursor(); }

// Without a main window the point stays in screen coordinates.
bool ClientCursor(POINT& p) {
  if (!GetCursorPos(&p)) return false;
  if (g_MainWindow) ScreenToClient(g_MainWindow, &p);
  return true;
}

}  // namespace

std::size_t SetCursorTable(const void* bytes, std::size_t size) {
  g_CursorTable.clear();
  // Whole records only: 1000 bytes give 2 records of 360 and leave 280 unread. Null bytes give an
  // empty table.
  const std::size_t count = bytes ? size / sizeof(CursorRecord) : 0;
  g_CursorTable.resize(count);
  if (count) std::memcpy(g_CursorTable.data(), bytes, count * sizeof(CursorRecord));
  for (CursorRecord& r : g_CursorTable) {
    // The names are used as C strings later, so a field filled to its last byte is cut by one
    // character.
    r.name[sizeof r.name - 1] = '\0';
    r.image[sizeof r.image - 1] = '\0';
  }
  return count;
}

bool LoadCursorTable() {
  DWORD size = 0;
  void* bytes = LoadFileA(DataPathA(g_PathTableA, kCursorTableRow, "mainCursor.dat"), &size, 0);
  if (!bytes) {
    g_CursorTable.clear();
    return false;
  }
  if (size % sizeof(CursorRecord) != 0)
    print_log("LoadCursorTable: %s \"%s\"", "a partial record at the end is ignored", "mainCursor.dat");
  SetCursorTable(bytes, size);
  // SetCursorTable has copied the records, so the file's buffer can go.
  LocalFree(bytes);
  return true;
}

// Mode 4 leaves the wanted state alone: it marks the applied one as stale and sets the cursor up
// again at once, without advancing the animation. Other modes are only noted and wait for the next
// UpdateCursor.
void SetCursorMode(int mode) {
  if (mode == 4) {
    g_appliedState = 4;
    UpdateCursor(0);
    return;
  }
  g_CursorState = mode;
}

// Also overwrites the wanted state with 4, so a caller that wants to keep it must save it first,
// as UpdateCursor does on a change of kind.
void ReleaseCursor() {
  ReleaseCursorImages();
  g_CursorState = 4;
  g_appliedState = 4;
  g_appliedVisible = 0;
  g_animClock = 0;
  SetCursor(nullptr);
}

bool CursorHasImage() { return HasImage(KindRecord(g_CursorKind)); }

// Returns what ShowCursor returns, or 0 when nothing changed or there is no device. With force the
// call is made even for an unchanged value.
int SetCursorVisibleState(int visible, bool force) {
  g_requestedVisible = visible;
  const int effective = EffectiveVisible();
  if (effective == g_appliedVisible && !force) return 0;
  g_appliedVisible = effective;
  IDirect3DDevice9* d = Device();
  return d ? d->ShowCursor(effective) : 0;
}

int UpdateCursor(double dt) {
  // In a window, a pointer outside the window's rectangle leaves everything as it is; the
  // animation clock stands still too.
  if (g_Windowed && g_MainWindow) {
    POINT p{};
    RECT rect{};
    if (GetCursorPos(&p) && GetWindowRect(g_MainWindow, &rect) &&
        (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom))
      return 0;
  }
  if (g_appliedKind != g_CursorKind) {
    const int keep = g_CursorState;
    ReleaseCursor();
    g_CursorState = keep;
  }
  const int state = g_Disguise ? 0 : g_CursorState;
  const CursorRecord* r = KindRecord(g_CursorKind);

  const int before = FrameAt(r, state, g_animClock);
  g_animClock += dt;
  const int frame = FrameAt(r, state, g_animClock);
  // The second test catches a change of state: the new column may have another frame count, so its
  // frame can differ from the one shown even when this step crossed no frame border.
  const bool frameChanged = frame != before || frame != g_animFrame;
  g_animFrame = frame;

  if (g_appliedKind == g_CursorKind && g_appliedState != 4 && g_appliedState == state && !frameChanged) return 1;

  if (!HasImage(r) || !ValidState(r, state)) {
    SetCursor(SystemCursorOf(state));
  } else {
    IDirect3DDevice9* d = Device();
    if (!d) return 0;
    const D3DFORMAT format = HardwareCursor() ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5;
    // The display page may switch between hardware and software cursor: the
    // image is kept in the format of the cursor in use.
    if (g_cursorImage && g_cursorImage->format != format) ReleaseCursorImages();
    if (!g_cursorImage) {
      const char* path = DataPathA(g_PathTableA, kCursorImageRow, r->image);
      if (FAILED(D3DTexture::Get(path, &g_cursorImage, 0, 0, format, D3DPOOL_SYSTEMMEM)) || !g_cursorImage ||
          !g_cursorImage->Texture2D()) {
        g_cursorImage = nullptr;
        return 0;
      }
    }
    const int column = Column(state);
    RECT cell{};
    // A cell outside the sheet becomes an ordinary failure and takes the release path below.
    HRESULT hr = CellRect(*r, column, frame, cell) ? S_OK : E_INVALIDARG;
    if (SUCCEEDED(hr) && HardwareCursor()) {
      if (!g_hwPlane) {
        // Made once at the cell's size and refilled for later frames, until the images are
        // released.
        g_hwPlane = com_ptr<D3DPlane>::attach(new D3DPlane());
        if (FAILED(g_hwPlane->CreateSurface(static_cast<UINT>(r->cellWidth), static_cast<UINT>(r->cellHeight), format,
                                            D3DPOOL_DEFAULT, "HW Cursor")) ||
            !g_hwPlane->surface)
          hr = E_OUTOFMEMORY;
      }
      if (SUCCEEDED(hr)) hr = CopyCell(d, cell, g_hwPlane->surface.get());
      if (SUCCEEDED(hr))
        hr = d->SetCursorProperties(static_cast<UINT>(r->hotspot[column][0]), static_cast<UINT>(r->hotspot[column][1]),
                                    g_hwPlane->surface.get());
    } else if (SUCCEEDED(hr)) {
      if (!g_swTexture && FAILED(D3DTexture::CreateNew(&g_swTexture, static_cast<UINT>(r->cellWidth),
                                                       static_cast<UINT>(r->cellHeight), 0, format, D3DPOOL_DEFAULT))) {
        g_swTexture = nullptr;
        return 0;  // nothing is set up; the next frame tries again
      }
      IDirect3DTexture9* t = g_swTexture->Texture2D();
      com_ptr<IDirect3DSurface9> level;
      hr = t ? t->GetSurfaceLevel(0, &level) : E_FAIL;
      if (SUCCEEDED(hr)) hr = CopyCell(d, cell, level);
    }
    if (FAILED(hr)) {
      print_log("UpdateCursor: %s \"%s\"", HResultToText(hr), r->image);
      // The release leaves the wanted state at 4, so the next update tries column 0 unless another
      // state is set before it.
      ReleaseCursor();
      return 0;
    }
    // The game's own cursor replaces the system one.
    SetCursor(nullptr);
  }
  // Must come before ApplyVisible, which reads the applied state to decide whether the cursor
  // shows.
  g_appliedState = state;
  g_appliedKind = g_CursorKind;
  ApplyVisible(false);
  return 1;
}

void SetCursorAutoMoveTarget(int x, int y) {
  g_CursorTargetX = x;
  g_CursorTargetY = y;
  // -1 makes the next step start from where the pointer really is.
  g_CursorPosX = g_CursorPosY = -1.0;
}

// Moves in fixed steps of 1/60 s, so the glide does not depend on the frame rate. A dt of 0.04 s
// runs two steps and carries about 0.007 s over to the next call.
void StepCursorAutoMove(double dt) {
  if (g_CursorTargetX < 0) return;
  auto stop = [] {
    g_stepAccumulator = 0;
    g_CursorPosX = g_CursorPosY = -1.0;
    g_CursorTargetX = g_CursorTargetY = -1;
  };
  if (!g_CursorAutoMove) {
    g_CursorPosX = g_CursorPosY = -1.0;
    g_CursorTargetX = g_CursorTargetY = -1;
    return;
  }
  g_stepAccumulator += dt;
  while (g_stepAccumulator >= 1.0 / 60.0) {
    g_stepAccumulator -= 1.0 / 60.0;
    POINT p{};
    if (!ClientCursor(p)) return stop();
    const bool started = g_CursorPosX >= 0;
    const int rx = static_cast<int>(g_CursorPosX + 0.5);
    const int ry = static_cast<int>(g_CursorPosY + 0.5);
    // A pointer that is no longer where the last step put it was moved by something else, such as
    // the user's hand, and the glide gives way. It also ends on reaching the target.
    if ((started && (p.x != rx || p.y != ry)) || (p.x == g_CursorTargetX && p.y == g_CursorTargetY)) return stop();
    if (!started) {
      g_CursorPosX = p.x;
      g_CursorPosY = p.y;
    }
    // The setting divides the remaining distance, so larger values are slower; 0 or less counts as
    // 1 and arrives in one step. At 4, going from 100 to 200 gives 125, then 143.75. Once less
    // than 4 pixels remain, the step is below 1 and the position snaps to the target.
    const double speed = g_CursorSpeed > 0 ? g_CursorSpeed : 1;
    double* pos[2] = {&g_CursorPosX, &g_CursorPosY};
    const int target[2] = {g_CursorTargetX, g_CursorTargetY};
    for (int i = 0; i < 2; ++i) {
      const double step = (target[i] - *pos[i]) / speed;
      *pos[i] = std::fabs(step) < 1.0 ? target[i] : *pos[i] + step;
    }
    POINT to{static_cast<int>(g_CursorPosX + 0.5), static_cast<int>(g_CursorPosY + 0.5)};
    if (g_MainWindow) ClientToScreen(g_MainWindow, &to);
    if (!SetCursorPos(to.x, to.y)) {
      // The window system lets no program move the pointer: the auto-move
      // turns itself off for the rest of the run.
      print_log("SetCursorPos: %s", "the pointer cannot be moved; the cursor auto-move is off");
      g_CursorAutoMove = 0;
      return stop();
    }
  }
}

void DrawSoftwareCursor() {
  // State 0 shows no cursor at all, the software one included.
  if (!g_swTexture || g_Paused || g_appliedState == 0) return;
  POINT p{};
  // Negative client coordinates lie left of or above the client area.
  if (!ClientCursor(p) || p.x < 0 || p.y < 0) return;
  const CursorRecord* r = KindRecord(g_CursorKind);
  if (!r || !ValidState(r, g_CursorState)) return;
  IDirect3DDevice9* d = Device();
  if (!d) return;
  const int column = Column(g_CursorState);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Hotspots come from the table as they are: subtract without overflow.
  const float x = static_cast<float>(static_cast<long long>(p.x) - r->hotspot[column][0]);
  const float y = static_cast<float>(static_cast<long long>(p.y) - r->hotspot[column][1]);
  const float dest[4] = {x, y, x + static_cast<float>(r->cellWidth), y + static_cast<float>(r->cellHeight)};
  D3DTexture::Draw(g_swTexture, dest, nullptr, 0xFFFFFFFF, 0.0f);
}

void CursorFrame(double dt) {
  UpdateCursor(dt);
  StepCursorAutoMove(dt);
  DrawSoftwareCursor();
}
