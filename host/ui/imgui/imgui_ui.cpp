// The drawing back end of menus, dialogs and message boxes: Dear ImGui over
// the game picture (through the GL back end's present overlay), or in a
// window of its own before the game window draws.
#include <SDL.h>
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/base/headless.h"
#include "host/base/host_log.h"
#include "host/gpu/present_overlay.h"
#include "host/text/text.h"
#include "host/ui/imgui/imgui_layout.h"
#include "host/ui/ui_backend.h"
#include "host/win/sdl/sdl_win.h"
#include "host/win/win.h"

namespace host::ui::draw {

// Draws the program's menus, dialogs and message boxes as ImGui widgets and turns input on them
// into window messages and control calls. There are two surfaces: the overlay, drawn by
// draw_overlay over the game's picture, and a separate window, drawn by draw_own when the game
// could not repaint. SDL events reach both through observe. Widgets queue their effects in
// g_after, and run_after carries them out once the frame is finished. modal_turn and
// message_box_turn each advance a waiting caller by one step, and shutdown needs the overlay's
// window and GL context still alive.
bool fits_beside_last(const std::string& label) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The last argument leaves out what follows "##", so the id part of the label adds no width.
  const float width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x + 2.0f * style.FramePadding.x;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // Measures from the item submitted last, so it has to be called before the next widget. With
  // that item ending at 300, a spacing of 8 and a width of 80, the button fits when the right edge
  // is at 388 or beyond.
  return ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= right;
}

namespace {

constexpr float kFontSize = 18.0f;
// The menu strip: the font's height and the frame padding above and below.
constexpr int kMenuBarRows = 24;

// One place ImGui draws to, with its own context and input queue. A null ctx means the surface is
// not ready, and observe passes it by.
struct imgui_surface_t {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* ctx = nullptr;
  bool own = false;
  // Input that waits for the surface's next frame (see observe), each with
  // the number of frames the surface had drawn when it came.
  std::vector<std::pair<SDL_Event, unsigned long>> held;
  unsigned long frames = 0;
};

// Its window and GL context belong to the game; only the ImGui context is made and destroyed here.
// For g_own all three are.
imgui_surface_t g_overlay;
imgui_surface_t g_own;
int g_observer = 0;
// Counts finished overlay frames; repaint_game compares it before and after to learn whether a
// repaint really drew one.
unsigned long g_overlay_draws = 0;
std::vector<std::function<void()>> g_after;  // messages sent once a draw is over
// Whether the owner was last told WM_ENTERMENULOOP, so that enter and exit messages come in pairs.
bool g_menu_loop = false;
// Popups already announced with WM_INITMENUPOPUP. One that is no longer drawn open is removed, so
// that opening it again announces it again.
std::set<HMENU> g_open_popups;
// ImGui's draw list holds only the texture names, so the textures must live until the draw data
// has been rendered.
std::vector<GLuint> g_frame_textures;  // canvas pictures of the frame being drawn

void free_frame_textures() {
  if (!g_frame_textures.empty()) glDeleteTextures(static_cast<GLsizei>(g_frame_textures.size()), g_frame_textures.data());
  g_frame_textures.clear();
}

// The one message box that can be open at a time. An answer of 0 means no button has been chosen
// yet; the button ids are all nonzero.
struct box_t {
  bool open = false;
  std::string text;
  std::string caption;
  UINT type = 0;
  int answer = 0;
  bool enter_released = false;
  bool escape_released = false;
} g_box;

// A key press that answers what is shown (see host::ui::key_answers).
bool fresh_press(ImGuiKey key, bool& released) {
  const int index = ImGui::GetKeyIndex(key);
  // The false turns off key repeat, so a key held down counts as one press.
  return host::ui::key_answers(ImGui::IsKeyDown(index), ImGui::IsKeyPressed(index, false), released);
}

// A Japanese face for the dialogs (fontconfig's choice for the language).
std::string japanese_font_file() {
  // Looked up once and kept for the whole run; an empty result is kept as well and not tried
  // again.
  static std::string path = [] {
    std::string out;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (!p) return out;
    // fontconfig expects both substitutions on the pattern before a match is asked for.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    if (FcPattern* m = FcFontMatch(nullptr, p, &result)) {
      FcChar8* file = nullptr;
      // The string belongs to the matched pattern, so it is copied out before that pattern is
      // destroyed.
      if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) out = reinterpret_cast<char*>(file);
      FcPatternDestroy(m);
    }
    FcPatternDestroy(p);
    return out;
  }();
  return path;
}

// Menu and control texts: "&" marks a mnemonic (dropped; "&&" is one "&"),
// a tab separates the shortcut text.
std::string label_of(const std::string& cp932, std::string* shortcut = nullptr) {
  std::string utf8 = host::text::cp932_to_utf8(cp932);
  std::string out;
  // Working byte by byte is sound in UTF-8, where no byte of a multi-byte character equals a tab
  // or "&". "Open(&O)\tCtrl+O" gives the label "Open(O)" and the shortcut "Ctrl+O"; "A&&B" gives
  // "A&B".
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\t') {
      if (shortcut) *shortcut = utf8.substr(i + 1);
      break;
    }
    if (utf8[i] == '&') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '&') out += utf8[++i];
      continue;
    }
    out += utf8[i];
  }
  return out;
}

// The characters the dialogs draw: ImGui's Japanese set, and the symbols of
// the program's own texts it leaves out (arrows such as "遅い ← → 速い",
// general punctuation, the box and shape signs), which would show as "?".
const ImWchar* dialog_glyph_ranges() {
  // Static because ImGui keeps the pointer and reads the ranges later, when it builds the font
  // atlas.
  static ImVector<ImWchar> ranges;
  if (ranges.empty()) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesJapanese());
    static const ImWchar kSymbols[] = {0x2010, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2460, 0x24FF,
                                       0x2500, 0x257F, 0x25A0, 0x26FF, 0};
    builder.AddRanges(kSymbols);
    builder.BuildRanges(&ranges);
  }
  return ranges.Data;
}

// Needs s.window and s.gl set and that GL context current. On success the new ImGui context stays
// current; on failure the previous one returns and s.ctx is null again, which callers take as "not
// available".
bool make_context(imgui_surface_t& s) {
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  s.ctx = ImGui::CreateContext();
  ImGui::SetCurrentContext(s.ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  // (24 - 18) / 2 = 3 pixels above and below the text make the menu bar exactly the kMenuBarRows
  // that the window code reserves for it.
  ImGui::GetStyle().FramePadding.y = (kMenuBarRows - kFontSize) / 2;
  const std::string font = japanese_font_file();
  if (font.empty() || !io.Fonts->AddFontFromFileTTF(font.c_str(), kFontSize, nullptr, dialog_glyph_ranges())) {
    host::log("host::ui: no Japanese font found; dialogs use the built-in font");
    io.Fonts->AddFontDefault();
  }
  if (!ImGui_ImplSDL2_InitForOpenGL(s.window, s.gl) || !ImGui_ImplOpenGL3_Init("#version 330")) {
    host::log("host::ui: the dialog drawing could not start");
    ImGui::DestroyContext(s.ctx);
    s.ctx = nullptr;
    ImGui::SetCurrentContext(previous);
    return false;
  }
  return true;
}

// The surface's GL context must be current, since the OpenGL back end deletes its objects in it.
// Both back ends go before the ImGui context that holds their data. Does nothing on a surface
// without a context.
void drop_context(imgui_surface_t& s) {
  if (!s.ctx) return;
  ImGui::SetCurrentContext(s.ctx);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(s.ctx);
  s.ctx = nullptr;
}

// SDL keeps the window id in a different member for each event type. 0, which no SDL window has as
// its id, stands for an event that is not passed on.
Uint32 event_window(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

bool is_button(const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP; }

// The SDL back end writes into whichever ImGui context is current, so the surface's own is put in
// place for the call.
void feed(imgui_surface_t& s, const SDL_Event& e) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s.ctx);
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGui::SetCurrentContext(previous);
}

// Before a surface's frame: what waited for it goes in, now that a frame has
// seen the pointer where the buttons went.
void release_held(imgui_surface_t& s) {
  // A button that came after 5 frames is tagged 5. Before frame 6 the test 5 < 5 holds it back;
  // before frame 7, 5 < 6 lets it in. The tags never fall along the queue, so the first one not
  // yet due ends the loop.
  while (!s.held.empty() && s.held.front().second < s.frames) {
    feed(s, s.held.front().first);
    s.held.erase(s.held.begin());
  }
}

void observe(const SDL_Event& e) {
  const Uint32 id = event_window(e);
  if (!id) return;
  for (imgui_surface_t* s : {&g_overlay, &g_own}) {
    if (!s->ctx || !s->window || SDL_GetWindowID(s->window) != id) continue;
    // The drawing reads the pointer at each frame, the buttons from their
    // events. A button that came with the move to it (a quick click, or
    // frames drawn only on request) would be seen over what the pointer left:
    // a tab takes a click only when the pointer was over it the frame
    // before. So a button waits for the next frame and goes in the one
    // after, and what comes after it waits behind it to keep the order.
    if (is_button(e) || !s->held.empty()) {
      s->held.emplace_back(e, s->frames);
      // The overlay may be drawn only on request, and a held button needs further frames to get
      // through.
      if (s == &g_overlay)
        if (HWND owner = menu_window()) InvalidateRect(owner, nullptr, FALSE);
      continue;
    }
    feed(*s, e);
  }
  // The own window's close box cancels the dialog it shows.
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && g_own.window &&
      SDL_GetWindowID(g_own.window) == id) {
    auto open = open_dialogs();
    if (!open.empty()) {
      HWND top = open.back()->hwnd;
      // Queued, because this runs while SDL events are being delivered; the message goes out after
      // the next frame. The last entry of open_dialogs is the topmost dialog.
      g_after.push_back([top] { SendMessageA(top, WM_CLOSE, 0, 0); });
    }
  }
}

void ensure_observer() {
  // Both surfaces share one observer, and a nonzero id means it is already registered.
  if (!g_observer) g_observer = host::win::sdl::add_event_observer(&observe);
}

// ---- Menus ----------------------------------------------------------------------------

void menu_opened(HMENU menu, HWND owner, int position, bool in_bar) {
  // An open popup is drawn again each frame, but its owner must hear of it only once per opening.
  if (g_open_popups.count(menu)) return;
  g_open_popups.insert(menu);
  g_after.push_back([menu, owner, position, in_bar] {
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, in_bar ? 0 : 0));
  });
}

// Draws one popup's items and recurses into its open submenus. open_now collects the popups open
// in this frame, which draw_overlay uses to follow the menu loop. What a choice does is left to
// chosen: the bar posts a command, a tracked popup ends with the id.
void draw_items(HMENU menu, HWND owner, std::set<HMENU>& open_now, const std::function<void(UINT)>& chosen) {
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const auto& it = menu->items[i];
    const bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
    if (it.flags & MF_SEPARATOR) {
      ImGui::Separator();
      continue;
    }
    std::string shortcut;
    // The index keeps items of equal text apart, since ImGui derives a widget's identity from its
    // label.
    const std::string label = label_of(it.text, &shortcut) + "##" + std::to_string(i);
    if (it.flags & MF_POPUP) {
      // BeginMenu returns true only while the submenu is open, and EndMenu may be called only
      // then.
      if (it.popup && ImGui::BeginMenu(label.c_str(), enabled)) {
        open_now.insert(it.popup);
        menu_opened(it.popup, owner, static_cast<int>(i), false);
        draw_items(it.popup, owner, open_now, chosen);
        ImGui::EndMenu();
      }
      continue;
    }
    if (ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), (it.flags & MF_CHECKED) != 0,
                        enabled))
      chosen(it.id);
  }
}

void draw_menu_bar(HWND owner, HMENU bar, std::set<HMENU>& open_now) {
  if (!ImGui::BeginMainMenuBar()) return;
  for (size_t i = 0; i < bar->items.size(); ++i) {
    const auto& it = bar->items[i];
    const bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
    const std::string label = label_of(it.text) + "##bar" + std::to_string(i);
    // A bar item without a popup acts as a command by itself.
    if (!(it.flags & MF_POPUP) || !it.popup) {
      if (ImGui::MenuItem(label.c_str(), nullptr, false, enabled)) {
        const UINT id = it.id;
        // Posted rather than sent, so the program handles the command from its message loop and
        // not from within the drawing of the game's frame.
        g_after.push_back([owner, id] { PostMessageA(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
      }
      continue;
    }
    if (ImGui::BeginMenu(label.c_str(), enabled)) {
      open_now.insert(it.popup);
      menu_opened(it.popup, owner, static_cast<int>(i), true);
      draw_items(it.popup, owner, open_now, [owner](UINT id) {
        g_after.push_back([owner, id] { PostMessageA(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
      });
      ImGui::EndMenu();
    }
  }
  ImGui::EndMainMenuBar();
}

void draw_tracked_popup(HWND owner, std::set<HMENU>& open_now) {
  int x = 0, y = 0;
  HMENU popup = tracked_popup(x, y);
  if (!popup) return;
  // First frame of this popup: it is placed and opened here, and BeginPopup below succeeds in the
  // same frame.
  if (!ImGui::IsPopupOpen("##tracked")) {
    int wx = 0, wy = 0;
    if (g_overlay.window) SDL_GetWindowPosition(g_overlay.window, &wx, &wy);
    // Turns screen coordinates into window ones: x = 500 with the window at 200 gives 300. The
    // pivot (0.5, 0) centres the menu on that point with its top edge at y.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x - wx), static_cast<float>(y - wy)), ImGuiCond_Always,
                            ImVec2(0.5f, 0.0f));
    ImGui::OpenPopup("##tracked");
  }
  if (ImGui::BeginPopup("##tracked")) {
    // Escape dismisses the menu, as a click outside it does.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
      end_tracked_popup(0);
      ImGui::CloseCurrentPopup();
    }
    open_now.insert(popup);
    draw_items(popup, owner, open_now, [](UINT id) {
      end_tracked_popup(id);
      ImGui::CloseCurrentPopup();
    });
    ImGui::EndPopup();
  } else {
    // BeginPopup fails once ImGui has closed the popup, for instance after a click outside; 0
    // reports that nothing was chosen.
    end_tracked_popup(0);
  }
}

// ---- Dialogs ----------------------------------------------------------------------------

void draw_controls(dialog_t& d, bool interactive);

// ImGui's item width: the template's, or the whole line (-1; a negative
// width leaves that much of the line to the right).
float item_width(const control_t& c) { return c.tmpl.width != 0 ? static_cast<float>(c.tmpl.width) : -1.0f; }

// The ImGui id of a control's widget: the handle keeps it apart from its
// siblings whatever its text.
std::string widget_id(const control_t& c) { return "##c" + std::to_string(reinterpret_cast<std::uintptr_t>(c.hwnd)); }

// TextWrapped takes a format string, so the label passes through "%s" and a percent sign in it is
// shown as it is.
void draw_text(const control_t& c) {
  // A label beside another control stays on its line.
  if (c.tmpl.beside_previous)
    ImGui::TextUnformatted(label_of(c.text).c_str());
  else
    ImGui::TextWrapped("%s", label_of(c.text).c_str());
}

void draw_edit(control_t& c, bool interactive) {
  const std::string id = widget_id(c);
  ImGuiInputTextFlags flags = c.tmpl.read_only ? ImGuiInputTextFlags_ReadOnly : 0;
  bool changed = false;
  // The request is used up once and waits while another dialog is on top. SetKeyboardFocusHere
  // applies to the next widget, so it has to come before the field.
  if (c.take_focus && interactive) {
    ImGui::SetKeyboardFocusHere();
    c.take_focus = false;
  }
  if (c.tmpl.multi_line) {
    changed = ImGui::InputTextMultiline(id.c_str(), &c.edit_buffer, ImVec2(-1.0f, ImGui::GetTextLineHeight() * 9),
                                        flags);
  } else {
    ImGui::SetNextItemWidth(item_width(c));
    changed = ImGui::InputText(id.c_str(), &c.edit_buffer, flags);
  }
  // The input method's candidate window follows the field being edited.
  if (ImGui::IsItemActive()) {
    const ImVec2 at = ImGui::GetItemRectMin();
    SDL_Rect r{static_cast<int>(at.x), static_cast<int>(at.y), 1, static_cast<int>(ImGui::GetItemRectSize().y)};
    SDL_SetTextInputRect(&r);
  }
  if (changed && !c.tmpl.read_only && interactive) {
    // The limit stops the typing at a whole character; the dialog hears
    // of the change once the draw is over.
    HWND hwnd = c.hwnd;
    // ImGui edits UTF-8 while the control's text is CP932. The converted copy is captured by
    // value, as the buffer may change before the action runs.
    std::string typed = host::text::utf8_to_cp932(c.edit_buffer);
    g_after.push_back([hwnd, typed] { type_text(hwnd, typed); });
  }
}

void draw_check(control_t& c, bool interactive) {
  // The widget toggles this copy; the control itself changes through press_control after the draw.
  bool checked = c.checked;
  const std::string label = label_of(c.text) + widget_id(c);
  if (ImGui::Checkbox(label.c_str(), &checked) && interactive) {
    control_t* target = &c;
    HWND hwnd = c.hwnd;
    g_after.push_back([hwnd, target] {
      // An action run earlier may have destroyed the control. The pointer is used only if the
      // handle still leads to the same object.
      if (find_control(hwnd) == target) press_control(*target);
    });
  }
}

void draw_progress(const control_t& c) {
  const int span = c.progress_max - c.progress_min;
  // For a range of 0 to 200 and a position of 50 the bar is a quarter full. An empty or reversed
  // range shows an empty bar instead of dividing by zero.
  const float fraction =
      span > 0 ? static_cast<float>(c.progress_pos - c.progress_min) / static_cast<float>(span) : 0.0f;
  ImGui::ProgressBar(fraction, ImVec2(-1.0f, 0.0f), "");
}

void draw_tab(control_t& c, bool interactive) {
  if (ImGui::BeginTabBar(widget_id(c).c_str())) {
    const int forced = tab_to_force(c);
    // Sized to the current tabs and zeroed before the loop writes each tab's rectangle.
    c.tab_rects.assign(c.tab_items.size(), RECT{});
    for (size_t i = 0; i < c.tab_items.size(); ++i) {
      const int index = static_cast<int>(i);
      const std::string label = label_of(c.tab_items[i]) + "##t" + std::to_string(i);
      const bool open = ImGui::BeginTabItem(label.c_str(), nullptr, index == forced ? ImGuiTabItemFlags_SetSelected : 0);
      // Read directly after BeginTabItem, because these calls describe the last item and the page
      // contents would replace it.
      const ImVec2 from = ImGui::GetItemRectMin(), to = ImGui::GetItemRectMax();
      c.tab_rects[i] = RECT{static_cast<LONG>(from.x), static_cast<LONG>(from.y), static_cast<LONG>(to.x),
                            static_cast<LONG>(to.y)};
      if (open) {
        // tab_shown comes first in the condition, so it is called for the open tab even when the
        // dialog does not take input.
        if (tab_shown(c, index) && interactive) {
          control_t* target = &c;
          HWND hwnd = c.hwnd;
          g_after.push_back([hwnd, index, target] {
            if (find_control(hwnd) == target) select_tab(*target, index);
          });
        }
        ImGui::EndTabItem();
      }
    }
    ImGui::EndTabBar();
  }
  for (dialog_t* page : pages_of(c.dialog)) {
    // A negative height leaves that much room below the page: one button row with its spacing and
    // 4 pixels more, for the buttons of the dialog around it.
    ImGui::BeginChild(("##page" + std::to_string(reinterpret_cast<std::uintptr_t>(page->hwnd))).c_str(),
                      ImVec2(0.0f, -ImGui::GetFrameHeightWithSpacing() - 4.0f), true);
    draw_controls(*page, interactive);
    ImGui::EndChild();
  }
}

void draw_group(const control_t& c) {
  ImGui::Separator();
  ImGui::TextUnformatted(label_of(c.text).c_str());
}

void draw_trackbar(const control_t& c, bool interactive) {
  int pos = c.track_pos;
  ImGui::SetNextItemWidth(item_width(c));
  // A slider that shares its row has its number in the field beside it.
  const bool moved =
      ImGui::SliderInt(widget_id(c).c_str(), &pos, c.track_min, c.track_max, c.tmpl.width < 0 ? "" : "%d");
  // Refers to the slider just drawn and is true in the one frame in which the user lets go of it.
  const bool released = ImGui::IsItemDeactivated();
  if (interactive && (moved || released)) {
    HWND hwnd = c.hwnd;
    // A last move and the release can fall in the same frame; the move is passed on first, so the
    // release finds the final position.
    g_after.push_back([hwnd, pos, moved, released] {
      if (moved) drag_thumb(hwnd, pos);
      if (released) release_thumb(hwnd);
    });
  }
}

void draw_combo(const control_t& c, bool interactive) {
  // A selection of -1 or beyond the list shows an empty box.
  const std::string shown =
      c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size() ? c.items[c.selection].text : "";
  ImGui::SetNextItemWidth(item_width(c));
  // EndCombo may be called only when BeginCombo returned true, so a closed list returns here.
  if (!ImGui::BeginCombo(widget_id(c).c_str(), label_of(shown).c_str())) return;
  for (size_t i = 0; i < c.items.size(); ++i) {
    const std::string label = label_of(c.items[i].text) + "##i" + std::to_string(i);
    if (ImGui::Selectable(label.c_str(), static_cast<int>(i) == c.selection) && interactive) {
      HWND hwnd = c.hwnd;
      const int index = static_cast<int>(i);
      g_after.push_back([hwnd, index] { choose_item(hwnd, index); });
    }
  }
  ImGui::EndCombo();
}

// A texture of the frame's context, freed once the frame is drawn.
void draw_canvas(const control_t& c) {
  const canvas_t& canvas = c.canvas;
  if (canvas.pixels.empty()) return;
  std::vector<std::uint32_t> rgba(canvas.pixels.size());
  for (size_t i = 0; i < rgba.size(); ++i) {
    const std::uint32_t p = canvas.pixels[i];  // 0xAARRGGBB to bytes R, G, B, A
    // 0x80112233 becomes 0x80332211: alpha and green stay, red and blue change places. In
    // little-endian memory those are the bytes 11 22 33 80, the order GL_RGBA expects.
    rgba[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  }
  // The game's device keeps its own record of the bindings: they are put back.
  GLint bound = 0, unit = 0, alignment = 4;
  // The active unit is read before the switch to unit 0 and the binding after it, since each unit
  // has its own. Below, the binding is put back while unit 0 is still active.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter needs mipmaps, and a texture with only level 0 would then count
  // as incomplete and not show its picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, canvas.width, canvas.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glActiveTexture(static_cast<GLenum>(unit));
  g_frame_textures.push_back(texture);
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
               ImVec2(static_cast<float>(canvas.width), static_cast<float>(canvas.height)));
}

void draw_control(control_t& c, bool interactive) {
  switch (c.tmpl.kind) {
    case control_kind_t::text: draw_text(c); break;
    case control_kind_t::edit: draw_edit(c, interactive); break;
    case control_kind_t::check: draw_check(c, interactive); break;
    case control_kind_t::progress: draw_progress(c); break;
    case control_kind_t::tab: draw_tab(c, interactive); break;
    case control_kind_t::group: draw_group(c); break;
    case control_kind_t::trackbar: draw_trackbar(c, interactive); break;
    case control_kind_t::combo: draw_combo(c, interactive); break;
    case control_kind_t::canvas: draw_canvas(c); break;
    case control_kind_t::button:
    case control_kind_t::link:
      break;  // in the button row
  }
}

void draw_controls(dialog_t& d, bool interactive) {
  // Read once for the dialog, on every frame and before any widget, so that the state kept in
  // enter_released stays up to date.
  const bool enter = fresh_press(ImGuiKey_Enter, d.enter_released);
  std::vector<control_t*> buttons;
  for (HWND h : d.controls) {
    control_t* c = find_control(h);
    if (!c || !IsWindowVisible(h)) continue;
    if ((c->tmpl.kind == control_kind_t::button || c->tmpl.kind == control_kind_t::link) &&
        !c->tmpl.beside_previous) {
      // Collected here and drawn after the other controls as a row at the bottom, in their order
      // in the dialog.
      buttons.push_back(c);
      continue;
    }
    if (c->tmpl.kind == control_kind_t::button) {
      ImGui::SameLine();
      ImGui::BeginDisabled(!c->enabled);
      const std::string label = label_of(c->text) + "##b" + std::to_string(c->tmpl.id);
      const bool pressed = ImGui::Button(label.c_str());
      ImGui::EndDisabled();
      // By default ImGui reports a disabled item as not hovered; the flag lets its tooltip appear
      // all the same.
      if (!c->tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", label_of(c->tooltip).c_str());
      if (pressed && interactive) {
        HWND hwnd = c->hwnd;
        // Captures the handle and looks the control up when the action runs; if it is gone by
        // then, nothing happens.
        g_after.push_back([hwnd] {
          if (control_t* target = find_control(hwnd)) press_control(*target);
        });
      }
      continue;
    }
    if (c->tmpl.beside_previous) ImGui::SameLine();
    ImGui::BeginDisabled(!c->enabled);
    draw_control(*c, interactive);
    ImGui::EndDisabled();
    if (!c->tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", label_of(c->tooltip).c_str());
  }
  if (buttons.empty()) return;
  ImGui::Spacing();
  ImGui::Separator();
  for (size_t i = 0; i < buttons.size(); ++i) {
    control_t* c = buttons[i];
    const std::string label = label_of(c->text) + "##b" + std::to_string(c->tmpl.id);
    // The first button starts the row; a later one joins it only if it fits and otherwise begins a
    // new line.
    if (i && fits_beside_last(label)) ImGui::SameLine();
    ImGui::BeginDisabled(!c->enabled);
    // Button stands first in the condition so that the widget is drawn in any case. Enter then
    // presses the default button, but only while that is enabled and the dialog is on top.
    const bool pressed = ImGui::Button(label.c_str()) || (interactive && c->tmpl.default_button && c->enabled && enter);
    ImGui::EndDisabled();
    if (pressed && interactive) {
      HWND hwnd = c->hwnd;
      g_after.push_back([hwnd] {
        if (control_t* target = find_control(hwnd)) press_control(*target);
      });
    }
  }
}

void draw_dialogs(int width, int height, bool own) {
  auto open = open_dialogs();
  for (size_t i = 0; i < open.size(); ++i) {
    dialog_t& d = *open[i];
    // Only the last dialog in the list takes input; those below it are drawn disabled, which gives
    // the modal behaviour.
    const bool top = i + 1 == open.size();
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (own) {
      flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar;
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    } else {
      // Applied only when the dialog appears, so the user can move or resize it afterwards. The
      // pivot of 0.5 centres it.
      ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
      ImGui::SetNextWindowSize(ImVec2(static_cast<float>(d.width), static_cast<float>(d.height)), ImGuiCond_Appearing);
    }
    if (top) ImGui::SetNextWindowFocus();
    bool keep = true;
    // The handle in the id keeps two dialogs with the same caption from becoming one ImGui window.
    const std::string title = label_of(caption_of(d)) + "##d" + std::to_string(reinterpret_cast<std::uintptr_t>(d.hwnd));
    ImGui::BeginDisabled(!top);
    // End has to follow Begin even when Begin returns false, so only the contents depend on the
    // result.
    if (ImGui::Begin(title.c_str(), own ? nullptr : &keep, flags)) draw_controls(d, top);
    ImGui::End();
    ImGui::EndDisabled();
    if (!keep) {
      HWND hwnd = d.hwnd;
      g_after.push_back([hwnd] { SendMessageA(hwnd, WM_CLOSE, 0, 0); });
    }
  }
}

void draw_box(int width, int height) {
  if (!g_box.open) return;
  ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowFocus();
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin((g_box.caption + "##box").c_str(), nullptr, flags)) {
    ImGui::TextUnformatted(g_box.text.c_str());
    ImGui::Spacing();
    const bool second = (g_box.type & MB_DEFBUTTON2) != 0;
    std::vector<std::pair<int, const char*>> buttons;
    // The low four bits hold the button set: MB_YESNO | MB_DEFBUTTON2 is 0x104, which leaves 4,
    // MB_YESNO. A set not listed here gets a single OK.
    switch (g_box.type & 0xF) {
      case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}}; break;
      case MB_YESNO: buttons = {{IDYES, "はい"}, {IDNO, "いいえ"}}; break;
      case MB_YESNOCANCEL: buttons = {{IDYES, "はい"}, {IDNO, "いいえ"}, {IDCANCEL, "キャンセル"}}; break;
      default: buttons = {{IDOK, "OK"}}; break;
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (i) ImGui::SameLine();
      if (ImGui::Button(buttons[i].second, ImVec2(96, 0))) g_box.answer = buttons[i].first;
    }
    // Enter takes the second button only if the type asks for it and there is a second one.
    if (fresh_press(ImGuiKey_Enter, g_box.enter_released))
      g_box.answer = buttons[second && buttons.size() > 1 ? 1 : 0].first;
    if (fresh_press(ImGuiKey_Escape, g_box.escape_released))
      g_box.answer = buttons.size() > 1 ? buttons[1].first : IDOK;
  }
  ImGui::End();
}

void run_after() {
  // Taken out of g_after first: an action can send a message that opens another dialog, whose
  // frames queue and run actions of their own while this loop is still going.
  auto actions = std::move(g_after);
  g_after.clear();
  for (auto& a : actions) a();
}

// Whether the overlay's menus and dialogs had the pointer at their last frame.
bool g_overlay_takes_pointer = false;

// One frame of the overlay on the game window.
void draw_overlay(void* window, int width, int height) {
  // Set up at the first draw, because the game's GL context is current at that moment and can be
  // taken over.
  if (!g_overlay.ctx) {
    g_overlay.window = static_cast<SDL_Window*>(window);
    g_overlay.gl = SDL_GL_GetCurrentContext();
    ensure_observer();
    if (!make_context(g_overlay)) {
      // Takes the draw hook away, so a failed start is not repeated at every present.
      host::gpu::present_overlay().draw = nullptr;
      return;
    }
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // Goes before NewFrame, which takes in the input for the frame.
  release_held(g_overlay);
  ImGui::SetCurrentContext(g_overlay.ctx);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ++g_overlay.frames;
  // NewFrame decides this from the windows of the frame before. The window code reads it through
  // the callback set in install.
  g_overlay_takes_pointer = ImGui::GetIO().WantCaptureMouse;
  std::set<HMENU> open_now;
  HWND owner = menu_window();
  if (HMENU bar = owner ? GetMenu(owner) : nullptr) draw_menu_bar(owner, bar, open_now);
  HWND popup_owner = owner ? owner : FindWindowA(nullptr, nullptr);
  draw_tracked_popup(popup_owner, open_now);
  draw_dialogs(width, height, false);
  draw_box(width, height);
  ImGui::Render();
  glViewport(0, 0, width, height);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Safe for the draw data only at this point, after it has been rendered, and while the GL
  // context that made the textures is current.
  free_frame_textures();
  ImGui::SetCurrentContext(previous);
  ++g_overlay_draws;

  // The menu loop of the bar: entered when a menu opens, left when the last closes.
  std::erase_if(g_open_popups, [&](HMENU m) { return !open_now.count(m); });
  int tx = 0, ty = 0;
  const bool tracking = tracked_popup(tx, ty) != nullptr;
  if (owner && !tracking) {
    if (!open_now.empty() && !g_menu_loop) {
      g_menu_loop = true;
      // Put at the front, so the owner hears of the menu loop before the WM_INITMENUPOPUP messages
      // queued while drawing.
      g_after.insert(g_after.begin(), [owner] { SendMessageA(owner, WM_ENTERMENULOOP, 0, 0); });
    } else if (open_now.empty() && g_menu_loop) {
      g_menu_loop = false;
      g_after.push_back([owner] { SendMessageA(owner, WM_EXITMENULOOP, 0, 0); });
    }
  }
  // While a menu is open the game holds its frames: the window repaints
  // itself so the menu follows the mouse.
  if (owner && (g_menu_loop || tracking)) InvalidateRect(owner, nullptr, FALSE);
  // Comes last, with the frame complete and the previous ImGui context back, because the actions
  // may themselves cause another draw.
  run_after();
}

void install() {
  static bool installed = false;
  // Without a display no hooks are set, and installed stays false.
  if (installed || host::headless()) return;
  installed = true;
  host::win::set_menu_strip_rows(kMenuBarRows);
  // A click on a menu or a dialog drawn over the game is theirs alone.
  host::win::set_pointer_taken([] { return g_overlay_takes_pointer; });
  host::gpu::present_overlay_t& o = host::gpu::present_overlay();
  // Reports how many rows the menu strip takes from the top of the picture; without a menu window
  // it is 0.
  o.top_inset = [] {
    HWND w = menu_window();
    return w ? host::win::client_top_inset(w) : 0;
  };
  o.draw = &draw_overlay;
}

bool ensure_own_surface(int width, int height, const std::string& title) {
  // An existing window is used again, and the size and title given here are then ignored. If its
  // ImGui context could not be made, this stays false until the window is dropped.
  if (g_own.window) return g_own.ctx != nullptr;
  // SDL applies these attributes when the window is created, so they are set before it. Version
  // 3.3 matches the "#version 330" given to the OpenGL back end.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  g_own.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!g_own.window) {
    host::log("host::ui: SDL_CreateWindow: %s", SDL_GetError());
    return false;
  }
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  // Remembered before SDL_GL_CreateContext, which makes the new context current; the old one is
  // put back at the end.
  SDL_GLContext previous_gl = SDL_GL_GetCurrentContext();
  g_own.gl = SDL_GL_CreateContext(g_own.window);
  if (!g_own.gl) {
    host::log("host::ui: SDL_GL_CreateContext: %s", SDL_GetError());
    return false;
  }
  g_own.own = true;
  SDL_GL_SetSwapInterval(1);
  ensure_observer();
  const bool ok = make_context(g_own);
  if (previous_gl) SDL_GL_MakeCurrent(previous_window, previous_gl);
  return ok;
}

void drop_own_surface() {
  if (!g_own.window) return;
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous_gl = SDL_GL_GetCurrentContext();
  // drop_context needs this GL context current. After it the order is GL context, then window, as
  // each depends on the next.
  if (g_own.gl) SDL_GL_MakeCurrent(g_own.window, g_own.gl);
  drop_context(g_own);
  if (g_own.gl) SDL_GL_DeleteContext(g_own.gl);
  SDL_DestroyWindow(g_own.window);
  // Also discards held input and sets the frame count back to 0, so a new window starts afresh.
  g_own = {};
  if (previous_gl && previous_gl != g_own.gl) SDL_GL_MakeCurrent(previous_window, previous_gl);
}

// Draws one frame in the separate window and leaves the previous GL and ImGui contexts current
// again. Returns false only when the window or its contexts could not be made.
bool draw_own(const dialog_t& top) {
  const std::string title = host::text::cp932_to_utf8(caption_of(top));
  if (!ensure_own_surface(top.width, top.height, title)) return false;
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous_gl = SDL_GL_GetCurrentContext();
  SDL_GL_MakeCurrent(g_own.window, g_own.gl);
  // Set each frame, since the window is kept while the dialog on top changes.
  SDL_SetWindowTitle(g_own.window, title.c_str());
  ImGuiContext* previous = ImGui::GetCurrentContext();
  release_held(g_own);
  ImGui::SetCurrentContext(g_own.ctx);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ++g_own.frames;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_own.window, &w, &h);
  draw_dialogs(w, h, true);
  ImGui::Render();
  glViewport(0, 0, w, h);
  glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
  // There is no game picture underneath here, so the window is cleared; the overlay must not do
  // this.
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  free_frame_textures();
  SDL_GL_SwapWindow(g_own.window);
  ImGui::SetCurrentContext(previous);
  if (previous_gl) SDL_GL_MakeCurrent(previous_window, previous_gl);
  // Runs after the contexts are restored, because an action may make the game draw.
  run_after();
  return true;
}

// Dispatches what waits; false when the program is quitting.
bool pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit message is taken off the queue here, so it is posted again for the program's
      // outer loop to find.
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    // translate_modal_key sees each message first; one that it handles is not dispatched.
    if (!translate_modal_key(m)) DispatchMessageA(&m);
  }
  return true;
}

// A frame of the frozen game with the overlay; false when nothing was drawn.
bool repaint_game() {
  if (!repaint_available()) return false;
  const unsigned long before = g_overlay_draws;
  // A repaint can finish without the overlay being drawn, so the counter decides and not the call
  // itself.
  repaint();
  return g_overlay_draws != before;
}

}  // namespace

// One step of a modal wait: messages first, then a frame. False tells the caller to stop, because
// there is no display, the program is quitting or no window could be made.
bool modal_turn() {
  if (host::headless()) return false;
  install();
  if (!pump()) return false;
  if (repaint_game()) {
    // The game shows the dialogs again, so the separate window is no longer needed.
    drop_own_surface();
    return true;
  }
  auto open = open_dialogs();
  if (open.empty()) {
    // With nothing to draw, a short sleep keeps the caller's loop from using a whole processor
    // core.
    SDL_Delay(10);
    return true;
  }
  const bool ok = draw_own(*open.back());
  if (!ok) return false;
  // The own window ends with the last dialog it shows.
  return true;
}

// Returns -1 when the box cannot be shown, 0 while it waits and the button's id once answered. The
// caller repeats the call until the result is not 0. Unlike modal_turn it dispatches no messages
// itself.
int message_box_turn(const std::string& text_utf8, const std::string& caption_utf8, UINT type) {
  if (host::headless()) return -1;
  install();
  // The texts and type are taken on the first turn only; later turns go on with the open box.
  if (!g_box.open) g_box = box_t{true, text_utf8, caption_utf8, type, 0, false, false};
  if (!repaint_game()) {
    g_box = {};
    return -1;
  }
  // draw_box sets the answer during the repaint above. Clearing the box lets the next call open a
  // new one.
  if (g_box.answer) {
    const int a = g_box.answer;
    g_box = {};
    return a;
  }
  return 0;
}

int menu_bar_height() {
  // Asking for the height also sets the hooks, so the strip is reserved and drawn from then on.
  install();
  return kMenuBarRows;
}

void end_modal() {
  // When an inner dialog ends, the window stays for the outer ones still open.
  if (open_dialogs().empty()) drop_own_surface();
}

void shutdown() {
  drop_own_surface();
  if (g_overlay.ctx && g_overlay.window && g_overlay.gl) {
    // The overlay's objects live in the game's GL context, so that is made current before they are
    // deleted.
    SDL_GL_MakeCurrent(g_overlay.window, g_overlay.gl);
    drop_context(g_overlay);
  }
  // Only forgets the window and GL context, which the game owns.
  g_overlay = {};
  g_overlay_takes_pointer = false;
  if (g_observer) host::win::sdl::remove_event_observer(g_observer);
  g_observer = 0;
  // Removes the hooks, so a later present no longer calls into the overlay.
  host::gpu::present_overlay() = {};
}

}  // namespace host::ui::draw
