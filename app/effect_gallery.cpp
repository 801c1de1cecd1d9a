/*
 * Plays a list of effect numbers in pages of eight, looking through the camera of a stage.
 * Starting the gallery drops the numbers that have no case, builds the first page and hooks a
 * callback into the frame. Each frame reads the keys, advances the effects by the clock's step,
 * replays the page once it has run out, and draws the effect layers with captions over them.
 * Effects handed back by their creation belong to the gallery, which deletes them when they end,
 * grow too old or the page restarts.
 */
#include "app/effect_gallery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/frame.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/random.h"
#include "base/smart_ptr.h"
#include "core/frame_callbacks.h"
#include "core/frame_input.h"
#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_state_guard.h"
#include "effect/numbers/catalogue_names.h"
#include "effect/numbers/effect_number_list.h"
#include "effect/vertex_mgr.h"
#include "field/field_camera.h"
#include "field/field_definition.h"
#include "host/input/input_types.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"

namespace {

constexpr int kCellsPerPage = 8;
// A number's handed-back effect is let go after this long.
constexpr double kKeptSeconds = 4.0;
// A page replays when everything it built has ended, at the latest after
// this long (a long delay or a long-lived piece keeps no page forever).
constexpr double kLongestPage = 15.0;
// The stage whose camera the gallery looks through.
constexpr const char* kStagePath = "mesh\\map\\D01\\D01_env.txt";

// The cells on the stage's floor: four columns, two rows.
D3DXVECTOR3 CellPosition(int cell) {
  // Cell 0 lies at x = -1.5 * 9.5 = -14.25, z = 7, and cell 7 at x = 14.25, z = -8.
  const float x = (static_cast<float>(cell % 4) - 1.5f) * 9.5f;
  const float z = cell < 4 ? 7.0f : -8.0f;
  return D3DXVECTOR3(x, 0, z);
}

// The function a number's body is, as the catalogue names it; the number's
// own placeholder read through the catalogue names, else nothing.
std::string CaptionOf(int id) {
  // A result of 0 means that the number's own id is used for the name.
  const int leader = EffectBodyOf(id);
  const std::string placeholder = "SpawnEffect" + std::to_string(leader ? leader : id);
  const char* function = CatalogueFunction(placeholder);
  return std::to_string(id) + (function ? std::string(" ") + function : std::string());
}

// Count() includes freed slots, so a layer holds a piece only when the count exceeds the number of
// freed ones.
bool AnyPieceHeld() {
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer);
        mgr && mgr->m_billboards.Count() > static_cast<std::int32_t>(mgr->m_billboards.freed.size()))
      return true;
  return false;
}

class gallery_t {
 public:
  explicit gallery_t(std::vector<int> numbers) : numbers_(std::move(numbers)) {
    if (!LoadFieldDefinition(&stage_, kStagePath))
      print_log("effect gallery: the stage \"%s\" did not load; the default camera shows the cells", kStagePath);
    // Starts from the current clock, so the first frame's step leaves out the time before the
    // gallery opened.
    last_clock_ = ostrel::input_info::frame_input().clock;
  }

  // Rounds up: 17 numbers give (17 + 7) / 8 = 3 pages. An empty list still has one page, which
  // keeps the modulo in HandleKeys from dividing by zero.
  int Pages() const { return std::max(1, static_cast<int>((numbers_.size() + kCellsPerPage - 1) / kCellsPerPage)); }

  void StartPage() {
    // The gallery's own effects are deleted and forgotten first, so kept_ holds no pointers when
    // DestroyAllEffects runs.
    ReleaseKept();
    DestroyAllEffects();
    // The same seed for every start makes a replay begin from the same random sequence.
    ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};
    page_time_ = 0;
    captions_.clear();
    // Page 2 starts at index 16, and its numbers take cells 0 to 7 in list order.
    const std::size_t first = static_cast<std::size_t>(page_) * kCellsPerPage;
    for (std::size_t i = first; i < numbers_.size() && i < first + kCellsPerPage; ++i) {
      const int cell = static_cast<int>(i - first);
      const D3DXVECTOR3 at = CellPosition(cell);
      // Added before the effect is created, so a number that hands nothing back has its caption
      // too.
      captions_.push_back({at, CaptionOf(numbers_[i])});
      if (CEffect* kept = CreateEffectById(GalleryRequest(numbers_[i], at))) {
        // As a keeping caller does: registered, kept, and let go later.
        if (!(kept->m_flags & CEffect::kRegistered)) RegisterEffect(kept, 1);
        kept->m_flags |= CEffect::kKeep;
        // From here the gallery owns the effect; AgeKept or ReleaseKept deletes it.
        kept_.push_back({kept, 0});
      }
    }
  }

  void LogPage() const {
    const std::size_t first = static_cast<std::size_t>(page_) * kCellsPerPage;
    std::string shown;
    for (std::size_t i = first; i < numbers_.size() && i < first + kCellsPerPage; ++i)
      shown += (shown.empty() ? "" : ", ") + std::to_string(numbers_[i]);
    print_log("effect gallery: page %d of %d: %s", page_ + 1, Pages(), shown.empty() ? "nothing" : shown.c_str());
  }

  void Frame() {
    ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
    // A clock that steps back counts as no time.
    const double dt = std::max(0.0, input.clock - last_clock_);
    last_clock_ = input.clock;
    // Keys come before the update, so a newly turned page already advances and is drawn in this
    // frame.
    HandleKeys(input);
    EffectFrameTime = dt;
    UpdateEffects(dt);
    page_time_ += dt;
    AgeKept(dt);
    // The half second also keeps a page that builds nothing from restarting on every frame.
    if ((page_time_ > 0.5 && kept_.empty() && !AnyEffectAlive() && !AnyPieceHeld()) || page_time_ > kLongestPage)
      StartPage();
    Draw();
  }

 private:
  struct kept_t {
    CEffect* effect;
    double age;
  };
  struct caption_t {
    D3DXVECTOR3 at;
    std::string text;
  };

  void HandleKeys(const ostrel::input_info::frame_input_t& input) {
    if (input.key_pressed(DIK_ESCAPE) && !quitting_) {
      // Keeps further presses of Escape from posting WM_CLOSE again while the window closes.
      quitting_ = true;
      print_log("effect gallery: closed");
      PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
      return;
    }
    int turn = 0;
    if (input.key_fires(DIK_RIGHT) || input.key_fires(DIK_DOWN)) turn = 1;
    // Tested last, so backwards wins when both directions fire in one frame.
    if (input.key_fires(DIK_LEFT) || input.key_fires(DIK_UP)) turn = -1;
    if (turn != 0) {
      // Adding the page count keeps the sum from going negative: from page 0 of 3, turning back
      // gives (0 - 1 + 3) % 3 = 2.
      page_ = (page_ + turn + Pages()) % Pages();
      LogPage();
      StartPage();
    } else if (input.key_pressed(DIK_RETURN)) {
      StartPage();
    }
  }

  // A kept effect that has ended, or has been kept long enough, is let go.
  void AgeKept(double dt) {
    for (auto it = kept_.begin(); it != kept_.end();) {
      it->age += dt;
      // An ended effect has lost its registered flag, but the object must still exist here,
      // because the flag is read from it and it is deleted below.
      const bool ended = !(it->effect->m_flags & CEffect::kRegistered);
      if (ended || it->age >= kKeptSeconds) {
        UnregisterEffect(it->effect);
        delete it->effect;
        it = kept_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void ReleaseKept() {
    for (const kept_t& k : kept_) {
      UnregisterEffect(k.effect);
      delete k.effect;
    }
    kept_.clear();
  }

  void Draw() {
    D3DApplication* app = g_D3DApplication;
    IDirect3DDevice9* device = app ? app->device : nullptr;
    if (!device) return;
    const D3DVIEWPORT9 viewport = app->viewport;
    SetFieldCamera(&stage_);
    // A stage without an aspect takes the viewport's: 640 by 480 gives 1.33. The lower bound of 1
    // avoids dividing by a zero height.
    const float aspect = stage_.aspect > 0
                             ? stage_.aspect
                             : static_cast<float>(viewport.Width) / std::max(1.0f, static_cast<float>(viewport.Height));
    app->SetPerspective(stage_.fieldOfView, aspect, stage_.nearPlane, stage_.farPlane);
    // Clears depth alone and leaves the colours already in the target.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    {
      // What a battle scene leaves set when it draws its effect layers.
      SavedRenderState blend(D3DRS_ALPHABLENDENABLE, TRUE);
      SavedRenderState source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      SavedRenderState destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      SavedRenderState depth(D3DRS_ZENABLE, TRUE);
      SavedRenderState depth_write(D3DRS_ZWRITEENABLE, FALSE);
      SavedRenderState lighting(D3DRS_LIGHTING, FALSE);
      SavedRenderState cull(D3DRS_CULLMODE, D3DCULL_NONE);
      SavedRenderState fog(D3DRS_FOGENABLE, FALSE);
      SavedSamplerState min_filter(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      SavedSamplerState mag_filter(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      UpdateEffectCamera();
      for (int layer = 0; layer < kEffectLayerCount; ++layer) DrawEffectLayer(layer, 0xFFFFFFFF);
    }
    DrawCaptions(*app, viewport);
  }

  void DrawCaptions(D3DApplication& app, const D3DVIEWPORT9& viewport) {
    D3DFont* font = Font();
    if (!font) return;
    SavedRenderState blend(D3DRS_ALPHABLENDENABLE, TRUE);
    SavedRenderState depth(D3DRS_ZENABLE, FALSE);
    // The caption positions are already in world space, so the projection needs no world
    // transform.
    const D3DXMATRIX identity = [] {
      D3DXMATRIX m;
      D3DXMatrixIdentity(&m);
      return m;
    }();
    for (const caption_t& c : captions_) {
      D3DXVECTOR3 screen;
      D3DXVec3Project(&screen, &c.at, &viewport, &app.projection, &app.view, &identity);
      // Shifts left by 4 pixels for each byte of text, 80 pixels for 20 bytes, which centres
      // glyphs 8 pixels wide; the caption sits 24 pixels below the cell's point.
      const float x = screen.x - 4.0f * static_cast<float>(c.text.size()), y = screen.y + 24.0f;
      DrawText(*font, x, y, c.text, 0xFFFFFFFF);
    }
    char header[160];
    std::snprintf(header, sizeof header, "effect gallery  page %d / %d   arrows: page   Enter: replay   Esc: quit",
                  page_ + 1, Pages());
    DrawText(*font, static_cast<float>(viewport.X) + 8, static_cast<float>(viewport.Y) + 8,
             numbers_.empty() ? std::string("effect gallery: no number of the list builds an effect   Esc: quit")
                              : std::string(header),
             0xFFFFFF80);
  }

  static void DrawText(D3DFont& font, float x, float y, const std::string& text, D3DCOLOR color) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // A black copy one pixel right and down goes first, as a shadow that sets the text off from
    // the effects.
    font.Draw(x + 1, y + 1, nullptr, 0, begin, end, nullptr, 0, 0xFF000000, nullptr, nullptr, nullptr);
    font.Draw(x, y, nullptr, 0, begin, end, nullptr, 0, color, nullptr, nullptr, nullptr);
  }

  D3DFont* Font() {
    // The font is kept between frames and fetched again once its shared part is gone. A failed
    // fetch returns null, and that frame is drawn without text.
    if (font_ && font_->shared) return font_;
    font_.reset();
    D3DFontDesc desc = GuiFontDescription().variants[0];
    desc.logFont.lfHeight = 16;
    com_ptr<D3DFont> made;
    if (FAILED(D3DFont::GetShared(desc, &made, 0))) return nullptr;
    font_ = std::move(made);
    return font_;
  }

  std::vector<int> numbers_;
  SFieldSetting stage_;
  // Counts from 0; the log and the header show it plus one.
  int page_ = 0;
  double page_time_ = 0;
  double last_clock_ = 0;
  bool quitting_ = false;
  std::vector<kept_t> kept_;
  std::vector<caption_t> captions_;
  com_ptr<D3DFont> font_;
};

// One gallery for the run; it lives until the program ends.
gallery_t* g_gallery = nullptr;

void GalleryFrame(void*) {
  // The callback is registered with a null argument, so it reaches the gallery through the global.
  if (g_gallery) g_gallery->Frame();
}

}  // namespace

void StartEffectGallery(const std::vector<int>& numbers) {
  std::vector<int> playable;
  for (int id : numbers)
    if (EffectCaseTable::Case(id)) playable.push_back(id);
  print_log("effect gallery: %zu of the %zu numbers listed build an effect", playable.size(), numbers.size());
  g_gallery = new gallery_t(std::move(playable));
  g_gallery->LogPage();
  g_gallery->StartPage();
  // Hooked in last, when the gallery exists and its first page is built.
  AddFrameCallback(0, &GalleryFrame, nullptr);
}
