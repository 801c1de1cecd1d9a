// Motions from ".motion3.json": each segment type against values worked by
// hand, fades, loops, the effect curves, events, and files that are refused.
#include "host/live2d/cubism_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_model.h"

namespace {

using namespace Live2D::Cubism::Framework;

// Gives null when the file is refused. Otherwise the motion has to be freed, either by the test
// through ACubismMotion::Delete or by the queue when it is started with true.
CubismMotion* MotionFrom(const std::string& text) {
  return CubismMotion::Create(reinterpret_cast<const csmByte*>(text.data()), static_cast<csmSizeInt>(text.size()));
}

CubismIdHandle MotionId(const char* name) { return CubismFramework::GetIdManager()->GetId(name); }

// One curve of ParamA over the segments, a 4 s motion without fades.
std::string OneParamCurve(const std::string& segments, const std::string& meta = "") {
  // Both arguments go in as raw JSON text: meta has to begin with a comma because it follows the
  // last key, and empty segments leave a curve without even a start point.
  return R"({"Meta": {"Duration": 4, "FadeInTime": 0, "FadeOutTime": 0)" + meta +
         R"(}, "Curves": [{"Target": "Parameter", "Id": "ParamA", "Segments": [)" + segments + "]}]}";
}

// A segment list opens with its start point as time, value. Each segment then begins with its
// type: 0 linear, 1 bezier, 2 stepped, 3 inverse stepped. A bezier carries two handles before its
// end point, the others just the end point. So "0,0, 0,1,10, 0,3,0" climbs to 10 at 1 s and falls
// to 0 at 3 s, and at 2 s it is halfway down, at 5.
TEST(CubismMotion, EachSegmentTypeGivesTheValuesWorkedByHand) {
  struct Case {
    const char* name;
    std::string segments;
    float time, value;
  } cases[] = {
      {"linear, halfway", "0,0, 0,2,10", 1.0f, 5.0f},
      {"linear, before the start", "1,3, 0,2,10", 0.5f, 3.0f},
      {"linear, past the end", "0,0, 0,2,10", 3.0f, 10.0f},
      {"linear, second segment", "0,0, 0,1,10, 0,3,0", 2.0f, 5.0f},
      // (1-r)^3 p0 + 3(1-r)^2 r p1 + 3(1-r) r^2 p2 + r^3 p3 at r = 0.5:
      // 0/8 + 3x10/8 + 3x10/8 + 0/8.
      {"bezier, halfway", "0,0, 1,1,10,2,10,3,0", 1.5f, 7.5f},
      // r = 0.25: 27/64 x 0 + 27/64 x 8 + 9/64 x 8 + 1/64 x 8 = 4.625.
      {"bezier, a quarter", "0,0, 1,1,8,2,8,4,8", 1.0f, 4.625f},
      {"stepped holds the start", "0,2, 2,2,9", 1.9f, 2.0f},
      {"stepped at its end", "0,2, 2,2,9", 2.0f, 9.0f},
      {"inverse stepped takes the end", "0,2, 3,2,9", 0.1f, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CubismMotion* motion = MotionFrom(OneParamCurve(c.segments));
    ASSERT_NE(motion, nullptr);
    // Reads curve 0 directly, with no queue, model or fade in between. A bezier here takes r as
    // the plain share of the segment's time, whatever the times of its handles: the quarter case
    // runs from 0 to 4 s, so 1 s gives r = 0.25 although the handles sit at 1 and 2 s.
    EXPECT_FLOAT_EQ(motion->EvaluateCurve(0, c.time), c.value);
    ACubismMotion::Delete(motion);
  }
}

// With the restriction off, r has to be solved from the time. The points lie at 0, 0, 2 and 2 s,
// so x(r) = 6(1-r) r^2 + 2r^3 = 6r^2 - 4r^3, which is 1 s at r = 0.5.
TEST(CubismMotion, UnrestrictedBeziersFindTheirParameterByTime) {
  // Handles at the ends in time make the curve's time run faster in the
  // middle; at the middle time the parameter is still 0.5 by symmetry.
  CubismMotion* motion =
      MotionFrom(OneParamCurve("0,0, 1,0,10,2,10,2,0", R"(, "AreBeziersRestricted": false)"));
  ASSERT_NE(motion, nullptr);
  EXPECT_NEAR(motion->EvaluateCurve(0, 1.0f), 7.5f, 1e-3f);
  // At a quarter of the time x(r) = 0.5: 6r^2 - 4r^3 = 0.5 gives r = 0.3263.
  const float r = 0.32635f;
  // The end points have the value 0, so the two handle terms are what is left: 30 r (1-r), about
  // 6.595. The plain share of the time, r = 0.25, would give 5.625, far outside the tolerance, so
  // this check tells the two ways apart where the middle one cannot.
  const float expected = 30.0f * (1 - r) * (1 - r) * r + 30.0f * (1 - r) * r * r;
  EXPECT_NEAR(motion->EvaluateCurve(0, 0.5f), expected, 2e-3f);
  ACubismMotion::Delete(motion);
}

// Gives each test a fresh model and queue. A motion started with true is left to the queue to
// free; one started with false stays with the test, which stops the queue before it deletes the
// motion.
class MotionQueue : public ::testing::Test {
 protected:
  // Plays the motion from time 0 and answers ParamA after each step.
  float Step(float dt) {
    // The order matters: load goes back to the values saved last, the update blends the motions
    // over them, and save makes the result the base of the next step. A motion at part weight
    // therefore blends from where the previous step ended, not from the default.
    model_.LoadParameters();
    manager_.UpdateMotion(&model_, dt);
    model_.SaveParameters();
    return model_.GetParameterValue(MotionId("ParamA"));
  }
  CubismModel model_;
  CubismMotionManager manager_;
};

TEST_F(MotionQueue, FadesEaseTheMotionInAndOut) {
  CubismMotion* motion = MotionFrom(R"({"Meta": {"Duration": 2, "FadeInTime": 0.5, "FadeOutTime": 0.5},
    "Curves": [{"Target": "Parameter", "Id": "ParamA", "Segments": [0,10, 0,2,10]}]})");
  ASSERT_NE(motion, nullptr);
  // The steps below add up to 0, 0.25, 0.5, 1.75 and 2 s. The opening step of 0 lets the motion
  // begin at time 0, so that the fades can be checked at exact points.
  manager_.StartMotionPriority(motion, true, 2);
  EXPECT_EQ(Step(0.0f), 0.0f);                 // starts here: fade-in weight 0
  EXPECT_FLOAT_EQ(Step(0.25f), 5.0f);          // half way in: eased weight 0.5 of 10
  EXPECT_FLOAT_EQ(Step(0.25f), 10.0f);         // all in
  EXPECT_FLOAT_EQ(Step(1.25f), 10.0f);         // 0.25 s before the end: 10 x 0.5 over 10
  EXPECT_FALSE(manager_.IsFinished());
  // Reaches the full 2 s. The motion leaves the queue and the current priority falls back to 0, so
  // it no longer stands in the way of a new reservation.
  Step(0.25f);
  EXPECT_TRUE(manager_.IsFinished());
  EXPECT_EQ(manager_.GetCurrentPriority(), 0);
}

TEST_F(MotionQueue, ALoopWrapsAndNeverEnds) {
  CubismMotion* motion = MotionFrom(R"({"Meta": {"Duration": 2, "Loop": true, "FadeInTime": 0, "FadeOutTime": 0},
    "Curves": [{"Target": "Parameter", "Id": "ParamA", "Segments": [0,0, 0,2,20]}]})");
  ASSERT_NE(motion, nullptr);
  // A negative duration stands for a motion without an end.
  EXPECT_LT(motion->GetDuration(), 0.0f);
  manager_.StartMotionPriority(motion, true, 1);
  EXPECT_EQ(Step(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(Step(1.0f), 10.0f);
  EXPECT_FLOAT_EQ(Step(1.5f), 5.0f);  // 2.5 s: half a second into the second round
  Step(10.0f);
  EXPECT_FALSE(manager_.IsFinished());
}

TEST_F(MotionQueue, ANewMotionCrossFadesTheQueuedOne) {
  // The value is both the start and the end of the curve, which makes it flat for 5 s: any change
  // in ParamA comes from the fades alone.
  auto make = [](int value) {
    return MotionFrom(R"({"Meta": {"Duration": 5, "FadeInTime": 0.5, "FadeOutTime": 0.5}, "Curves": [
      {"Target": "Parameter", "Id": "ParamA", "Segments": [0,)" + std::to_string(value) + ",0,5," +
                std::to_string(value) + "]}]}");
  };
  CubismMotion* first = make(10);
  CubismMotion* second = make(30);
  // Overrides the 0.5 s from the file, so the first motion has its full 10 at the first step.
  first->SetFadeInTime(0.0f);
  manager_.StartMotionPriority(first, true, 1);
  EXPECT_EQ(Step(0.5f), 10.0f);
  // Does not cut the first motion off but sends it into its fade-out of 0.5 s, while the second
  // fades in over the same time. After 0.25 s that gives 10 + (30 - 10) x 0.5 = 20.
  manager_.StartMotionPriority(second, true, 2);
  EXPECT_EQ(Step(0.0f), 10.0f);
  // Both half way: the first keeps 10 over its base, the second takes half
  // the way to 30.
  EXPECT_FLOAT_EQ(Step(0.25f), 20.0f);
  EXPECT_FLOAT_EQ(Step(0.25f), 30.0f);
}

// A reservation has to be strictly above both priorities; an equal one is refused.
TEST_F(MotionQueue, ReservationsMustBeAboveTheCurrentAndReservedPriorities) {
  EXPECT_TRUE(manager_.ReserveMotion(2));
  EXPECT_FALSE(manager_.ReserveMotion(2));
  EXPECT_FALSE(manager_.ReserveMotion(1));
  EXPECT_TRUE(manager_.ReserveMotion(3));
  CubismMotion* motion = MotionFrom(OneParamCurve("0,1, 0,4,1"));
  // Starting at the reserved priority uses the reservation up and makes 3 the current priority.
  // The last request for 3 is then refused because of the running motion, no longer because of a
  // reservation.
  manager_.StartMotionPriority(motion, true, 3);
  EXPECT_EQ(manager_.GetReservePriority(), 0);
  EXPECT_EQ(manager_.GetCurrentPriority(), 3);
  EXPECT_FALSE(manager_.ReserveMotion(3));
}

// Zero and negative lengths read as 0 even with Loop set, where a longer motion would report a
// negative duration: there is no length to wrap the time by. The value 7 must not reach the model.
// Both rounds share the queue and the model, so the second also needs the first to have left them
// untouched.
TEST_F(MotionQueue, AMotionWithoutDurationEndsAtOnceUntouched) {
  for (const char* duration : {"0", "-1"}) {
    SCOPED_TRACE(duration);
    CubismMotion* motion = MotionFrom(std::string(R"({"Meta": {"Duration": )") + duration +
                                R"(, "Loop": true}, "Curves": [{"Target": "Parameter", "Id": "ParamA", "Segments": [0,7]}]})");
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetDuration(), 0.0f);
    manager_.StartMotionPriority(motion, true, 1);
    EXPECT_EQ(Step(0.1f), 0.0f);
    EXPECT_TRUE(manager_.IsFinished());
  }
}

TEST_F(MotionQueue, EffectCurvesDriveTheEyeBlinkAndLipSyncParameters) {
  CubismMotion* motion = MotionFrom(R"({"Meta": {"Duration": 4, "FadeInTime": 0, "FadeOutTime": 0}, "Curves": [
    {"Target": "Model", "Id": "EyeBlink", "Segments": [0,0.5, 0,4,0.5]},
    {"Target": "Model", "Id": "LipSync", "Segments": [0,0.25, 0,4,0.25]},
    {"Target": "Parameter", "Id": "ParamEyeL", "Segments": [0,0.8, 0,4,0.8]},
    {"Target": "PartOpacity", "Id": "PartHat", "Segments": [0,0.5, 0,4,0.5]}],
    "UserData": [{"Time": 1.0, "Value": "blink"}]})");
  ASSERT_NE(motion, nullptr);
  // The first list takes the EyeBlink curve, the second the LipSync curve. ParamEyeL also has a
  // curve of its own, so the two multiply to 0.8 x 0.5 = 0.4, while ParamEyeR has none and takes
  // the 0.5 as it is.
  motion->SetEffectIds({MotionId("ParamEyeL"), MotionId("ParamEyeR")}, {MotionId("ParamMouth")});
  manager_.StartMotionPriority(motion, false, 1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(model_.GetParameterValue(MotionId("ParamEyeL")), 0.4f);  // its curve times the blink
  EXPECT_FLOAT_EQ(model_.GetParameterValue(MotionId("ParamEyeR")), 0.5f);  // the blink alone
  EXPECT_FLOAT_EQ(model_.GetParameterValue(MotionId("ParamMouth")), 0.25f);
  EXPECT_FLOAT_EQ(model_.GetPartOpacity(MotionId("PartHat")), 0.5f);
  // The window leaves out its start and includes its end, so an event at 1.0 s falls into 0.5 to
  // 1.0 and not into 1.0 to 2.0. Windows that follow each other thus report it once.
  EXPECT_EQ(motion->GetFiredEvent(0.5f, 1.0f).size(), 1u);
  EXPECT_TRUE(motion->GetFiredEvent(1.0f, 2.0f).empty());
  // The queue still holds the motion, which was started with false, so it has to let go before the
  // test frees it.
  manager_.StopAllMotions();
  ACubismMotion::Delete(motion);
}

TEST(CubismMotion, FilesThatDoNotAddUpAreRefused) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"no JSON", "{\"Meta\":"},
      {"no curves", R"({"Meta": {"Duration": 1}})"},
      {"a truncated bezier", OneParamCurve("0,0, 1,1,1,2,2")},
      {"a truncated linear segment", OneParamCurve("0,0, 0,1")},
      {"an unknown segment type", OneParamCurve("0,0, 4,1,1")},
      {"a fractional segment type", OneParamCurve("0,0, 0.5,1,1")},
      {"a segment type beyond any integer", OneParamCurve("0,0, 1e15,1,1")},
      {"no start point", OneParamCurve("")},
      {"text among the numbers", OneParamCurve("0,0, 0,\"1\",1")},
      {"a curve count too high", OneParamCurve("0,0, 0,1,1", R"(, "CurveCount": 2)")},
      {"a segment count too low", OneParamCurve("0,0, 0,1,1, 0,2,2", R"(, "TotalSegmentCount": 1)")},
      {"a point count that does not match", OneParamCurve("0,0, 1,1,1,2,2,3,3", R"(, "TotalPointCount": 2)")},
      {"an unknown target", R"({"Curves": [{"Target": "Drawable", "Id": "A", "Segments": [0,0]}]})"},
      {"a curve without id", R"({"Curves": [{"Target": "Parameter", "Segments": [0,0]}]})"},
  };
  // Each text must be refused as a whole; no partly read motion comes back. A type such as 1e15
  // has to be checked before it is made an integer, since converting a number out of range is
  // undefined in C++.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MotionFrom(c.text), nullptr);
  }
  // The counts that match are taken.
  CubismMotion* ok = MotionFrom(OneParamCurve("0,0, 1,1,1,2,2,3,3, 0,4,4",
                                   R"(, "CurveCount": 1, "TotalSegmentCount": 2, "TotalPointCount": 5)"));
  // The start point counts as a point, a bezier adds three and a linear segment one: 1 + 3 + 1 =
  // 5.
  ASSERT_NE(ok, nullptr);
  ACubismMotion::Delete(ok);
}

TEST(CubismMotion, FadeTimesThatAreNegativeReadAsZero) {
  CubismMotion* motion = MotionFrom(OneParamCurve("0,0", R"(, "FadeInTime": -2)"));
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->GetFadeInTime(), 0.0f);
  // A NaN compares false with everything, so a test for "below zero" would let it through; the
  // setter has to catch it as well.
  motion->SetFadeOutTime(std::nanf(""));
  EXPECT_EQ(motion->GetFadeOutTime(), 0.0f);
  // Without the keys the fades take a second.
  CubismMotion* plain = MotionFrom(R"({"Curves": []})");
  // An empty curve list makes a valid motion, while a missing one is refused in the test above.
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetFadeInTime(), 1.0f);
  ACubismMotion::Delete(motion);
  ACubismMotion::Delete(plain);
}

}  // namespace
