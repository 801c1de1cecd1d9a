/*
 * Runs effect records on the null device through lookup, begin and end, failed loads, device reset
 * and teardown. Each test writes effect text to a temporary folder, creates records from the
 * matching program path, then checks reference counts, D3DEffect::List(), the log or the shared
 * g_CurrentEffect. Records still listed after a test are dropped before the base fixture destroys
 * the device and expects its lists to be empty.
 */
#include "platform/d3d/d3d_effect.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fs/fs.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using host::fs::folder_t;

class EffectRecordTest : public d3d_test::DeviceTest {
 protected:
  void TearDown() override {
    // Walks a copy, because a record's last Release takes it out of List().
    for (D3DEffect* e : std::vector<D3DEffect*>(D3DEffect::List())) {
      // Forces the next Release to be the last, however many references a test that stopped early
      // left behind.
      e->refCount = 1;
      e->Release();
    }
    g_CurrentEffect = nullptr;
    DeviceTest::TearDown();
  }
  // Writes through the disk path but returns the program path of the same file, which is the form
  // Create and Find take.
  std::string Write(const std::string& name, const std::string& text) {
    EXPECT_TRUE(host::fs::replace_file(roots_.root(folder_t::write) + name, text));
    return host::fs::folder_program_path(folder_t::write) + name;
  }
  test_support::temp_roots_t roots_;
};

TEST_F(EffectRecordTest, FoundByPathInAnyCase) {
  const std::string path = Write("Fade.fx", d3d_test::kPlainEffect);
  D3DEffect* e = nullptr;
  ASSERT_EQ(S_OK, D3DEffect::Create(&e, path.c_str()));
  EXPECT_EQ("Fade.fx", e->name);
  std::string upper = path;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(e, D3DEffect::Find(upper.c_str()));
  EXPECT_EQ(1, e->refCount);  // Find takes no reference
  EXPECT_EQ(0, e->Release());
  EXPECT_EQ(nullptr, D3DEffect::Find(path.c_str()));
}

TEST_F(EffectRecordTest, SecondBeginEndsTheFirst) {
  D3DEffect *a = nullptr, *b = nullptr;
  ASSERT_EQ(S_OK, D3DEffect::Create(&a, Write("a.fx", d3d_test::kPlainEffect).c_str()));
  ASSERT_EQ(S_OK, D3DEffect::Create(&b, Write("b.fx", d3d_test::kPlainEffect).c_str()));
  test_support::log_capture_t log;
  ASSERT_EQ(S_OK, a->Begin());
  ASSERT_EQ(S_OK, b->Begin());
  EXPECT_NE(std::string::npos, log.text().find("D3DEffect::Begin: a.fx"));
  EXPECT_EQ(b, g_CurrentEffect);
  a->End();  // not the current one: nothing changes
  EXPECT_EQ(b, g_CurrentEffect);
  EXPECT_EQ(S_OK, b->End());
  EXPECT_EQ(nullptr, g_CurrentEffect);

  // Here the record is released while current, so its destructor has to clear g_CurrentEffect.
  ASSERT_EQ(S_OK, a->Begin());
  a->Release();
  EXPECT_NE(std::string::npos, log.text().find("D3DEffect::destructor: a.fx"));
  EXPECT_EQ(nullptr, g_CurrentEffect);
  b->Release();
}

TEST_F(EffectRecordTest, MissingAndBrokenFilesGiveNoRecord) {
  test_support::log_capture_t log;
  D3DEffect* e = nullptr;
  EXPECT_EQ(E_OUTOFMEMORY, D3DEffect::Create(&e, (host::fs::folder_program_path(folder_t::write) + "none.fx").c_str()));
  EXPECT_EQ(nullptr, e);
  EXPECT_EQ(std::string::npos, log.text().find("D3DEffect"));
  EXPECT_TRUE(D3DEffect::List().empty());

  const std::string broken = Write("broken.fx", "technique t\npass p\nnonsense\n");
  EXPECT_TRUE(FAILED(D3DEffect::Create(&e, broken.c_str())));
  EXPECT_EQ(nullptr, e);
  EXPECT_NE(std::string::npos, log.text().find("line 3: unknown word"));
  EXPECT_NE(std::string::npos, log.text().find("D3DEffect::Load"));
  EXPECT_TRUE(D3DEffect::List().empty());
}

TEST_F(EffectRecordTest, ResetKeepsEffectsAndTeardownDropsThem) {
  D3DEffect* e = nullptr;
  ASSERT_EQ(S_OK, D3DEffect::Create(&e, Write("keep.fx", d3d_test::kPlainEffect).c_str()));
  D3DPRESENT_PARAMETERS params = app_->presentParameters;
  ASSERT_EQ(S_OK, app_->Reset(&params));
  ASSERT_NE(nullptr, e->effect);
  EXPECT_EQ(S_OK, e->Begin());
  EXPECT_EQ(S_OK, e->End());
  // Left begun on purpose, so that Destroy meets a current effect.
  EXPECT_EQ(S_OK, e->Begin());
  app_->Destroy();
  app_ = nullptr;
  // With this null, DeviceTest::TearDown does not call Destroy a second time.
  g_D3DApplication = nullptr;
  EXPECT_TRUE(D3DEffect::List().empty());
  // The holder's record is ended and empty, refuses to begin, and goes with its last reference.
  EXPECT_EQ(nullptr, g_CurrentEffect);
  EXPECT_EQ(nullptr, e->effect);
  EXPECT_EQ(E_FAIL, e->Begin());
  EXPECT_EQ(nullptr, g_CurrentEffect);
  // The record is no longer listed, so the fixture's loop would not find it; the test must release
  // it itself.
  EXPECT_EQ(0, e->Release());
}

}  // namespace
