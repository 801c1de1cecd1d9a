// Message text from a script, laid out line by line as the message page
// lays it out: the first byte chooses the columns, the second the font's
// height and whether it is proportional, the rest is the text (CP932). Every
// line must take at least one byte, so the page ends; the plain form of the
// text must be made without reading outside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/smart_ptr.h"
#include "scenario/message/PageLayout.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/text/TextFont.h"
#include "scenario/text/TextLayout.h"
#include "tests/support/recording_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 16) + 2) return 0;
  static const auto record = std::make_shared<test_support::font_record_t>();
  record->draws.clear();
  const bool proportional = (data[1] & 0x80) != 0;
  Script::SetTextFontMaker([proportional](const Script::MessageFontDesc& desc) -> Script::TextFont* {
    return new test_support::recording_font_t(desc, proportional, record);
  });
  Script::GetScenarioState().textColumns = 1 + data[0] % 64;
  Script::MessageFontDesc desc{};
  desc.logFont.lfHeight = 1 + (data[1] & 0x7F) * 9;
  const auto font = com_ptr<Script::TextFont>::attach(Script::MakeTextFont(desc));
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  const Script::DrawLineFn draw = [](int, int, Script::TextFont*, D3DCOLOR, D3DCOLOR*, const std::string&) {};
  std::size_t consumed = 0;
  for (int number = 1; consumed < text.size(); ++number) {
    std::string line = "\x81\x40";
    const std::size_t before = consumed;
    Script::LayoutPage(100, 50, std::string_view(text).substr(consumed), consumed, line, 0xFFFFFFFF, nullptr, true,
                       draw, font.get(), false, false, number);
    if (consumed <= before || static_cast<std::size_t>(number) > text.size() + 1) __builtin_trap();
  }

  std::string plain;
  Script::StripInlineCodes(plain, text);
  (void)Script::GetMsgPlainText(text.c_str());
  return 0;
}
