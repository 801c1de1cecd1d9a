// The picture table "btImage" and the character table "btChCode" come from
// the archives: whatever their records say (glyph indices, kerning pairs,
// NaN or huge rectangles, names that fill their field), building a
// character set and laying out, placing and drawing numbers and pictures
// must stay inside the tables and never size anything from a stray index.
// The first two bytes give the length of the character table's image; the
// rest is the picture table's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"

namespace {

// A null device and one grey picture "bmp\g.png", made once.
bool SetUpWidgetTablesOnce() {
  static const bool ready = [] {
    const std::string& root = fuzz::TempRoot();
    const std::string png = fuzz::GreyPng(16);
    if (png.empty() || !host::fs::create_folders(root + "bmp") || !host::fs::create_folders(root + "data") ||
        !host::fs::replace_file(root + "bmp/g.png", png))
      return false;
    return fuzz::MakeNullDevice();
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!SetUpWidgetTablesOnce()) __builtin_trap();
  if (size < 2) return 0;
  const std::size_t split = std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0]) | data[1] << 8);
  const char* bytes = reinterpret_cast<const char*>(data + 2);
  const std::string& root = fuzz::TempRoot();
  if (!host::fs::replace_file(root + "data/btChCode.dat", std::string(bytes, split)) ||
      !host::fs::replace_file(root + "data/btImage.dat", std::string(bytes + split, size - 2 - split)))
    __builtin_trap();
  ostrel::image_table_t::instance().unload();
  ostrel::charcode_table_t::instance().unload();
  ostrel::forget_charcode_sets();

  ostrel::draw::state_t state;
  state.point_sampling = true;
  for (const ostrel::charcodeinf_t* r = ostrel::charcode_table_t::instance().begin();
       r != ostrel::charcode_table_t::instance().end(); ++r) {
    ostrel::widget::image_text_t text(r->set, D3DXVECTOR2(10.5f, 20.0f), 0.5, 1.5f);
    text.set_number(static_cast<std::int32_t>(r->entries[0].image)).set_before(r->entries[1].index).set_after(10);
    for (std::int32_t align = -1; align <= 2; ++align) {
      text.set_align(align, align).set_round(align & 1);
      text.prepare(state);
      text.draw(state);
    }
  }
  for (const ostrel::imageinf_t* r = ostrel::image_table_t::instance().begin();
       r != ostrel::image_table_t::instance().end(); ++r) {
    ostrel::widget::image_gauge_t gauge(r->id, static_cast<ostrel::widget::directional_t>(r->second_word & 7),
                                        D3DXVECTOR2(r->left, r->top), r->offset_x, 1.0);
    gauge.set_value(r->right).set_range(r->bottom, r->offset_y);
    gauge.prepare(state);
    gauge.draw(state);
  }
  return 0;
}
