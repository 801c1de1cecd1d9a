// Expressions, poses, physics, the drag target and the framework's memory:
// the readers refuse what does not check out and the rest behaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/live2d/cubism_expression_motion.h"
#include "host/live2d/cubism_eye_blink.h"
#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_model.h"
#include "host/live2d/cubism_physics.h"
#include "host/live2d/cubism_pose.h"
#include "host/live2d/cubism_target_point.h"

namespace {

using namespace Live2D::Cubism::Framework;

// Points into the string itself, so the string has to outlive the reader's call. The tests pass
// named strings, not temporaries.
const csmByte* PartBytes(const std::string& s) { return reinterpret_cast<const csmByte*>(s.data()); }
csmSizeInt PartSize(const std::string& s) { return static_cast<csmSizeInt>(s.size()); }
CubismIdHandle PartId(const char* name) { return CubismFramework::GetIdManager()->GetId(name); }

TEST(CubismExpressionMotion, BlendsAddMultiplyAndOverwrite) {
  const std::string text = R"({"FadeInTime": 0, "FadeOutTime": 0, "Parameters": [
    {"Id": "A", "Value": 2, "Blend": "Add"}, {"Id": "B", "Value": 3, "Blend": "Multiply"},
    {"Id": "C", "Value": 8, "Blend": "Overwrite"}, {"Id": "D", "Value": 1}]})";
  CubismExpressionMotion* expression = CubismExpressionMotion::Create(PartBytes(text), PartSize(text));
  ASSERT_NE(expression, nullptr);
  // As with a looping motion, a negative duration means that the expression has no end of its own
  // and holds until it is stopped or replaced.
  EXPECT_LT(expression->GetDuration(), 0.0f);
  CubismModel model;
  // Each parameter starts at 4, a base at which the three blends give different results, and the
  // save makes it the base the expression works on.
  for (const char* id : {"A", "B", "C", "D"}) model.SetParameterValue(PartId(id), 4.0f);
  model.SaveParameters();
  CubismMotionManager manager;
  manager.StartMotionPriority(expression, false, 3);
  // With both fades at 0 s nothing else scales the expression, so the weight in the blends is
  // exactly 0.5.
  expression->SetWeight(0.5f);  // the blends at half weight
  manager.UpdateMotion(&model, 0.1f);
  EXPECT_EQ(model.GetParameterValue(PartId("A")), 5.0f);  // 4 + 2 x 0.5
  EXPECT_EQ(model.GetParameterValue(PartId("B")), 8.0f);  // 4 x (1 + (3 - 1) x 0.5)
  EXPECT_EQ(model.GetParameterValue(PartId("C")), 6.0f);  // 4 x 0.5 + 8 x 0.5
  EXPECT_EQ(model.GetParameterValue(PartId("D")), 4.5f);  // "Add" by default
  // Started with false, so the test frees the expression, after the queue has let go of it.
  manager.StopAllMotions();
  ACubismMotion::Delete(expression);
}

TEST(CubismReaders, RefuseWhatDoesNotCheckOut) {
  struct Case {
    const char* name;
    std::string text;
    // A plain function pointer, so the three lambdas below can be used as long as they capture
    // nothing.
    bool (*accepts)(const std::string&);
  };
  // A refused text reaches Delete as null, so Delete has to accept null here and in the two
  // helpers that follow.
  auto expression = [](const std::string& t) {
    ACubismMotion* m = CubismExpressionMotion::Create(PartBytes(t), PartSize(t));
    ACubismMotion::Delete(m);
    return m != nullptr;
  };
  auto pose = [](const std::string& t) {
    CubismPose* p = CubismPose::Create(PartBytes(t), PartSize(t));
    CubismPose::Delete(p);
    return p != nullptr;
  };
  auto physics = [](const std::string& t) {
    CubismPhysics* p = CubismPhysics::Create(PartBytes(t), PartSize(t));
    CubismPhysics::Delete(p);
    return p != nullptr;
  };
  // A valid setting with one input, one output and two vertices; index 1 is the last vertex. The
  // outer braces are left out so that each case can add its own Meta: counts of 1 setting and 2
  // vertices match, while a TotalOutputCount of 2 does not match the one output.
  const std::string physicsBody =
      R"("PhysicsSettings": [{"Input": [{"Source": {"Id": "ParamAngleX"}}], "Output": [{"Destination": {"Id": "ParamHair"},
      "VertexIndex": 1}], "Vertices": [{"Position": {"X": 0, "Y": 0}}, {"Position": {"X": 0, "Y": 3}}]}])";
  const Case cases[] = {
      {"expression", R"({"Parameters": [{"Id": "A", "Value": 1}]})", expression},
      {"expression no JSON", "[", expression},
      {"expression no object", "[1]", expression},
      {"expression without id", R"({"Parameters": [{"Value": 1}]})", expression},
      {"expression unknown blend", R"({"Parameters": [{"Id": "A", "Blend": "Screen"}]})", expression},
      {"pose", R"({"Groups": [[{"Id": "P1", "Link": ["P3"]}, {"Id": "P2"}]]})", pose},
      {"pose without groups", R"({"FadeInTime": 0.5})", pose},
      {"pose group no list", R"({"Groups": [{"Id": "P1"}]})", pose},
      {"pose part without id", R"({"Groups": [[{"Link": []}]]})", pose},
      {"physics", "{" + physicsBody + R"(, "Meta": {"PhysicsSettingCount": 1, "VertexCount": 2}})", physics},
      {"physics counts that differ", "{" + physicsBody + R"(, "Meta": {"TotalOutputCount": 2}})", physics},
      {"physics vertex out of range",
       R"({"PhysicsSettings": [{"Input": [], "Output": [{"Destination": {"Id": "A"}, "VertexIndex": 2}],
       "Vertices": [{"Position": {"X": 0, "Y": 0}}]}]})",
       physics},
      {"physics without lists", R"({"PhysicsSettings": [{}]})", physics},
      {"physics no JSON", "{", physics},
  };
  // Matched to the cases by position: entries 0, 5 and 9 are the valid expression, pose and
  // physics. The loop takes its length from cases, so a new case needs its flag at the same place
  // here.
  const bool accepted[] = {true, false, false, false, false, true, false, false, false, true, false, false, false, false};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(cases[i].accepts(cases[i].text), accepted[i]);
  }
}

TEST(CubismTargetPoint, TheFaceReachesTheTargetWithoutOvershoot) {
  CubismTargetPoint point;
  point.Set(2.0f, -1.0f);
  float last = 0.0f;
  for (int i = 0; i < 120; ++i) {
    // 120 steps of 1/60 s make 2 s. On the way X may not step back or pass 2.
    point.Update(1.0f / 60.0f);
    EXPECT_GE(point.GetX(), last);
    EXPECT_LE(point.GetX(), 2.0f);
    last = point.GetX();
  }
  // Compared exactly, so the point has to land on the target and not just come ever closer to it.
  EXPECT_EQ(point.GetX(), 2.0f);
  EXPECT_EQ(point.GetY(), -1.0f);
  // The first step only starts the move.
  CubismTargetPoint fresh;
  fresh.Set(1.0f, 0.0f);
  fresh.Update(1.0f / 60.0f);
  EXPECT_GT(fresh.GetX(), 0.0f);
  EXPECT_LT(fresh.GetX(), 0.05f);
}

// Each phase is timed from the step that enters it. Closing is at 0.5 after 0.05 s and so takes
// 0.1 s; opening is at 0.5 after 0.075 s and so takes 0.15 s. The step that enters a phase still
// gives the old value, 1 when closing begins and 0 when opening begins, so a phase needs one more
// step to show.
TEST(CubismEyeBlink, ClosesAndOpensAfterItsInterval) {
  CubismEyeBlink blink({PartId("ParamEyeLOpen")});
  blink.SetRandom([] { return 0.0f; });  // the next blink right at the start
  EXPECT_EQ(blink.Advance(0.01f), 1.0f);
  EXPECT_EQ(blink.GetState(), CubismEyeBlink::EyeState_Interval);
  EXPECT_EQ(blink.Advance(0.01f), 1.0f);  // closing begins
  EXPECT_NEAR(blink.Advance(0.05f), 0.5f, 1e-5f);
  EXPECT_EQ(blink.Advance(0.06f), 0.0f);  // closed
  EXPECT_EQ(blink.Advance(0.06f), 0.0f);  // opening begins
  EXPECT_NEAR(blink.Advance(0.075f), 0.5f, 1e-5f);
  // 0.075 + 0.1 = 0.175 s is past the 0.15 s of opening: the value stops at 1 and the wait for the
  // next blink begins.
  EXPECT_EQ(blink.Advance(0.1f), 1.0f);
  EXPECT_EQ(blink.GetState(), CubismEyeBlink::EyeState_Interval);
}

// Counts the blocks handed out on both paths and leaves releases uncounted, so freeing an object
// does not change the count. The comma operator raises the count first and returns the pointer
// from malloc, which matches the free in the release methods.
struct CountingAllocator : ICubismAllocator {
  void* Allocate(csmSizeType size) override { return ++count, std::malloc(size); }
  void Deallocate(void* p) override { std::free(p); }
  void* AllocateAligned(csmSizeType size, csmUint32) override { return ++count, std::malloc(size); }
  void DeallocateAligned(void* p) override { std::free(p); }
  int count = 0;
};

TEST(CubismFramework, ObjectsGoBackToWhereTheyCameFrom) {
  // Made before StartUp, when no allocator is set. It is deleted further down while one is in use
  // and must still go back to the heap, so an object's origin has to be known when it is freed,
  // not taken from the current allocator.
  CubismPose* before = CubismNew<CubismPose>();  // from the heap
  CountingAllocator allocator;
  CubismFramework::Option option;
  std::vector<std::string> lines;
  // A lambda without captures cannot reach a local variable but can use a static one, which leads
  // the log lines to the vector.
  static std::vector<std::string>* sink = &lines;
  option.LogFunction = [](const char* line) { sink->push_back(line); };
  option.LoggingLevel = CubismFramework::LogLevel_Warning;
  ASSERT_TRUE(CubismFramework::StartUp(&allocator, &option));
  CubismFramework::Initialize();
  CubismPose* during = CubismNew<CubismPose>();
  // One block, for the pose just made: neither the earlier pose nor Initialize took anything from
  // the allocator.
  EXPECT_EQ(allocator.count, 1);
  CubismDelete(before);
  // Info is below the Warning level and is dropped; the Error line passes and is formatted in the
  // manner of printf.
  CubismFramework::Log(CubismFramework::LogLevel_Info, "not written");
  CubismFramework::Log(CubismFramework::LogLevel_Error, "written %d", 1);
  EXPECT_EQ(lines, std::vector<std::string>{"written 1"});
  // Ends what Initialize began, and CleanUp then undoes StartUp, in reverse order. After both the
  // framework counts as not started.
  CubismFramework::Dispose();
  CubismFramework::CleanUp();
  // The allocator therefore has to outlive the objects it gave out, not just the time the
  // framework runs.
  CubismDelete(during);  // still to the lent allocator, which frees it
  EXPECT_FALSE(CubismFramework::IsStarted());
  // Without an allocator the framework refuses to start.
  EXPECT_FALSE(CubismFramework::StartUp(nullptr, nullptr));
}

}  // namespace
