// The dialogs as Dear ImGui draws them on a real display, where a pointer
// has a window under it (the off-screen driver gives none, so the drawing
// never sees the pointer there): ctest runs this suite under xvfb-run with
// SDL's X11 driver, and it skips elsewhere.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/headless.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/ui/ui_backend.h"
#include "host/win/win.h"
#include "host/win/win_backend.h"

namespace {

constexpr int kTabControl = 1270, kDialog = 700, kFirstPage = 701, kTabs = 5;

bool on_a_display() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::string(driver) == "x11" && std::getenv("DISPLAY");
}

INT_PTR page_proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A dialog shaped like the preferences: a tab strip and the one page of the
// chosen tab, made anew at every change.
HWND g_page = nullptr;
void show_page(HWND dialog) {
  if (g_page) DestroyWindow(g_page);
  const int tab = static_cast<int>(SendDlgItemMessageA(dialog, kTabControl, TCM_GETCURSEL, 0, 0));
  g_page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kFirstPage + tab), dialog, &page_proc, 0);
}

INT_PTR tabs_proc(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* name : {"サウンド", "メッセージ", "ボイス", "その他", "動作環境"}) {
        const std::string text = host::text::utf8_to_cp932(name);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(text.c_str());
        SendDlgItemMessageA(dialog, kTabControl, TCM_INSERTITEMA, kTabs, reinterpret_cast<LPARAM>(&item));
      }
      show_page(dialog);
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lparam)->code == TCN_SELCHANGE) show_page(dialog);
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// The clicks, one a few timer ticks, while the dialog's modal loop draws:
// the pointer rests on the chosen tab, then jumps to the next one and
// clicks at once, as a quick hand does (the move and the button in one
// batch of input).
struct clicks_t {
  std::vector<int> order{1, 2, 3, 4, 0};
  size_t next = 0;
  int ticks = 0;
  bool resting = false;
  std::vector<int> chosen;  // the selection after each click
  std::vector<int> pages;   // the page shown after each click
} g_clicks;

SDL_Window* drawn_window() {
  // The own window of the dialog, captioned as it is.
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "Tabs") return w;
  return nullptr;
}

void push_button(SDL_Window* w, Uint32 type, POINT at) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = SDL_GetWindowID(w);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = at.x;
  e.button.y = at.y;
  SDL_PushEvent(&e);
}

POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void click_step() {
  auto open = host::ui::open_dialogs();
  SDL_Window* w = drawn_window();
  if (open.empty() || !w) return;
  HWND dialog = open.back()->hwnd;
  const host::ui::control_t* tab = host::ui::find_control(GetDlgItem(dialog, kTabControl));
  if (!tab || tab->tab_rects.size() != kTabs || tab->tab_rects[0].right <= tab->tab_rects[0].left) return;
  clicks_t& c = g_clicks;
  if (!c.resting) {
    // Resting on the chosen tab for a few ticks (frames are drawn between them).
    SDL_WarpMouseInWindow(w, centre(tab->tab_rects[static_cast<size_t>(tab->tab_selection)]).x,
                          centre(tab->tab_rects[static_cast<size_t>(tab->tab_selection)]).y);
    c.resting = true;
    c.ticks = 0;
    return;
  }
  if (++c.ticks < 4) return;
  if (c.next > 0 && c.chosen.size() < c.next) {
    c.chosen.push_back(tab->tab_selection);
    const auto pages = host::ui::pages_of(dialog);
    c.pages.push_back(pages.size() == 1 ? pages[0]->template_id : 0);
  }
  if (c.next == c.order.size()) {
    EndDialog(dialog, IDOK);
    return;
  }
  const POINT at = centre(tab->tab_rects[static_cast<size_t>(c.order[c.next++])]);
  SDL_WarpMouseInWindow(w, at.x, at.y);
  push_button(w, SDL_MOUSEBUTTONDOWN, at);
  push_button(w, SDL_MOUSEBUTTONUP, at);
  c.ticks = 0;
}

LRESULT owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    click_step();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(ImGuiOnADisplay, AQuickClickOnEachTabShowsItsPage) {
  if (!on_a_display()) GTEST_SKIP() << "needs an X display (ctest runs it under xvfb-run)";
  host::set_headless(false);
  host::win::shutdown();
  ASSERT_TRUE(host::win::install_backend(host::win::create_sdl_backend()));
  WNDCLASSA wc{};
  wc.lpfnWndProc = &owner_proc;
  wc.lpszClassName = "imgui_tabs_owner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "imgui_tabs_owner", "owner", WS_CAPTION, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(owner, nullptr);
  host::ui::dialog_template_t t;
  t.caption = "Tabs";
  t.width = 720;
  t.height = 400;
  host::ui::control_template_t strip;
  strip.id = kTabControl;
  strip.kind = host::ui::control_kind_t::tab;
  t.controls.push_back(strip);
  host::ui::register_dialog_template(kDialog, t);
  for (int i = 0; i < kTabs; ++i) {
    host::ui::dialog_template_t page;
    host::ui::control_template_t text;
    text.id = 10 + i;
    text.kind = host::ui::control_kind_t::text;
    text.text = "page " + std::to_string(i);
    page.controls.push_back(text);
    host::ui::register_dialog_template(kFirstPage + i, page);
  }
  g_clicks = clicks_t{};
  SetTimer(owner, 1, 10, nullptr);
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialog), owner, &tabs_proc, 0);
  KillTimer(owner, 1);
  g_page = nullptr;
  DestroyWindow(owner);
  host::win::shutdown();
  host::set_headless(true);
  EXPECT_EQ(g_clicks.chosen, g_clicks.order);
  EXPECT_EQ(g_clicks.pages, (std::vector<int>{kFirstPage + 1, kFirstPage + 2, kFirstPage + 3, kFirstPage + 4, kFirstPage}));
}

}  // namespace
