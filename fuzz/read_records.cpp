// The read-text and choice record files (900 and 901 of the save folder) come
// from outside: both readers must refuse what does not fit in its bytes, and
// what they read must write back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenario/message/ReadRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Script::ReadTextEntry> pages;
  if (Script::ParseReadTextRecord(data, size, pages)) {
    const std::vector<std::uint8_t> image = Script::ReadTextRecordBytes(pages);
    std::vector<Script::ReadTextEntry> again;
    if (!Script::ParseReadTextRecord(image.data(), image.size(), again) || again.size() != pages.size())
      __builtin_trap();
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (again[i].name != pages[i].name || again[i].bits != pages[i].bits) __builtin_trap();
  } else if (!pages.empty()) {
    __builtin_trap();  // a refused file leaves nothing behind
  }

  std::vector<Script::ChoiceEntry> choices;
  if (Script::ParseChoiceRecord(data, size, choices)) {
    const std::vector<std::uint8_t> image = Script::ChoiceRecordBytes(choices);
    std::vector<Script::ChoiceEntry> again;
    if (!Script::ParseChoiceRecord(image.data(), image.size(), again) || again.size() != choices.size())
      __builtin_trap();
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (again[i].name != choices[i].name || again[i].lists != choices[i].lists) __builtin_trap();
  } else if (!choices.empty()) {
    __builtin_trap();
  }
  return 0;
}
