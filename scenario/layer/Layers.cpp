/*
 * Keeps the scene's layers in one list, whose entries hold a picture, a sprite or a Live2D model,
 * and makes, finds, replaces, captures and orders them. A creator first removes the entries of the
 * new name, builds the object in a local holder and appends an entry once that worked, so a
 * failure leaves the old layer gone and no half-made one listed. New entries go to the end until
 * SortLayers orders the list by priority, and the finders return the first match in the current
 * order. The list, the current name, the periodic capture and the sprite counter share one static
 * state, which a restore callback resets as a whole.
 */
#include "scenario/layer/Layers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/stable_sort.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/shader_caps.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/layer/SceneDraw.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

// Rows of g_PathTableA handed to DataPathA: this one serves the layer pictures and the
// transitions' rule pictures, the next one the transition shader.
constexpr int kPicturePathRow = 18;
constexpr int kShaderPathRow = 13;

struct LayerState {
  LayerList list;
  std::string current;
  PeriodicCapture capture;
  // Numbers the sprites added without a name. Removing a sprite does not lower it, so a number is
  // not handed out again before a restore resets the counter.
  std::int32_t unnamedSprites = 0;
};

// The comma expression makes the registration the initialiser of a static, so it runs once, on the
// first call, when `state` already exists. A field added to LayerState needs its reset in the
// callback too.
LayerState& State() {
  static LayerState state;
  static const bool registered = (ostrel::on_restore([] {
                                    state.list.clear();
                                    state.current.clear();
                                    state.capture = PeriodicCapture{};
                                    state.unnamedSprites = 0;
                                  }),
                                  true);
  (void)registered;
  return state;
}

// The cast matters: tolower is undefined for a negative char, which a byte of a double-byte name
// can be.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Letter case ignored; both texts are read only up to their own ends.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// An empty prefix matches every name.
bool StartsWithNoCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && EqualNoCase(name.substr(0, prefix.size()), prefix);
}

// Null becomes an empty view, because building a string_view from a null pointer is undefined.
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

const ui::screen_metrics_t& Screen() { return ui::ScreenMetrics(); }

// Adds an entry with no picture, sprite or model yet; the caller moves its object in through the
// returned reference. The entry goes last whatever its priority, until SortLayers runs.
LayerEntry& Append(std::int32_t kind, std::int32_t priority, const char* name) {
  LayerEntry& e = State().list.emplace_back();
  e.kind = kind;
  e.priority = priority;
  e.name = name ? name : "";
  return e;
}

// The quad of a colour or picture layer: W x H pixels, one colour at every
// corner, texture coordinates (0, 0) to (u, v).
HRESULT MakeQuad(CLayer& plane, float w, float h, D3DCOLOR colour, float u, float v) {
  // The corners run top left, top right, bottom left, bottom right, as a two-triangle strip needs.
  // The half pixel taken off lines texels up with Direct3D 9's pixel centres: a width of 1280
  // spans -0.5 to 1279.5.
  const TVertex quad[4] = {
      {-0.5f, -0.5f, 0.1f, 1.0f, colour, 0, 0},
      {w - 0.5f, -0.5f, 0.1f, 1.0f, colour, u, 0},
      {-0.5f, h - 0.5f, 0.1f, 1.0f, colour, 0, v},
      {w - 0.5f, h - 0.5f, 0.1f, 1.0f, colour, u, v},
  };
  return plane.CreateVB(D3DPT_TRIANGLESTRIP, TVertex::kFvf, quad, 4, 0, D3DPOOL_SYSTEMMEM);
}

}  // namespace

LayerList& Layers() { return State().list; }
std::string& CurrentLayerName() { return State().current; }
PeriodicCapture& GetPeriodicCapture() { return State().capture; }

// Matches by the start of the name, unlike the three finders below: "BG" also finds "bg2" when
// that comes first in the list. A null or empty text gives the first entry.
LayerEntry* FindLayer(const char* text) {
  const std::string_view prefix = View(text);
  for (LayerEntry& e : Layers())
    if (StartsWithNoCase(e.name, prefix)) return &e;
  return nullptr;
}

// The whole name must match, letter case aside. Entries of another type with the same name are
// passed over, and a null name matches only an empty one.
CLayer* FindPictureLayer(const char* name) {
  for (LayerEntry& e : Layers())
    if (e.picture && EqualNoCase(e.name, View(name))) return e.picture.get();
  return nullptr;
}

CSprite* FindSpriteLayer(const char* name) {
  for (LayerEntry& e : Layers())
    if (e.sprite && EqualNoCase(e.name, View(name))) return e.sprite.get();
  return nullptr;
}

CL2DModel* FindLive2DLayer(const char* name) {
  for (LayerEntry& e : Layers())
    if (e.model && EqualNoCase(e.name, View(name))) return e.model;
  return nullptr;
}

LayerEntry* EntryOf(const void* layer) {
  // An entry's unused pointers are null, so without this test a null layer would match the first
  // entry that lacks one of the three.
  if (!layer) return nullptr;
  for (LayerEntry& e : Layers())
    if (e.picture.get() == layer || e.sprite.get() == layer || static_cast<const void*>(e.model) == layer) return &e;
  return nullptr;
}

LayerList::iterator RemoveLayer(LayerList::iterator it) {
  // The picture's reference, the sprite, the transition's effect and rule
  // picture go with the entry; a model stays with the Live2D manager.
  return Layers().erase(it);
}

// Null empties the list, a plain name removes its entries, and a leading "*" removes all but the
// name after it: "*BG" keeps "bg" and drops "FADE".
void ClearLayers(const char* name) {
  LayerList& list = Layers();
  if (!name) {
    list.clear();
    return;
  }
  const std::string_view n(name);
  const bool allBut = !n.empty() && n[0] == '*';
  const std::string_view rest = allBut ? n.substr(1) : n;
  for (auto it = list.begin(); it != list.end();) {
    // The full text is compared as well, so an entry whose own name is "*BG" goes too.
    const bool same = EqualNoCase(it->name, n);
    const bool other = allBut && !EqualNoCase(it->name, rest);
    // Erasing invalidates the iterator, so the loop goes on from the one the removal returns.
    it = same || other ? RemoveLayer(it) : std::next(it);
  }
}

HRESULT CreateColourLayer(const char* name, D3DCOLOR colour, std::int32_t priority, float width, float height) {
  ClearLayers(name ? name : "BG");
  const double scale = Screen().screen_scale;
  // The size is given in unscaled units: 1280 at a screen scale of 1.5 makes a quad 1920 pixels
  // wide.
  const float W = static_cast<float>(width * scale), H = static_cast<float>(height * scale);
  com_ptr<CLayer> plane = com_ptr<CLayer>::attach(new CLayer());
  plane->color = colour;
  const HRESULT hr = MakeQuad(*plane, W, H, colour, 1.0f, 1.0f);
  if (FAILED(hr)) return hr;
  const RECT& area = Screen().screen_rect;
  plane->SetName(name);
  plane->x = plane->homeX = static_cast<float>(area.left);
  plane->y = plane->homeY = static_cast<float>(area.top);
  plane->flags |= D3DPlane::kPositionDirty;
  plane->baseWidth = W;
  plane->baseHeight = H;
  // A script's size may be past every integer, or no number.
  plane->width = ostrel::saturate_to_int32(W);
  plane->height = ostrel::saturate_to_int32(H);
  Append(kLayerPicture, priority, name).picture = std::move(plane);
  return S_OK;
}

namespace {

// A new picture sharing the source's texture and taking its look and motion.
HRESULT CopyPicture(const CLayer& source, CLayer& plane) {
  // Without vertices there is nothing to build the copy's own vertex buffer from.
  if (!source.vertices || !source.vertexCount) return E_FAIL;
  // The texture is shared, not duplicated, so a later refresh of a captured source shows in the
  // copy as well. A colour layer has no texture, and its copy then goes without the flag.
  plane.texture = source.texture;
  if (plane.texture) plane.flags |= D3DPlane::kOwnsTexture;
  plane.width = source.width, plane.height = source.height;
  plane.pivotX = source.pivotX, plane.pivotY = source.pivotY;
  plane.x = source.x, plane.y = source.y, plane.z = 0;
  plane.scaleX = source.scaleX, plane.scaleY = source.scaleY;
  plane.rotation = source.rotation;
  plane.color = source.color;
  plane.filter = source.filter;
  plane.srcBlend = source.srcBlend, plane.destBlend = source.destBlend;
  // The commands are copied as they stand, so the two timelines can change apart from here on.
  plane.timeline = source.timeline;
  plane.shakeAmplitudeX = source.shakeAmplitudeX, plane.shakeAmplitudeY = source.shakeAmplitudeY;
  plane.homeX = source.homeX, plane.homeY = source.homeY;
  plane.shakeTimer = source.shakeTimer;
  plane.scrollVelocityU = source.scrollVelocityU, plane.scrollVelocityV = source.scrollVelocityV;
  plane.baseScale = source.baseScale;
  plane.baseWidth = source.baseWidth, plane.baseHeight = source.baseHeight;
  return plane.CreateVB(source.primitiveType, source.fvf, source.vertices, source.vertexCount, 0, D3DPOOL_SYSTEMMEM);
}

HRESULT LoadPicture(const char* path, CLayer& plane, std::int32_t kind, float repeatX, float repeatY) {
  const char* file = DataPathA(g_PathTableA, kPicturePathRow, path);
  if (!file) return log_fail_path(E_FAIL, "CreatePictureLayer", path);
  // A picture that is not there is said once, as a missing file (the script
  // function that asked names what it asked and each file tried), not again
  // by every loader it would have passed through.
  if (!FileExists(file, nullptr, nullptr)) {
    ReportMissingFile(file);
    return E_FAIL;
  }
  HRESULT hr = plane.LoadTexture(file, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  if (FAILED(hr)) return hr;
  const D3DTexture& t = *plane.texture;
  const float w = static_cast<float>(t.contentWidth), h = static_cast<float>(t.contentHeight);
  const float aw = static_cast<float>(t.surfaceWidth), ah = static_cast<float>(t.surfaceHeight);
  // Stand pictures keep their pixel size; the other kinds grow with the screen scale.
  const double scale = kind == kLayerStand ? 1.0 : Screen().screen_scale;
  const RECT& area = Screen().screen_rect;
  plane.pivotX = w / 2;
  plane.pivotY = h / 2;
  // Half the unscaled content size, cut to whole pixels, while the pivot keeps its fraction: a
  // width of 1281 gives a pivot of 640.5 and a place of 640 past the left edge.
  plane.x = plane.homeX = static_cast<float>(area.left + std::trunc(w / 2));
  plane.y = plane.homeY = static_cast<float>(area.top + std::trunc(h / 2));
  const float W = static_cast<float>(w * repeatX * scale), H = static_cast<float>(h * repeatY * scale);
  // The content may fill only part of the surface: 800 of 1024 pixels gives u = 0.78125. A repeat
  // factor multiplies the quad and the coordinates alike, so the texels keep their size on screen.
  hr = MakeQuad(plane, W, H, plane.color, w / aw * repeatX, h / ah * repeatY);
  plane.baseWidth = W;
  plane.baseHeight = H;
  return hr;
}

}  // namespace

HRESULT CreatePictureLayer(const char* path, const char* name, std::int32_t kind, std::int32_t priority,
                           float repeatX, float repeatY) {
  // This comes before the "#" lookup below, so a picture cannot be copied onto its own name: the
  // source would already be gone.
  ClearLayers(name ? name : "BG");
  if (!path) return E_FAIL;
  com_ptr<CLayer> plane = com_ptr<CLayer>::attach(new CLayer());
  HRESULT hr;
  // "#name" copies a listed picture instead of loading a file. The repeat factors do not apply to
  // it, and `kind` is only stored in the entry.
  if (path[0] == '#') {
    const CLayer* source = FindPictureLayer(path + 1);
    hr = source ? CopyPicture(*source, *plane) : E_FAIL;
  } else {
    hr = LoadPicture(path, *plane, kind, repeatX, repeatY);
  }
  if (FAILED(hr)) return hr;
  plane->SetName(name);
  plane->flags |= D3DPlane::kPositionDirty;
  Append(kind, priority, name).picture = std::move(plane);
  return S_OK;
}

HRESULT CaptureLayer(const char* name, const char* source, float scale, std::int32_t priority) {
  // A null name empties the whole list here, where the creators above clear just "BG".
  ClearLayers(name);
  const char* layerName = name ? name : "BG";
  IDirect3DDevice9* d = Device();
  com_ptr<IDirect3DSurface9> from;
  if (source) {
    CLayer* layer = FindPictureLayer(source);
    IDirect3DTexture9* texture = layer && layer->texture ? layer->texture->Texture2D() : nullptr;
    // S_FALSE passes a SUCCEEDED test although no layer was made, so a caller must compare with
    // S_OK, as StartScreenCrossFade does.
    if (!texture) return S_FALSE;
    const HRESULT hr = texture->GetSurfaceLevel(0, from.put());
    if (FAILED(hr)) return hr;
  } else {
    if (!d) return E_FAIL;
    const HRESULT hr = d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, from.put());
    if (FAILED(hr)) return hr;
  }
  D3DSURFACE_DESC desc{};
  HRESULT hr = from->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  // A scale that is not a positive number, or a size past the device's
  // largest texture, would ask the device for an impossible texture.
  const double w = desc.Width * static_cast<double>(scale), h = desc.Height * static_cast<double>(scale);
  // A limit of 0 means the device's limits are not known, and the size test then leaves them out.
  const DWORD maxW = g_D3DApplication ? g_D3DApplication->caps.MaxTextureWidth : 0;
  const DWORD maxH = g_D3DApplication ? g_D3DApplication->caps.MaxTextureHeight : 0;
  // The negated comparisons also catch a scale that is not a number. A width of 1280 at scale
  // 0.0005 gives 0.64, which would truncate to an empty texture.
  if (!(scale > 0) || !(w >= 1) || !(h >= 1) || (maxW && w > maxW) || (maxH && h > maxH)) {
    print_log("CaptureLayer: refused a capture of %ux%u at scale %g", desc.Width, desc.Height, scale);
    return E_FAIL;
  }
  const UINT tw = static_cast<UINT>(w), th = static_cast<UINT>(h);
  com_ptr<CLayer> plane = com_ptr<CLayer>::attach(new CLayer());
  hr = plane->CreateTexture(tw, th, D3DFMT_UNKNOWN);
  if (FAILED(hr)) return hr;
  com_ptr<IDirect3DSurface9> to;
  IDirect3DTexture9* texture = plane->texture ? plane->texture->Texture2D() : nullptr;
  hr = texture ? texture->GetSurfaceLevel(0, to.put()) : E_FAIL;
  // At scale 1 the pixels are copied one to one, so no filtering is wanted. The device is tested
  // here because the path with a source has not needed it before.
  if (SUCCEEDED(hr)) hr = d ? d->StretchRect(from.get(), nullptr, to.get(), nullptr, scale == 1.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR) : E_FAIL;
  if (FAILED(hr)) return log_fail(hr, "CaptureLayer", layerName);
  plane->width = static_cast<int>(w);
  plane->height = static_cast<int>(h);
  plane->SetName(layerName);
  plane->texture->SetName(layerName);
  plane->pivotX = static_cast<float>(plane->width) / 2;
  plane->pivotY = static_cast<float>(plane->height) / 2;
  const RECT& area = Screen().screen_rect;
  // The pivot is the picture's centre, so this centres the capture on the screen area; the added
  // half rounds up: edges 0 and 1281 give 641.
  plane->x = plane->homeX = std::trunc((area.left + area.right) * 0.5f + 0.5f);
  plane->y = plane->homeY = std::trunc((area.top + area.bottom) * 0.5f + 0.5f);
  plane->baseWidth = static_cast<float>(tw);
  plane->baseHeight = static_cast<float>(th);
  plane->flags |= D3DPlane::kPositionDirty;
  Append(kLayerPicture, priority, layerName).picture = std::move(plane);
  return S_OK;
}

// Writes the back buffer into the layer's existing texture, leaving its size, place and timeline
// alone. Each call runs only when the one before succeeded.
HRESULT RefreshCaptureLayer(CLayer* layer) {
  IDirect3DDevice9* d = Device();
  IDirect3DTexture9* texture = layer && layer->texture ? layer->texture->Texture2D() : nullptr;
  if (!d || !texture) return E_FAIL;
  com_ptr<IDirect3DSurface9> from, to;
  HRESULT hr = d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, from.put());
  if (SUCCEEDED(hr)) hr = texture->GetSurfaceLevel(0, to.put());
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(hr)) hr = from->GetDesc(&desc);
  const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  // The whole texture as the destination: a capture made at another scale
  // is smaller or larger than the back buffer.
  if (SUCCEEDED(hr)) hr = d->StretchRect(from.get(), &whole, to.get(), nullptr, D3DTEXF_LINEAR);
  return FAILED(hr) ? log_fail(hr, "RefreshCaptureLayer", layer->name.c_str()) : hr;
}

void ServePeriodicCapture() {
  PeriodicCapture& c = GetPeriodicCapture();
  // An interval of 0 means no periodic capture; the test also stops one that is not a number,
  // which would upset the fmod below.
  if (!(c.interval > 0)) return;
  CLayer* target = FindPictureLayer(c.target.c_str());
  // The target layer has been removed or renamed, so the capture switches itself off rather than
  // search again at each call.
  if (!target) {
    c.interval = 0;
    return;
  }
  if (c.phase < c.interval) return;
  RefreshCaptureLayer(target);
  // Keeps the time past the last full interval: a phase of 1.25 at an interval of 0.5 makes one
  // refresh and leaves 0.25.
  c.phase = std::fmod(c.phase, c.interval);
}

void StartScreenCrossFade(double seconds) {
  UpdateLive2D(1.0f);
  if (CaptureLayer("FADE", nullptr, 1.0f, 0) != S_OK) return;
  // The capture has just been appended, so it is the last entry; this holds only until the list is
  // sorted. Priority 199 then places it after the sprites' 110.
  LayerEntry* e = &Layers().back();
  e->priority = 199;
  std::vector<TimelineCommand>& t = e->picture->timeline;
  t.clear();
  t.emplace_back(kTimelineAlpha, 0, 0, seconds);
  t.emplace_back(kTimelineEnd, 0, 0, 0.0);
}

CSprite* CreateSpriteLayer(const char* name, const char* file) {
  auto sprite = std::make_unique<CSprite>();
  // The name is cleared before the file is looked at, so a null file just removes the layer. It
  // also means "#name" must name a sprite other than the one being made.
  ClearLayers(name ? name : "");
  if (!file) return nullptr;
  if (file[0] == '#') {
    const CSprite* source = FindSpriteLayer(file + 1);
    if (!source) return nullptr;
    sprite->CopyFrom(*source);
  } else if (!sprite->Load(file, 1)) {
    return nullptr;
  }
  const double scale = Screen().screen_scale;
  sprite->depthPull = 1.0f;
  sprite->scaleX = sprite->scaleY = static_cast<float>(scale);
  sprite->filter = sprite->IsTransformed() ? 2 : 1;
  sprite->layerName = name ? name : "";
  // The list entry owns the sprite; the returned pointer is valid only until that entry is
  // removed.
  CSprite* made = sprite.get();
  Append(kLayerSprite, 110, name).sprite = std::move(sprite);
  return made;
}

void AddSpriteLayer(const char* name, const char* file, const char* animation, bool loop, double x, double y) {
  std::string upper = file ? file : "";
  // An upper-cased "#name" still finds its source, since layer names are compared without regard
  // to case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string layerName = name ? name : "";
  if (layerName.empty()) {
    char buffer[16];
    // Gives "sp0000", "sp0001" and so on; past 9999 the name grows, and even the longest int fits
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "sp%04d", State().unnamedSprites++);
    layerName = buffer;
  }
  if (CSprite* sprite = CreateSpriteLayer(layerName.c_str(), upper.c_str())) {
    const RECT& area = Screen().screen_rect;
    const double scale = Screen().screen_scale;
    // x and y are fractions of a 1280 by 720 scene: x = 0.5 at scale 1.5 lies 960 pixels right of
    // the area's left edge.
    sprite->x = sprite->homeX = static_cast<float>(x * 1280 * scale + area.left);
    sprite->y = sprite->homeY = static_cast<float>(y * 720 * scale + area.top);
    if (animation && *animation) sprite->SetAnimation(animation, 0, (loop ? 16u : 0u) + 8u);
  }
  // Set even when no sprite could be made, so the current name may have no entry.
  CurrentLayerName() = layerName;
}

// The name is matched by its start, through FindLayer. The old effect, technique and rule picture
// are dropped first, so whatever cannot be loaded stays null instead of lingering from the
// previous transition.
void SetTransition(const char* name, const char* rule, float smooth) {
  LayerEntry* e = FindLayer(name);
  if (!e) return;
  const bool hasRule = rule && *rule;
  e->transitionEffect = nullptr;
  e->transitionTechnique = nullptr;
  if (hasRule && smooth > 0 && g_ShaderEnable && CanUsePixelShader20()) {
    if (const char* path = DataPathA(g_PathTableA, kShaderPathRow, "transition")) {
      // An effect already loaded from this path is shared between layers; it is created only when
      // none is found.
      if (D3DEffect* found = D3DEffect::Find(path)) {
        e->transitionEffect = com_ptr<D3DEffect>::share(found);
      } else {
        com_ptr<D3DEffect> made;
        if (SUCCEEDED(D3DEffect::Create(made.put(), path))) e->transitionEffect = std::move(made);
      }
    }
    if (e->transitionEffect && e->transitionEffect->effect)
      e->transitionTechnique = e->transitionEffect->effect->GetTechniqueByName("universal");
  }
  e->ruleTexture = nullptr;
  // Loaded whether or not the shader can be used, so an entry may have a rule picture without an
  // effect.
  if (hasRule) {
    const std::string rulePath = std::string("trans\\") + rule;
    if (const char* file = DataPathA(g_PathTableA, kPicturePathRow, rulePath.c_str())) {
      com_ptr<D3DTexture> texture;
      if (SUCCEEDED(D3DTexture::Get(file, texture.put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) && texture &&
          texture->texture)
        e->ruleTexture = std::move(texture);
    }
    if (e->picture && e->ruleTexture) e->picture->ruleMappingDirty = 1;
  }
  e->transitionSmooth = smooth;
}

// Sorts iterators instead of entries, as list iterators allow no random access.
void SortLayers() {
  LayerList& list = Layers();
  if (list.size() < 2) return;
  std::vector<LayerList::iterator> order;
  order.reserve(list.size());
  for (auto it = list.begin(); it != list.end(); ++it) order.push_back(it);
  ostrel::bounded_stable_sort(order.begin(), order.end(), [](LayerList::iterator a, LayerList::iterator b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    // At one priority the picture further right is drawn first, further back.
    return a->picture && b->picture && a->picture->x > b->picture->x;
  });
  // Moving each node to the end in sorted order leaves the list sorted: for A 110, B 0, C 199 the
  // steps give A C B, C B A, B A C. Nodes are relinked, not copied, so pointers to entries stay
  // valid.
  for (auto it : order) list.splice(list.end(), list, it);
}

}  // namespace Script
