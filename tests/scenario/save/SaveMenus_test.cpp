// The window's load and save submenus as the slots stand.
#include "scenario/save/SaveMenus.h"

#include <gtest/gtest.h>

#include <string>

#include "host/ui/ui.h"
#include "tests/scenario/save/save_fixture.h"

namespace {

// The File popup of the main window: the load popup (ten groups of ten slots,
// the automatic group, the interrupt item) and the save popup (ten groups).
class SaveMenus : public save_test::SaveTest {
 protected:
  // Each item's id is a base plus its slot number, and lookups by command from file_ descend into
  // nested popups, so a test can reach an item without knowing its group.
  void SetUp() override {
    SaveTest::SetUp();
    file_ = CreatePopupMenu();
    HMENU load = CreatePopupMenu();
    // The eleventh pass has g at 10 and so adds the ids of slots 100 to 109, the automatic group.
    for (int g = 0; g < 11; ++g)
      AppendMenuA(load, MF_POPUP, reinterpret_cast<UINT_PTR>(group(Script::kLoadCommandFirst, g * 10)), "g");
    AppendMenuA(load, MF_STRING, Script::kLoadCommandFirst + Script::kInterruptSlot, "interrupt");
    HMENU save = CreatePopupMenu();
    // Ten groups end at slot 99, so the save popup has no item for slot 100.
    for (int g = 0; g < 10; ++g)
      AppendMenuA(save, MF_POPUP, reinterpret_cast<UINT_PTR>(group(Script::kSaveCommandFirst, g * 10)), "g");
    AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(load), "load");
    AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(save), "save");
  }
  void TearDown() override {
    // DestroyMenu is recursive: the load and save popups and their groups go with file_.
    DestroyMenu(file_);
    SaveTest::TearDown();
  }
  // The caller must attach the returned popup to a parent, which then destroys it. The text "00"
  // is filler that a refresh has to replace.
  static HMENU group(UINT first, int from) {
    HMENU g = CreatePopupMenu();
    for (int i = 0; i < 10; ++i) AppendMenuA(g, MF_STRING, first + static_cast<UINT>(from + i), "00");
    return g;
  }
  std::string text(UINT id) const {
    // Starting empty makes an id that is not in the menu read as an empty string.
    char buffer[256] = "";
    GetMenuStringA(file_, id, buffer, sizeof buffer, MF_BYCOMMAND);
    return buffer;
  }
  // A missing id gives -1, which has every flag bit set, so a flag test tells something only about
  // an item that exists.
  UINT state(UINT id) const { return GetMenuState(file_, id, MF_BYCOMMAND); }

  HMENU file_ = nullptr;
};

TEST_F(SaveMenus, EmptySlotsShowNoDataAndTheirLoadsAreGreyed) {
  Script::RefreshSaveMenus(file_);
  const std::string none = cp932("データ無し");
  // 0 and 57 are ordinary slots, 100 and 109 the ends of the automatic group, 110 the interrupt
  // item.
  for (UINT slot : {0u, 57u, 100u, 109u, 110u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(text(Script::kLoadCommandFirst + slot), none);
    EXPECT_TRUE(state(Script::kLoadCommandFirst + slot) & MF_GRAYED);
    EXPECT_FALSE(state(Script::kLoadCommandFirst + slot) & MF_DEFAULT);
  }
  EXPECT_EQ(text(Script::kSaveCommandFirst), none);
  EXPECT_FALSE(state(Script::kSaveCommandFirst) & MF_GRAYED) << "an empty slot takes a save";
  EXPECT_EQ(state(Script::kSaveCommandFirst + Script::kFirstAutoSlot), static_cast<UINT>(-1))
      << "the automatic slots are never offered for saving";
}

TEST_F(SaveMenus, ASlotShowsItsDateAndNameAndTheNewestIsMarked) {
  ASSERT_EQ(save_to(4, "four"), Script::kSaveDone);
  ASSERT_EQ(save_to(9, "nine"), Script::kSaveDone);
  ASSERT_EQ(Script::GetData("auto", "here", true, false, false, 0), Script::kSaveDone);
  EXPECT_EQ(Script::NewestSlotInRange(0, 100), 9);
  EXPECT_EQ(Script::NewestSlotInRange(100, 110), 100);
  // Slot 100 holds a save by now, so -1 here shows that the upper bound is exclusive.
  EXPECT_EQ(Script::NewestSlotInRange(10, 100), -1);
  // Setting the times directly keeps the order independent of how quickly the saves above were
  // written.
  Script::GetSaveContainerState().slotDirectory[4].lastWriteTime =
      Script::GetSaveContainerState().slotDirectory[9].lastWriteTime + 1;
  EXPECT_EQ(Script::NewestSlotInRange(0, 100), 4);
  Script::GetSaveContainerState().slotDirectory[4].lastWriteTime =
      Script::GetSaveContainerState().slotDirectory[9].lastWriteTime;
  EXPECT_EQ(Script::NewestSlotInRange(0, 100), 4) << "equal times: the lowest slot";

  Script::RefreshSaveMenus(file_);
  const std::string four = text(Script::kLoadCommandFirst + 4);
  // The digits depend on when the test runs, so only the length (19 for the date, 5 for " four")
  // and the separators are compared.
  ASSERT_EQ(four.size(), std::string("2024/01/02 03:04:05 four").size()) << four;
  EXPECT_EQ(four[4], '/');
  EXPECT_EQ(four[7], '/');
  EXPECT_EQ(four.substr(10, 1), " ");
  EXPECT_EQ(four.substr(13, 1), ":");
  EXPECT_EQ(four.substr(19), " four");
  EXPECT_EQ(text(Script::kSaveCommandFirst + 4), four);
  EXPECT_TRUE(state(Script::kLoadCommandFirst + 4) & MF_DEFAULT);
  EXPECT_FALSE(state(Script::kLoadCommandFirst + 9) & MF_DEFAULT);
  EXPECT_FALSE(state(Script::kLoadCommandFirst + 4) & MF_GRAYED);
  EXPECT_TRUE(state(Script::kLoadCommandFirst + 100) & MF_DEFAULT) << "the newest automatic save";

  // A later refresh (without a menu: the one given last) moves the mark.
  Script::GetSaveContainerState().slotDirectory[9].lastWriteTime += 10;
  Script::RefreshSaveMenus(nullptr);
  // The refresh has to clear the old mark as well as set the new one.
  EXPECT_FALSE(state(Script::kLoadCommandFirst + 4) & MF_DEFAULT);
  EXPECT_TRUE(state(Script::kLoadCommandFirst + 9) & MF_DEFAULT);
}

}  // namespace
