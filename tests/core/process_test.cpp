/*
 * Checks the global process list, which a CProcess joins when constructed and leaves when
 * destroyed, with the back of ProcessVector as the top. Lookup, moving to the top and
 * reference-counted release are tried on lists built with plain new, so the order of creation in a
 * test decides the order it expects. The fixture swaps the existing list out before a test and
 * back in afterwards.
 */
#include "core/process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every test starts and ends with an empty list.
class ProcessListTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_.swap(ProcessVector); }
  // The loop ends because the CProcess destructor takes its object out of ProcessVector; a test's
  // leftovers are freed before the saved list returns.
  void TearDown() override {
    while (!ProcessVector.empty()) delete ProcessVector.back();
    saved_.swap(ProcessVector);
  }
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (CProcess* p : ProcessVector) out.push_back(p->name);
    return out;
  }
  ProcessList saved_;
};

TEST_F(ProcessListTest, EmptyListFindsNothing) {
  CProcess stray("Stray");
  // The constructor has already listed the stack object. Clearing only forgets it, so the move
  // below gets a valid pointer that is not in the list.
  ProcessVector.clear();
  EXPECT_EQ(GetTopProcess(), nullptr);
  EXPECT_EQ(FindProcess("Script"), ProcessVector.begin());
  EXPECT_FALSE(IsTopProcess("Script"));
  EXPECT_EQ(MoveProcessToTop(&stray), nullptr);
  EXPECT_EQ(MoveProcessToTop(nullptr), nullptr);
}

TEST_F(ProcessListTest, NewProcessIsTopWithDefaults) {
  auto* a = new CProcess("Title");
  auto* b = new CProcess("Script");
  EXPECT_EQ(GetTopProcess(), b);
  EXPECT_TRUE(IsTopProcess("Script"));
  EXPECT_EQ(b->refcount, 1);
  EXPECT_TRUE(b->active);
  EXPECT_TRUE(b->visible);
  EXPECT_EQ(b->Update(0.1), 1);
  EXPECT_EQ(b->Draw(), 1);
  EXPECT_EQ(b->WindowMessage(nullptr, 0, 0, 0), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Title", "Script"}));
  delete a;
  delete b;
}

TEST_F(ProcessListTest, SameNameFindsNearestTopAndCaseMatters) {
  auto* first = new CProcess("SystemMenu");
  auto* mid = new CProcess("Camp");
  auto* second = new CProcess("SystemMenu");
  new CProcess("Top");
  // FindProcess returns the position one past the match, which leaves begin() free to mean "not
  // found".
  EXPECT_EQ(*(FindProcess("SystemMenu") - 1), second);
  EXPECT_EQ(FindProcess("systemmenu"), ProcessVector.begin());
  EXPECT_EQ(FindProcessByName("SystemMen"), nullptr);
  delete second;
  EXPECT_EQ(FindProcessByName("SystemMenu"), first);
  delete mid;  // neither top nor bottom: others keep their order
  EXPECT_EQ(names(), (std::vector<std::string>{"SystemMenu", "Top"}));
}

TEST_F(ProcessListTest, MoveToTopRotatesTail) {
  auto* a = new CProcess("A");
  new CProcess("B");
  auto* c = new CProcess("C");
  EXPECT_EQ(MoveProcessToTop(c), c);
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(MoveProcessToTop(a), a);
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(ProcessListTest, ReleaseDeletesOnlyAtLastReference) {
  auto* p = new CProcess("Script");
  ++p->refcount;
  ReleaseProcess(p);
  EXPECT_EQ(GetTopProcess(), p);
  ReleaseProcess(p);
  EXPECT_EQ(GetTopProcess(), nullptr);
}

// A process may delete itself from inside its own update; the caller reads
// the list again instead of touching the pointer.
struct SelfEnding : CProcess {
  explicit SelfEnding(bool* gone) : CProcess("Ending"), gone(gone) {}
  ~SelfEnding() override { *gone = true; }
  int Update(double) override {
    // With refcount 1 this destroys the object, so nothing after it may touch a member; returning
    // a constant needs none.
    ReleaseProcess(this);
    return 1;
  }
  bool* gone;
};

TEST_F(ProcessListTest, ProcessDeletedDuringOwnUpdate) {
  new CProcess("Script");
  bool gone = false;
  GetTopProcess();
  new SelfEnding(&gone);
  GetTopProcess()->Update(0.1);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(IsTopProcess("Script"));
}

}  // namespace
