// The save snapshot: a small copy of the picture area and the text shown
// since the last one, taken at the end of a frame when the scene is still (no
// transition of up to three seconds runs), which a save then stores as its
// thumbnail and caption.
#pragma once

#include "base/smart_ptr.h"

struct D3DTexture;

namespace Script {

// A page ended (also a choice, `_clear` and the scripts' request): a snapshot
// is asked for when the hold (flag 11) was clear at the last page end or is
// clear now, and snapshots are not suppressed.
void RequestSnapshotAtPageEnd();
// The frame's decision, after the timelines: whether a snapshot may be taken
// at its end, and whether it serves the automatic saves' thumbnails.
void UpdateSnapshotState();
// Whether the frame ends with a snapshot (one was asked for): its picture is
// kept, so it is drawn even where nobody sees the frames.
bool SnapshotDue();
// The end of a frame: takes the snapshot when one was asked for.
void ServeSnapshotRequest();
// Keeps the caption, captures the picture and writes the thumbnails the
// automatic saves wait for.
void TakeSaveSnapshot();
// The picture area of the back buffer into the capture texture (256 x 144,
// or 32 x 18 with flag 25); false when it cannot be made or read, the last
// snapshot then stays.
bool CaptureSnapshot();
// The slot's thumbnail from the last snapshot; true when written.
bool WriteSnapshotThumbnail(int slot);
// `_snapshot_for_save`: with `now` a snapshot at once whatever holds it back
// (unless the scene is busy), else a standing request served at once.
void SnapshotForSave(bool now);
// `_request_snapshot_for_save`: with `now` a request that the frame serves;
// without it as at a page end.
void RequestSnapshotForSave(bool now);

// The last snapshot (null none), and whether it was taken small.
D3DTexture* SnapshotTexture();
bool SnapshotSmall();
// The snapshot's textures go (the scenario reset); the caption state with them.
void ReleaseSnapshots();

}  // namespace Script
