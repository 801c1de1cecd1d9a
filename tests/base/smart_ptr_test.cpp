#include "base/smart_ptr.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Counts like a device object: born with one reference, gone at zero.
struct counted_t {
  int refs = 1;
  // Lives outside the object, so it can still be read after the object has deleted itself.
  int* freed;
  explicit counted_t(int* freed_count) : freed(freed_count) {}
  unsigned long AddRef() { return static_cast<unsigned long>(++refs); }
  unsigned long Release() {
    // Copied out first, because refs is gone once delete this has run.
    const int left = --refs;
    if (left == 0) {
      ++*freed;
      delete this;
    }
    return static_cast<unsigned long>(left);
  }
};

// Made and handed out the way a device's Create* fills its out-parameter.
void make(int* freed, counted_t** out) { *out = new counted_t(freed); }

TEST(ComPtr, OwnsOneReferenceAndGivesItBackOnce) {
  int freed = 0;
  {
    com_ptr<counted_t> p;
    EXPECT_EQ(p.get(), nullptr);
    make(&freed, &p);
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p->refs, 1);
  }
  EXPECT_EQ(freed, 1);
}

TEST(ComPtr, CopiesShareAndMovesTransfer) {
  int freed = 0;
  com_ptr<counted_t> a;
  make(&freed, a.put());
  {
    com_ptr<counted_t> b = a;
    EXPECT_EQ(a->refs, 2);
    // A move leaves the count at 2 and empties b, so the end of the block gives back one
    // reference, not two.
    com_ptr<counted_t> c = std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(a->refs, 2);
    c = a;  // same object: no change
    EXPECT_EQ(a->refs, 2);
  }
  EXPECT_EQ(a->refs, 1);
  a = nullptr;
  EXPECT_EQ(freed, 1);
}

TEST(ComPtr, PutDropsTheOldReferenceBeforeTheNewOneArrives) {
  int freed = 0;
  com_ptr<counted_t> p;
  make(&freed, p.put());
  // Without the release inside put(), the first object's pointer would be overwritten and freed
  // would stay 0.
  make(&freed, p.put());
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(p->refs, 1);
  p.reset();
  EXPECT_EQ(freed, 2);
  p.reset();  // empty: nothing to give back
  EXPECT_EQ(freed, 2);
}

TEST(ComPtr, AttachDetachAndShare) {
  int freed = 0;
  counted_t* raw = new counted_t(&freed);
  {
    com_ptr<counted_t> owner = com_ptr<counted_t>::attach(raw);
    EXPECT_EQ(raw->refs, 1);
    // attach takes over the reference raw already has, while share adds one of its own.
    com_ptr<counted_t> viewer = com_ptr<counted_t>::share(raw);
    EXPECT_EQ(raw->refs, 2);
    counted_t* out = viewer.detach();
    EXPECT_EQ(out, raw);
    EXPECT_EQ(viewer.get(), nullptr);
    EXPECT_EQ(raw->refs, 2);
    // detach gave up the pointer without releasing it, so that reference has to be given back by
    // hand; owner then drops the last one.
    out->Release();
  }
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(com_ptr<counted_t>::share(nullptr).get(), nullptr);
}

TEST(ComPtr, ConvertsToTheRawPointerForCalls) {
  int freed = 0;
  com_ptr<counted_t> p;
  make(&freed, &p);
  counted_t* raw = p;
  EXPECT_EQ(raw, p.get());
  EXPECT_TRUE(p != nullptr);
  com_ptr<counted_t> none;
  EXPECT_TRUE(none == nullptr);
}

TEST(SmartPtr, DeletersReleaseOrLeaveAlone) {
  int freed = 0;
  counted_t* raw = new counted_t(&freed);
  // One reference for each of a and b. The view's deleter does nothing, so it needs none.
  raw->AddRef();
  {
    std::unique_ptr<counted_t, smart_ptr::releaser_t> a(raw);
    std::shared_ptr<counted_t> b(raw, smart_ptr::t_releaser_t<counted_t>());
    std::shared_ptr<counted_t> view(raw, smart_ptr::no_deleter_t());
    std::unique_ptr<counted_t, smart_ptr::releaser_t> empty;
  }
  EXPECT_EQ(freed, 1);
  // Standard unique_ptr skips its deleter when empty, so null is passed to the deleters directly
  // here.
  smart_ptr::releaser_t()(static_cast<counted_t*>(nullptr));
  smart_ptr::t_releaser_t<counted_t>()(nullptr);
}

}  // namespace
