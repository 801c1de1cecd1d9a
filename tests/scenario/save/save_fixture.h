// The save container's tests: the write folder in a temp folder, a new game's
// data, the scenario's later steps journalled, the message boxes answered by
// the headless answerer, the program clock driven by hand, and a disk that
// can be made to fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "data/game_document.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SaveDisk.h"
#include "scenario/save/SaveRecord.h"
#include "tests/scenario/script_start_fixture.h"
#include "tests/support/data_tables.h"
#include "tests/support/service_doubles.h"
#include "tests/support/temp_roots.h"

namespace save_test {

inline std::int64_t g_now_ns = 0;
inline bool save_test_clock(std::int64_t& ns) {
  ns = g_now_ns;
  return true;
}

// A disk whose operations fail while the test says so; its waits pass on a
// clock of its own (milliseconds), so retries cost no real time.
class faulty_disk_t : public Script::SaveDisk {
 public:
  DWORD Delete(const std::wstring& path) override {
    if (delete_error && delete_error(path)) return delete_error(path);
    return SaveDisk::Delete(path);
  }
  DWORD Copy(const std::wstring& destination, const std::wstring& source) override {
    ++copies;
    if (copy_error && copy_error(destination, source)) return copy_error(destination, source);
    return SaveDisk::Copy(destination, source);
  }
  // The files before the first one that fails are written.
  std::size_t WriteCopies(const std::vector<std::wstring>& paths, const void* data, std::size_t size) override {
    ++writes;
    std::vector<std::wstring> taken;
    for (const std::wstring& path : paths) {
      if (write_fails && write_fails(path)) break;
      taken.push_back(path);
    }
    return SaveDisk::WriteCopies(taken, data, size);
  }
  void Wait(DWORD milliseconds) override { waited_ms += milliseconds; }

  std::function<DWORD(const std::wstring&)> delete_error;
  std::function<DWORD(const std::wstring&, const std::wstring&)> copy_error;
  std::function<bool(const std::wstring&)> write_fails;
  DWORD waited_ms = 0;
  int copies = 0;
  int writes = 0;
};

class SaveTest : public scenario_test::ScriptHostStart {
 protected:
  void SetUp() override {
    ScriptHostStart::SetUp();
    test_support::fill_data_tables();
    ostrel::data::clear_game_data();
    Script::ScenarioHooks().enable_dialog_box = [this](bool on) { dialog_mode.push_back(on); };
    screens = ostrel::test::scenario_screens_double_t::install();
    g_now_ns = 1'000'000'000;
    SetClockSource(&save_test_clock);
    host::ui::answerer().clear();
  }
  void TearDown() override {
    SetClockSource(nullptr);
    host::ui::answerer().clear();
    ostrel::data::clear_game_data();
    ScriptHostStart::TearDown();
  }

  std::shared_ptr<faulty_disk_t> faulty_disk() {
    auto disk = std::make_shared<faulty_disk_t>();
    Script::SaveDiskSlot().install(disk);
    return disk;
  }

  // The disk path of a file of the save folder by number.
  std::string file(int number, const char* extension = ".dat") const {
    char name[32];
    std::snprintf(name, sizeof name, "save/save%03d%s", number, extension);
    return roots.root(host::fs::folder_t::write) + name;
  }
  bool exists(int number, const char* extension = ".dat") const { return host::fs::exists(file(number, extension)); }
  std::string bytes(int number, const char* extension = ".dat") const {
    std::string data;
    host::fs::read_file(file(number, extension), data);
    return data;
  }
  void put(int number, const std::string& data, const char* extension = ".dat") const {
    ASSERT_TRUE(host::fs::create_folders(roots.root(host::fs::folder_t::write) + "save"));
    ASSERT_TRUE(host::fs::replace_file(file(number, extension), data));
  }

  // A save of the given name at a save point of the label, written to the
  // slot (overwriting).
  int save_to(int slot, const char* name, const char* label = "here") {
    Script::GetData(name, label, false, false, false, 0);
    return Script::SaveGameData(Script::kSaveCommandFirst + slot, false, true);
  }
  std::string slot_name(int slot) {
    return std::string(Script::HeaderText(Script::GetSaveSlotInfo(slot).header.saveName));
  }
  static std::string cp932(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

  test_support::temp_roots_t roots;
  std::shared_ptr<ostrel::test::scenario_screens_double_t> screens;
  std::vector<bool> dialog_mode;
};

}  // namespace save_test
