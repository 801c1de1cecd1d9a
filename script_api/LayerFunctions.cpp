// Script functions of the scenario's layers: pictures, colour planes,
// captures, stands and sprites made, renamed, re-ordered and removed; the
// scene's clickable links; the timeline
// commands of `_effect`; rule transitions; time skipped at once; the
// curtain; whether a file, texture or layer exists; and the movie functions,
// which clear the layers and play nothing.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "core/has_3d_services.h"
#include "core/process.h"
#include "host/fs/fs.h"
#include "host/gpu/image/d3dx_image.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "scenario/EffectCommands.h"
#include "scenario/Links.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/GalleryMarks.h"
#include "scenario/layer/Layers.h"
#include "scenario/message/Snapshot.h"
#include "scenario/layer/SceneDraw.h"
#include "scenario/layer/Stands.h"
#include "scenario/layer/Timeline.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/live2d/Live2DInteractions.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

// A named namespace: the script functions' files share unity chunks.
namespace layer_functions {

using script::bind::optional;

// Translates the scripts' layer commands into calls on the scenario's layers, filling in defaults
// for missing names, sizes and priorities on the way. A shared current layer name links the calls:
// Layer, Capture, Priority, Rename and BlockThumbnail set it, and Patch, Trans and BlockThumbnail
// fall back to it when no name is given. File names used by Layer, Patch, Sprite and Stand are
// also recorded in the gallery marks. Skip and Curtain deal with time instead, the one advancing
// the scene at once, the other making the script wait.
const char* Text(const char* text) { return text ? text : ""; }

// Keeps the low eight bits and does not clamp: 256 becomes 0 and -1 becomes 255.
std::uint32_t Byte(std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFF; }

void Layer(const char* file, const char* name, std::int32_t alpha, std::int32_t red, std::int32_t green,
           std::int32_t blue, std::int32_t priority, double a, double b) {
  const std::string layerName = name && *name ? name : "BG";
  // A priority of 0 or more is taken as given. Otherwise a named layer gets 1 and the unnamed
  // background 0, so passing the name "BG" explicitly gives 1, not 0.
  const std::int32_t order = priority >= 0 ? priority : (name && *name ? 1 : 0);
  // Without a file the layer is a plain colour, and a and b are its width and height; with a
  // picture file they are scale factors. Negative values ask for the default in both cases.
  if (!file || !*file) {
    // Packed as alpha, red, green, blue from the top byte down: 255, 255, 128, 0 gives 0xFFFF8000.
    const D3DCOLOR colour = Byte(alpha) << 24 | Byte(red) << 16 | Byte(green) << 8 | Byte(blue);
    Script::CreateColourLayer(layerName.c_str(), colour, order, static_cast<float>(a < 0 ? 1280 : a),
                              static_cast<float>(b < 0 ? 720 : b));
  } else if (file[0] == '#') {
    // A source starting with '#' gets no folder prefix and no gallery mark, its scale is fixed at
    // 1, and a lone "#" stands for "#BG".
    const std::string source = file[1] ? std::string(file) : std::string("#BG");
    Script::CreatePictureLayer(source.c_str(), layerName.c_str(), Script::kLayerPicture, order, 1.0f, 1.0f);
  } else {
    Script::GetGalleryMarks().SetMeFlag(file, true);
    const std::string path = std::string("visual\\") + file;
    Script::CreatePictureLayer(path.c_str(), layerName.c_str(), Script::kLayerPicture, order,
                               static_cast<float>(a < 0 ? 1.0 : a), static_cast<float>(b < 0 ? 1.0 : b));
  }
  Script::CurrentLayerName() = layerName;
}

// The picture folder of the path table.
constexpr int kPicturePathRow = 18;

// The marker a patch leaves in the user's data folder while it loads.
const wchar_t* const kPatchMarker = L"LimitDifferenceCGCheck.dat";

// A picture loaded into a rectangle of a picture layer's texture, at (x, y)
// in the texture's pixels. While it loads a marker file says so; a picture
// that cannot be loaded, or that does not fit the texture, leaves the
// texture as it was.
void Patch(const char* file, const char* layer, std::int32_t x, std::int32_t y) {
  // The mark is set before any test, so it is recorded even when the patch returns early.
  Script::GetGalleryMarks().SetMeFlag(Text(file), true);
  const std::string picture = std::string("visual\\") + Text(file);
  const std::string name = layer && *layer ? layer : Script::CurrentLayerName();
  if (script_api::SystemHooks().LimitDifferenceCG() != 0 && (x >= 512 || y >= 512)) return;
  Script::CLayer* target = Script::FindPictureLayer(name.c_str());
  if (!target) return;
  const std::string marker = host::fs::to_disk_path(std::wstring_view(DataPathW(g_PathTableW, 0, kPatchMarker)));
  const std::uint32_t one = 1;
  // Both early returns lie above this point. Any return added below it would have to remove the
  // marker first. A marker that cannot be written is only logged, and the picture is still loaded.
  if (!host::fs::replace_file(marker, std::string_view(reinterpret_cast<const char*>(&one), sizeof one)))
    LuaScript::LogAsked("the marker \"%s\" could not be written", marker.c_str());
  // Direct3D drops its video memory copies of managed resources here and uploads them again when
  // they are next used, which makes room before the picture is loaded.
  if (D3DApplication* app = g_D3DApplication; app && app->device) app->device->EvictManagedResources();
  const char* path = DataPathA(g_PathTableA, kPicturePathRow, picture.c_str());
  DWORD size = 0;
  void* bytes = path ? LoadFileA(path, &size, 0) : nullptr;
  if (bytes) {
    D3DXIMAGE_INFO info{};
    const bool known = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes, size, &info));
    // Added in 64 bits, because x plus the width could overflow a 32-bit LONG before the limit
    // test sees it.
    const std::int64_t right = static_cast<std::int64_t>(x) + info.Width;
    const std::int64_t bottom = static_cast<std::int64_t>(y) + info.Height;
    constexpr std::int64_t limit = std::numeric_limits<LONG>::max();
    if (!known || right > limit || bottom > limit)
      LuaScript::LogAsked("\"%s\" is no picture that fits at (%d, %d)", picture.c_str(), x, y);
    else if (target->texture) {
      // The rectangle has the picture's own size, so nothing is scaled: a 200 by 100 picture at
      // (100, 50) gives 100, 50, 300, 150.
      const RECT rect{x, y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
      target->texture->Load(bytes, size, &rect);
    }
    // The file's bytes belong to this function and are freed whether or not the picture was used.
    LocalFree(bytes);
  }
  std::this_thread::yield();
  host::fs::remove_file(marker);
}

void Capture(const char* name, const char* source, std::int32_t priority, double scale, double interval) {
  Script::UpdateLive2D(1.0f);
  const bool named = name && *name;
  // An unnamed capture is passed on as null, yet the current layer name becomes "BG".
  Script::CaptureLayer(named ? name : nullptr, source && *source ? source : nullptr, static_cast<float>(scale),
                       priority < 0 ? 1 : priority);
  Script::CurrentLayerName() = named ? name : "BG";
  // An interval of 0 or less leaves an earlier periodic capture as it was.
  if (interval > 0) Script::GetPeriodicCapture() = {Script::CurrentLayerName(), interval, 0};
}

void Clear(optional<const char*> name) {
  Script::RequestSnapshotAtPageEnd();
  const char* n = name.value_or(nullptr);
  // A missing, null or empty name clears all the layers and also resets the stage colour to opaque
  // black; clearing one named layer keeps that colour.
  if (!n || !*n) {
    Script::GetScenarioState().stageColour = 0xFF000000;
    Script::ClearLayers(nullptr);
    return;
  }
  Script::ClearLayers(n);
}

void Sprite(const char* file, const char* name, double x, double y, const char* animation, bool loop) {
  Script::GetGalleryMarks().SetMeFlag(Text(file), true);
  Script::AddSpriteLayer(Text(name), Text(file), Text(animation), loop, x, y);
}

void Stand(const char* file, std::int32_t slot, double fade, std::int32_t mode) {
  // An empty file still reaches ShowStand, but leaves no gallery mark.
  if (file && *file) Script::GetGalleryMarks().SetMeFlag(file, true);
  Script::ShowStand(Text(file), slot, fade, mode);
}

void SetLink(const char* sprite, std::int32_t code, const char* state0, const char* state1, const char* state2,
             const char* state3, const char* state4) {
  // The sprite name is made non-null, but the five state names are passed as they come and may be
  // null.
  const char* const animations[5] = {state0, state1, state2, state3, state4};
  Script::AddSpriteLink(Text(sprite), code, animations);
}

void StartLink(bool keep, const char* sprite, const char* label) { Script::StartLinkSelect(keep, sprite, label); }

void ClearLink() { Script::ClearLinks(); }

bool HasLink(optional<const char*> name) { return Script::HasLink(name.value_or(nullptr)); }

void Priority(const char* name, std::int32_t priority) {
  Script::LayerEntry* e = Script::FindLayer(Text(name));
  if (!e) return;
  // A negative priority changes no order and only makes the layer the current one. An unknown
  // layer changes nothing at all.
  if (priority >= 0) e->priority = priority;
  Script::CurrentLayerName() = Text(name);
}

void Rename(const char* name, const char* newName) {
  Script::LayerEntry* e = Script::FindLayer(Text(name));
  if (!e) return;
  // The name is held by the entry, its picture and its sprite. All three must change together, and
  // the current name follows, so later calls without a name still find the layer.
  e->name = Text(newName);
  if (e->picture) e->picture->SetName(e->name.c_str());
  if (e->sprite) e->sprite->layerName = e->name;
  Script::CurrentLayerName() = e->name;
}

void BlockThumbnail(const char* name, optional<bool> block) {
  const std::string n = name && *name ? name : Script::CurrentLayerName();
  Script::LayerEntry* e = Script::FindLayer(n.c_str());
  if (!e) return;
  e->snapshotExempt = !block.value_or(false);
  Script::CurrentLayerName() = e->name;
}

void Trans(const char* layer, const char* rule, double seconds) {
  const std::string n = layer && *layer ? layer : Script::CurrentLayerName();
  Script::SetTransition(n.c_str(), Text(rule), static_cast<float>(seconds));
}

void Effect(std::int32_t kind, double x, double y, std::int32_t alpha, std::int32_t red, std::int32_t green,
            std::int32_t blue, const char* text, double time, std::int32_t curve) {
  Script::AddEffectCommand(kind, x, y, alpha, red, green, blue, Text(text), time, curve);
}

// Time skipped at once: the effects, the scene under the story, the text
// timing and every layer timeline advance by the seconds.
void Skip(double seconds) {
  // During a replay nothing advances here; the seconds are only added to the record's total.
  if (Script::Replaying()) {
    Script::GetReplayRecord().totalQueuedDuration += seconds;
    return;
  }
  ostrel::core::has_3d_services_t& effects = ostrel::core::has_3d_services();
  effects.UpdateEffectCamera();
  effects.UpdateEffectsFwd(seconds);
  // Searches from the end of the process list and updates a single process. With Field, Map,
  // SystemMenu and Script all active, the last two are passed over, Map is updated and Field is
  // not.
  for (auto it = ProcessVector.rbegin(); it != ProcessVector.rend(); ++it) {
    CProcess* p = *it;
    // An inactive process ends the search, even if active ones lie before it.
    if (!p->active) break;
    if (p->is_named("Script") || p->is_named("SystemMenu")) continue;
    // The extra reference keeps the process alive should its own update release it. The loop ends
    // right after, so the iterator is not used again if the list changed.
    ++p->refcount;
    p->Update(seconds);
    ReleaseProcess(p);
    break;
  }
  Script::UpdateLive2DInteractions(seconds);
  Script::AdvanceTimelines(seconds);
  // Sets the application's own matrices again, in case the updates above left others on the
  // device.
  if (D3DApplication* app = g_D3DApplication; app && app->device) {
    app->device->SetTransform(D3DTS_PROJECTION, &app->projection);
    app->device->SetTransform(D3DTS_VIEW, &app->view);
    app->device->SetTransform(D3DTS_WORLD, &app->world);
  }
}

// The bars close or open over the margins beside the picture while the
// script waits out the time.
void Curtain(bool closed, double seconds) {
  // Negative seconds mean the default of half a second, while 0 is kept as no wait.
  const double time = seconds >= 0 ? seconds : 0.5;
  Script::ScenarioState& s = Script::GetScenarioState();
  const RECT picture = Script::Metrics().picture;
  // A picture that starts at the top left corner has no margins to cover, so there is neither a
  // curtain nor a delay.
  if (picture.left > 0 || picture.top > 0) {
    s.curtainClosed = closed ? 1 : 0;
    s.scriptDelay = time;
  }
  Script::ShowPageEndMark(false);
  // Unless the setting forbids it, the curtain also ends skipping, both the latched and the active
  // state.
  if (!Script::MessageValues().MsgSkipLowCancel) {
    s.skipLatched = 0;
    s.skipActive = 0;
  }
}

bool IsExist(const char* name, std::int32_t kind) {
  const char* n = Text(name);
  // Picture and sprite layers are looked up separately, so a sprite layer is not found under kind
  // 3. An unknown kind answers false.
  switch (kind) {
    case 1: return FileExists(n, nullptr, nullptr);
    case 2: return D3DTexture::Find(n, 0, D3DFMT_UNKNOWN) != nullptr;
    case 3: return Script::FindPictureLayer(n) != nullptr;
    case 4: return Script::FindSpriteLayer(n) != nullptr;
    default: return false;
  }
}

bool PlayMovie(optional<const char*> name) { return Script::PlayMovie(name.value_or(nullptr)); }
// No movie ever runs, so there is nothing to wait for.
bool WaitMovie() { return false; }
void StopMovie() {}

}  // namespace layer_functions

// The using directive stays inside this function because the Live2D functions, which may share a
// unity chunk, also define Text, Layer and Stand.
void script_api::RegisterLayerFunctions(lua_State* L) {
  using namespace layer_functions;
  SCRIPT_FUNCTION(L, "_layer", Layer);
  SCRIPT_FUNCTION(L, "_patch", Patch);
  SCRIPT_FUNCTION(L, "_capture", Capture);
  SCRIPT_FUNCTION(L, "_clear", Clear);
  SCRIPT_FUNCTION(L, "_sprite", Sprite);
  SCRIPT_FUNCTION(L, "_stand", Stand);
  SCRIPT_FUNCTION(L, "_setlink", SetLink);
  SCRIPT_FUNCTION(L, "_startlink", StartLink);
  SCRIPT_FUNCTION(L, "_clearlink", ClearLink);
  SCRIPT_FUNCTION(L, "_haslink", HasLink);
  SCRIPT_FUNCTION(L, "_priority", Priority);
  SCRIPT_FUNCTION(L, "_rename", Rename);
  SCRIPT_FUNCTION(L, "_block_thumbnail", BlockThumbnail);
  SCRIPT_FUNCTION(L, "_trans", Trans);
  SCRIPT_FUNCTION(L, "_effect", Effect);
  SCRIPT_FUNCTION(L, "_skip", Skip);
  SCRIPT_FUNCTION(L, "_curtain", Curtain);
  SCRIPT_FUNCTION(L, "_is_exist", IsExist);
  SCRIPT_FUNCTION(L, "_playmovie", PlayMovie);
  SCRIPT_FUNCTION(L, "_waitmovie", WaitMovie);
  SCRIPT_FUNCTION(L, "_stopmovie", StopMovie);
}
