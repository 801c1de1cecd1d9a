#include "scenario/message/Snapshot.h"

#include <algorithm>

#include "base/installed.h"
#include "base/log_print.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/layer/Layers.h"
#include "scenario/live2d/CL2DModel.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SlotFiles.h"

namespace Script {

namespace {

// A transition up to this long holds the snapshot back; a longer one is
// scenery (a slow pan) that the thumbnail may show half-way.
constexpr double kLongestTransition = 3.0;

// A snapshot is taken as a plain copy of the back buffer and scaled down
// into the capture texture only when something reads it (a save's
// thumbnail): the driver's first scaled, converting copy costs the start of
// a run twice what its first frame otherwise does, and most snapshots are
// never read. The copy is the back buffer's own size and format, so the
// scaled copy reads the very rectangle it read before.
struct Snapshots {
  com_ptr<D3DTexture> snapshot;  // the last one taken (shares the capture)
  com_ptr<D3DTexture> capture;   // drawn into, kept until the size changes
  com_ptr<D3DTexture> held;      // the back buffer as the last snapshot found it
  D3DSURFACE_DESC heldDesc{};    // the back buffer it was made for
  RECT heldFrom{}, heldTo{};     // the picture area in it, and where it goes
  bool scalePending = false;     // the last snapshot is not yet in `snapshot`
  bool small = false;            // the last one was taken small
  std::int32_t captureSmall = 0;  // flag 25 when the capture texture was made
  // A forced snapshot left to the frame's end (a run that draws no pixels):
  // the frame's decision passes the hold and a suppression by, as the force
  // did.
  bool forcedAtFrameEnd = false;
};

Snapshots& SnapshotStore() {
  static Snapshots snapshots;
  static const bool registered = (ostrel::on_restore([] { snapshots = Snapshots{}; }), true);
  (void)registered;
  return snapshots;
}

bool Transitioning(const std::vector<TimelineCommand>& timeline) {
  return std::any_of(timeline.begin(), timeline.end(), [](const TimelineCommand& c) {
    return c.duration > 0 && c.duration <= kLongestTransition;
  });
}

bool SceneBusy() {
  for (const LayerEntry& e : Layers()) {
    if (e.snapshotExempt) continue;
    if (e.picture && Transitioning(e.picture->timeline)) return true;
    if (e.sprite && Transitioning(e.sprite->timeline)) return true;
    if (e.model && Transitioning(e.model->timeline)) return true;
  }
  return false;
}

bool MakeCaptureTexture(Snapshots& st, bool small) {
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!d) return false;
  const UINT width = small ? 32 : 256;
  const UINT height = std::min<UINT>(width, width * 720 / 1280);
  D3DTexture* raw = nullptr;
  HRESULT hr = D3DTexture::CreateNew(&raw, width, height, D3DUSAGE_RENDERTARGET, D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT);
  if (FAILED(hr) || !raw)
    hr = D3DTexture::CreateNew(&raw, width, height, D3DUSAGE_RENDERTARGET,
                               g_D3DApplication->presentParameters.BackBufferFormat, D3DPOOL_DEFAULT);
  st.capture = com_ptr<D3DTexture>::attach(raw);
  return SUCCEEDED(hr) && st.capture && st.capture->Texture2D();
}

bool HoldsBackBuffer(const Snapshots& st, const D3DSURFACE_DESC& back) {
  return st.held && st.heldDesc.Width == back.Width && st.heldDesc.Height == back.Height &&
         st.heldDesc.Format == back.Format;
}

// The held picture area, scaled down into the snapshot's texture.
bool ScaleDown(Snapshots& st) {
  st.scalePending = false;
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  com_ptr<IDirect3DSurface9> from, to;
  HRESULT hr = d && st.held && st.snapshot ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) hr = st.held->Texture2D()->GetSurfaceLevel(0, from.put());
  if (SUCCEEDED(hr)) hr = st.snapshot->Texture2D()->GetSurfaceLevel(0, to.put());
  if (SUCCEEDED(hr)) hr = d->StretchRect(from.get(), &st.heldFrom, to.get(), &st.heldTo, D3DTEXF_NONE);
  if (FAILED(hr)) {
    print_log("%s:%s: error. the snapshot cannot be scaled down; it is dropped", "script", "CaptureSnapshot");
    return false;
  }
  return true;
}

// The last snapshot as its readers see it: scaled down first if it waits.
D3DTexture* ReadSnapshot() {
  Snapshots& st = SnapshotStore();
  if (st.scalePending && !ScaleDown(st)) st.snapshot.reset();
  return st.snapshot.get();
}

}  // namespace

void RequestSnapshotAtPageEnd() {
  ScenarioState& s = GetScenarioState();
  if ((s.snapshotArmed || !s.snapshotHold) && !s.snapshotSuppressed) s.snapshotRequested = 1;
  s.snapshotArmed = s.snapshotHold ? 0 : 1;
}

void UpdateSnapshotState() {
  ScenarioState& s = GetScenarioState();
  s.snapshotBusy = SceneBusy() ? 1 : 0;
  const std::uint32_t waits = s.snapshotRequestWord >> 16;
  s.snapshotRequestWord = 0;
  s.snapshotRequestedByWait = waits != 0 ? 1 : 0;
  if (waits != 0) {
    s.thumbnailWritePending = 0;
    return;
  }
  bool& forced = SnapshotStore().forcedAtFrameEnd;
  const bool still = !s.snapshotBusy && !s.systemScreenOpen && (!s.snapshotSuppressed || forced);
  s.thumbnailWritePending = still ? 1 : 0;
  // A request lives only through a still frame: one made during a
  // transition is dropped, and the first still frame asks again while the
  // hold allows it.
  s.snapshotRequested = still && (s.snapshotRequested || s.snapshotArmed || !s.snapshotHold || forced) ? 1 : 0;
  forced = forced && s.snapshotRequested;
}

bool SnapshotDue() { return GetScenarioState().snapshotRequested != 0; }

void ServeSnapshotRequest() {
  if (SnapshotDue()) TakeSaveSnapshot();
}

void TakeSaveSnapshot() {
  ScenarioState& s = GetScenarioState();
  SnapshotStore().forcedAtFrameEnd = false;
  s.snapshotText = s.pageText;
  s.snapshotRequested = 0;
  // Under the hold (flag 11) the one snapshot still owed is this one: the
  // still frames after it keep it, as the page ends do, until the hold is
  // let go or a snapshot is asked for again.
  if (s.snapshotHold) s.snapshotArmed = 0;
  s.pageTextReset = 1;
  CaptureSnapshot();
  if (!s.thumbnailWritePending) return;
  s.thumbnailWritePending = 0;
  std::vector<int>& slots = GetSaveContainerState().pendingThumbnailSlots;
  while (!slots.empty()) {
    const int slot = slots.back();
    slots.pop_back();
    DeleteSlotThumbnail(slot);
    WriteSnapshotThumbnail(slot);
  }
}

bool CaptureSnapshot() {
  Snapshots& st = SnapshotStore();
  const ScenarioState& s = GetScenarioState();
  if (s.smallSnapshot != st.captureSmall) {
    st.capture.reset();
    st.captureSmall = s.smallSnapshot;
  }
  if (!st.capture && !MakeCaptureTexture(st, s.smallSnapshot != 0)) {
    st.capture.reset();
    print_log("%s:%s: error. no texture to take the snapshot into", "script", "CaptureSnapshot");
    return false;
  }
  IDirect3DDevice9* d = g_D3DApplication->device;
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  const RECT picture = Metrics().picture;
  RECT from{std::max<LONG>(picture.left, 0), std::max<LONG>(picture.top, 0),
            std::min<LONG>(picture.right, static_cast<LONG>(pp.BackBufferWidth)),
            std::min<LONG>(picture.bottom, static_cast<LONG>(pp.BackBufferHeight))};
  const LONG W = static_cast<LONG>(st.capture->surfaceWidth), H = static_cast<LONG>(st.capture->surfaceHeight);
  RECT to{0, 0, std::min<LONG>(W, W * 1280 / 720), std::min<LONG>(H, W * 720 / 1280)};
  com_ptr<IDirect3DSurface9> back, level;
  D3DSURFACE_DESC desc{};
  HRESULT hr = from.right > from.left && from.bottom > from.top ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) hr = d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put());
  if (SUCCEEDED(hr)) hr = back->GetDesc(&desc);
  if (SUCCEEDED(hr) && !HoldsBackBuffer(st, desc)) {
    // A failed copy leaves the held picture of the last snapshot as it was;
    // a new one is made only for a back buffer of another size or format.
    if (st.scalePending && !ScaleDown(st)) st.snapshot.reset();
    st.held.reset();
    D3DTexture* raw = nullptr;
    hr = D3DTexture::CreateNew(&raw, desc.Width, desc.Height, D3DUSAGE_RENDERTARGET, desc.Format, D3DPOOL_DEFAULT);
    st.held = com_ptr<D3DTexture>::attach(raw);
    st.heldDesc = desc;
    if (SUCCEEDED(hr) && !(st.held && st.held->Texture2D())) hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = st.held->Texture2D()->GetSurfaceLevel(0, level.put());
  if (SUCCEEDED(hr)) hr = d->StretchRect(back.get(), &from, level.get(), &from, D3DTEXF_NONE);
  if (FAILED(hr)) {
    // The thumbnail of the last snapshot stands.
    print_log("%s:%s: error. the back buffer cannot be read; the last snapshot stays", "script", "CaptureSnapshot");
    return false;
  }
  st.heldFrom = from;
  st.heldTo = to;
  st.scalePending = true;
  st.snapshot = st.capture;
  st.small = s.smallSnapshot != 0;
  return true;
}

bool WriteSnapshotThumbnail(int slot) {
  D3DTexture* snapshot = ReadSnapshot();
  return SaveSlotThumbnail(slot, snapshot, GetScenarioState().snapshotText.c_str(), SnapshotStore().small) == 0;
}

void SnapshotForSave(bool now) {
  ScenarioState& s = GetScenarioState();
  if (!now) {
    if (s.snapshotRequested) TakeSaveSnapshot();
    return;
  }
  const std::int32_t hold = s.snapshotHold, suppressed = s.snapshotSuppressed;
  s.snapshotHold = 0;
  s.snapshotSuppressed = 0;
  s.snapshotRequested = 1;
  s.snapshotArmed = 1;
  UpdateSnapshotState();
  // A run that draws no pixels has nothing in the back buffer to copy in
  // the middle of a step: the request stands for this frame's end, which
  // draws the frame for real and takes the snapshot from it.
  const bool taken = s.snapshotRequested && !host::gpu::pixels_unseen();
  if (taken)
    TakeSaveSnapshot();
  else if (s.snapshotRequested)
    SnapshotStore().forcedAtFrameEnd = true;
  s.snapshotHold = hold;
  s.snapshotSuppressed = suppressed;
  // Under the hold the forced snapshot is the one owed.
  if (taken && hold) s.snapshotArmed = 0;
}

void RequestSnapshotForSave(bool now) {
  ScenarioState& s = GetScenarioState();
  if (!now) {
    RequestSnapshotAtPageEnd();
    return;
  }
  s.snapshotRequested = 1;
  s.snapshotArmed = 1;
}

D3DTexture* SnapshotTexture() { return ReadSnapshot(); }
bool SnapshotSmall() { return SnapshotStore().small; }

void ReleaseSnapshots() {
  SnapshotStore() = Snapshots{};
  ScenarioState& s = GetScenarioState();
  s.snapshotText.clear();
  s.pageText.clear();
  GetSaveContainerState().pendingThumbnailSlots.clear();
}

}  // namespace Script
