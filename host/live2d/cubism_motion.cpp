/*
 * Turns the bytes of a motion file into flat arrays of curves, segments and points, then samples
 * them at a play time and blends the results into a model. Create runs Parse once, and a motion
 * that fails any check is dropped whole. On each update the base class hands DoUpdateParameters a
 * weight with the fades worked in; it samples the curves through EvaluateCurve and lets
 * CurveWeight replace that weight for curves with fades of their own. Model indices are cached for
 * one model at a time and rebuilt when the model or the effect ids change.
 */
#include "host/live2d/cubism_motion.h"

#include <cmath>
#include <limits>

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_json.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

namespace {

using Utils::Value;

// Points a segment of the type adds after its start point.
csmInt32 segment_points(csmInt32 type) { return type == CubismMotion::Bezier ? 3 : 1; }

// A count of "Meta" that is given must match what the curves hold.
bool motion_count_matches(const Value& meta, const char* key, std::size_t actual) {
  // An absent count passes, so a header may leave it out. A negative one is refused before the
  // cast, which would otherwise wrap it to a huge unsigned number.
  const Value v = meta[key];
  if (v.IsNull()) return true;
  return v.IsNumber() && v.ToInt(-1) >= 0 && static_cast<std::size_t>(v.ToInt(-1)) == actual;
}

csmFloat32 bezier_lerp(csmFloat32 a, csmFloat32 b, csmFloat32 t) { return a + (b - a) * t; }

// Always returns false, so that Parse can log the reason and fail in a single return statement.
bool refuse_motion(const char* why) {
  CubismFramework::Log(CubismFramework::LogLevel_Error, "[CSM]CubismMotion: %s", why);
  return false;
}

}  // namespace

// Parse may fail halfway with some curves already stored, so the motion is deleted rather than
// returned in part. The caller owns a motion that is returned.
CubismMotion* CubismMotion::Create(const csmByte* buffer, csmSizeInt size,
                                   FinishedMotionCallback onFinishedMotionHandler) {
  auto* motion = CubismNew<CubismMotion>();
  if (!motion->Parse(buffer, size)) {
    CubismDelete(motion);
    return nullptr;
  }
  motion->SetFinishedMotionHandler(onFinishedMotionHandler);
  return motion;
}

bool CubismMotion::Parse(const csmByte* buffer, csmSizeInt size) {
  Utils::CubismJson* json = Utils::CubismJson::Create(buffer, size);
  if (!json) return refuse_motion("the motion file is no JSON document");
  // Frees the document on every way out of Parse, including the many early refusals below.
  struct json_guard_t {
    Utils::CubismJson* json;
    ~json_guard_t() { Utils::CubismJson::Delete(json); }
  } guard{json};
  const Value root = json->GetRoot();
  const Value meta = root["Meta"];
  const Value curves = root["Curves"];
  if (!curves.IsArray()) return refuse_motion("the motion has no curves array");

  const csmFloat32 duration = meta["Duration"].ToFloat(0.0f);
  // Written as a "greater than" test so that NaN, like a negative duration, becomes 0.
  duration_ = duration > 0.0f ? duration : 0.0f;
  loop_ = meta["Loop"].ToBoolean(false);
  restrictedBeziers_ = meta["AreBeziersRestricted"].ToBoolean(true);
  SetFadeInTime(meta["FadeInTime"].ToFloat(1.0f));
  SetFadeOutTime(meta["FadeOutTime"].ToFloat(1.0f));

  CubismIdManager* ids = CubismFramework::GetIdManager();
  const csmInt32 curveCount = curves.GetSize();
  for (csmInt32 c = 0; c < curveCount; ++c) {
    const Value curve = curves[c];
    curve_t out{};
    const csmString target = curve["Target"].GetString();
    if (target == "Model")
      out.target = TargetModel;
    else if (target == "Parameter")
      out.target = TargetParameter;
    else if (target == "PartOpacity")
      out.target = TargetPartOpacity;
    else
      return refuse_motion("a curve has an unknown target");
    if (!curve["Id"].IsString()) return refuse_motion("a curve has no id");
    out.id = ids->GetId(curve["Id"].GetString());
    const csmFloat32 fadeIn = curve["FadeInTime"].ToFloat(-1.0f);
    const csmFloat32 fadeOut = curve["FadeOutTime"].ToFloat(-1.0f);
    // NaN would fail the "below 0" tests in CurveWeight and count as a real fade time, so it is
    // turned into -1, which selects the motion's own fade.
    out.fadeInSeconds = std::isnan(fadeIn) ? -1.0f : fadeIn;
    out.fadeOutSeconds = std::isnan(fadeOut) ? -1.0f : fadeOut;

    const Value numbers = curve["Segments"];
    const csmInt32 n = numbers.GetSize();
    if (!numbers.IsArray() || n < 2) return refuse_motion("a curve has no start point");
    // All numbers are checked up front, so the reads below need no check of their own for the kind
    // of value.
    for (csmInt32 i = 0; i < n; ++i)
      if (!numbers[i].IsNumber()) return refuse_motion("a curve holds a value that is no number");
    out.firstSegment = static_cast<csmInt32>(segments_.size());
    out.firstPoint = static_cast<csmInt32>(points_.size());
    // The first pair is the start point and has no segment type before it. Each segment after it
    // gives a type and then its points. For example 0,0, 0,1,10, 1,1.3,10,1.6,0,2,0 holds 12
    // numbers: a start point, a linear segment at index 2 and a bezier at index 5, giving 5 points
    // and 2 segments.
    points_.push_back({numbers[0].ToFloat(), numbers[1].ToFloat()});
    csmInt32 at = 2;
    while (at < n) {
      const csmFloat32 typeValue = numbers[at].ToFloat(-1.0f);
      // The range test is negated so that NaN is refused too, and it comes before the cast because
      // casting a float outside the integer's range is undefined. The second test refuses
      // fractions: 1.5 casts to 1, which is not equal to 1.5.
      if (!(typeValue >= 0.0f && typeValue <= 3.0f) ||
          typeValue != static_cast<csmFloat32>(static_cast<csmInt32>(typeValue)))
        return refuse_motion("a curve has an unknown segment type");
      const auto type = static_cast<csmInt32>(typeValue);
      const csmInt32 count = segment_points(type);
      // Each point takes two numbers after the type. In a curve of 12 numbers a bezier at index 5
      // has 12 - 5 - 1 = 6 left, just the 6 it needs.
      if (n - at - 1 < 2 * count) return refuse_motion("a segment runs past the end of its curve");
      // A segment starts at the point stored last, which is the curve's start point or the end of
      // the segment before. Neighbours share that point, so it must already be in the array when
      // the segment is added.
      segments_.push_back({static_cast<SegmentType>(type), static_cast<csmInt32>(points_.size()) - 1});
      for (csmInt32 p = 0; p < count; ++p)
        points_.push_back({numbers[at + 1 + 2 * p].ToFloat(), numbers[at + 2 + 2 * p].ToFloat()});
      at += 1 + 2 * count;
    }
    // Stays 0 for a curve with only a start point; EvaluateCurve treats that as a constant.
    out.segmentCount = static_cast<csmInt32>(segments_.size()) - out.firstSegment;
    curves_.push_back(out);
  }
  // The totals cover all curves, so they can only be compared once the loop is done. Start points
  // count as points, shared points count once.
  if (!motion_count_matches(meta, "CurveCount", curves_.size()) ||
      !motion_count_matches(meta, "TotalSegmentCount", segments_.size()) ||
      !motion_count_matches(meta, "TotalPointCount", points_.size()))
    return refuse_motion("the counts of the motion's header do not match its curves");

  const Value userData = root["UserData"];
  for (csmInt32 i = 0; i < userData.GetSize(); ++i) {
    const Value e = userData[i];
    // An event without a numeric time is skipped; it does not make the motion fail.
    if (!e["Time"].IsNumber()) continue;
    events_.push_back({e["Time"].ToFloat(), e["Value"].GetString()});
  }
  return true;
}

// The missing duration is tested before the loop flag, so a looping motion without play time
// reports 0 and ends at once instead of running endlessly.
csmFloat32 CubismMotion::GetDuration() {
  if (duration_ <= 0.0f) return 0.0f;
  return loop_ ? -1.0f : duration_;
}

void CubismMotion::SetEffectIds(const csmVector<CubismIdHandle>& eyeBlinkParameterIds,
                                const csmVector<CubismIdHandle>& lipSyncParameterIds) {
  eyeBlinkIds_ = eyeBlinkParameterIds;
  lipSyncIds_ = lipSyncParameterIds;
  // Forces the next update to rebuild the index tables, which were made from the old ids.
  indexedModel_ = nullptr;
}

// The interval is open at its start and closed at its end, so back-to-back checks report an event
// once: one at 1.0 falls in (0.9, 1.0] and not in (1.0, 1.1]. The returned pointers refer to this
// motion's own events, and the next call overwrites the list.
const csmVector<const csmString*>& CubismMotion::GetFiredEvent(csmFloat32 beforeCheckTimeSeconds,
                                                               csmFloat32 motionTimeSeconds) {
  firedEvents_.clear();
  for (const event_t& e : events_)
    if (e.time > beforeCheckTimeSeconds && e.time <= motionTimeSeconds) firedEvents_.push_back(&e.value);
  return firedEvents_;
}

// Walks the curve's segments in order and uses the first one that ends after the given time. An
// index out of range gives 0.
csmFloat32 CubismMotion::EvaluateCurve(csmInt32 index, csmFloat32 time) const {
  if (index < 0 || index >= GetCurveCount()) return 0.0f;
  const curve_t& curve = curves_[static_cast<std::size_t>(index)];
  if (curve.segmentCount == 0) return points_[static_cast<std::size_t>(curve.firstPoint)].value;
  const segment_t* seg = segments_.data() + curve.firstSegment;
  for (csmInt32 s = 0; s < curve.segmentCount; ++s, ++seg) {
    const point_t* p = points_.data() + seg->firstPoint;
    const point_t& end = p[segment_points(seg->type)];
    // A time equal to the end belongs to the next segment, so a stepped segment jumps exactly at
    // its end point. Past this line and the next, the time lies strictly between start and end,
    // which keeps the divisions below from dividing by zero.
    if (time >= end.time) continue;
    if (time <= p[0].time) return p[0].value;
    switch (seg->type) {
      case Linear:
        return bezier_lerp(p[0].value, p[1].value, (time - p[0].time) / (p[1].time - p[0].time));
      case Stepped:
        return p[0].value;
      case InverseStepped:
        return p[1].value;
      case Bezier: {
        // The curve's parameter: proportional to time when the handles are
        // kept inside the segment, else found where the curve's time is due.
        csmFloat32 r = (time - p[0].time) / (p[3].time - p[0].time);
        if (!restrictedBeziers_) {
          csmFloat32 lo = 0.0f, hi = 1.0f;
          // Halves the range 0 to 1 until the curve's time at the middle meets the wanted time.
          // This relies on time rising along the segment. After 24 halvings the range is about
          // 0.00000006 wide, close to what a float can tell apart.
          for (int i = 0; i < 24; ++i) {
            const csmFloat32 mid = (lo + hi) * 0.5f;
            const csmFloat32 a = bezier_lerp(p[0].time, p[1].time, mid), b = bezier_lerp(p[1].time, p[2].time, mid),
                             c = bezier_lerp(p[2].time, p[3].time, mid);
            const csmFloat32 x = bezier_lerp(bezier_lerp(a, b, mid), bezier_lerp(b, c, mid), mid);
            (x < time ? lo : hi) = mid;
          }
          r = (lo + hi) * 0.5f;
        }
        // Repeated mixing of neighbours (de Casteljau): four values become three, then two, then
        // the point on the curve.
        const csmFloat32 a = bezier_lerp(p[0].value, p[1].value, r), b = bezier_lerp(p[1].value, p[2].value, r),
                         c = bezier_lerp(p[2].value, p[3].value, r);
        return bezier_lerp(bezier_lerp(a, b, r), bezier_lerp(b, c, r), r);
      }
    }
  }
  // The time is at or past the last segment's end, so the curve holds its final value.
  const segment_t& last = segments_[static_cast<std::size_t>(curve.firstSegment + curve.segmentCount - 1)];
  return points_[static_cast<std::size_t>(last.firstPoint + segment_points(last.type))].value;
}

csmFloat32 CubismMotion::CurveWeight(const curve_t& curve, csmFloat32 userTimeSeconds, csmFloat32 weight,
                                     const CubismMotionQueueEntry* entry) const {
  // Without fades of its own the curve takes the weight passed in, which has the motion's fades in
  // it already.
  if (curve.fadeInSeconds < 0.0f && curve.fadeOutSeconds < 0.0f) return weight;
  const csmFloat32 fadeInSeconds = curve.fadeInSeconds < 0.0f ? fadeInSeconds_ : curve.fadeInSeconds;
  const csmFloat32 fadeOutSeconds = curve.fadeOutSeconds < 0.0f ? fadeOutSeconds_ : curve.fadeOutSeconds;
  const csmFloat32 fadeIn = FadeWeight(userTimeSeconds - entry->GetFadeInStartTime(), fadeInSeconds);
  const csmFloat32 end = entry->GetEndTime();
  const csmFloat32 fadeOut =
      end < 0.0f ? 1.0f : (end <= userTimeSeconds ? 0.0f : FadeWeight(end - userTimeSeconds, fadeOutSeconds));
  // Starts again from the plain motion weight, since multiplying the passed weight would fade
  // twice. With a curve fade-in of 0 and a motion fade-in of 1 second, the curve has full weight
  // at the first update while the rest of the motion is still at 0.
  return weight_ * fadeIn * fadeOut;
}

void CubismMotion::DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                                      CubismMotionQueueEntry* entry) {
  if (indexedModel_ != model) {
    indexedModel_ = model;
    // Curves that target the model itself keep -1; their index is never used.
    curveIndices_.assign(curves_.size(), -1);
    for (std::size_t c = 0; c < curves_.size(); ++c) {
      if (curves_[c].target == TargetParameter) curveIndices_[c] = model->GetParameterIndex(curves_[c].id);
      if (curves_[c].target == TargetPartOpacity) curveIndices_[c] = model->GetPartIndex(curves_[c].id);
    }
    // An effect parameter with a curve of its own is driven there; the
    // others take the effect's value directly (-1 below).
    auto index_effect = [&](const csmVector<CubismIdHandle>& ids, csmVector<csmInt32>& out) {
      out.clear();
      for (CubismIdHandle id : ids) {
        bool ownCurve = false;
        for (const curve_t& c : curves_) ownCurve = ownCurve || (c.target == TargetParameter && c.id == id);
        out.push_back(ownCurve ? -1 : model->GetParameterIndex(id));
      }
    };
    index_effect(eyeBlinkIds_, eyeBlinkIndices_);
    index_effect(lipSyncIds_, lipSyncIndices_);
  }

  // Play time stays at 0 while the start still lies ahead, as with a negative offset. A loop wraps
  // it: 9 seconds into a 4-second motion gives 1. The duration test avoids a remainder by zero.
  csmFloat32 time = userTimeSeconds - entry->GetStartTime();
  if (time < 0.0f) time = 0.0f;
  if (loop_ && duration_ > 0.0f) time = std::fmod(time, duration_);

  static const CubismIdHandle kEyeBlink = CubismFramework::GetIdManager()->GetId("EyeBlink");
  static const CubismIdHandle kLipSync = CubismFramework::GetIdManager()->GetId("LipSync");
  bool hasEyeBlink = false, hasLipSync = false;
  csmFloat32 eyeBlink = 1.0f, lipSync = 0.0f;
  // The effect values are gathered in a pass of their own, because a model curve may come after
  // the parameter curves that need its value.
  for (csmInt32 c = 0; c < GetCurveCount(); ++c) {
    const curve_t& curve = curves_[static_cast<std::size_t>(c)];
    if (curve.target != TargetModel) continue;
    if (curve.id == kEyeBlink) hasEyeBlink = true, eyeBlink = EvaluateCurve(c, time);
    if (curve.id == kLipSync) hasLipSync = true, lipSync = EvaluateCurve(c, time);
  }

  for (csmInt32 c = 0; c < GetCurveCount(); ++c) {
    const curve_t& curve = curves_[static_cast<std::size_t>(c)];
    const csmInt32 index = curveIndices_[static_cast<std::size_t>(c)];
    if (curve.target == TargetPartOpacity) {
      // Part opacities are set outright; neither the fades nor the weight apply to them.
      model->SetPartOpacity(index, EvaluateCurve(c, time));
      continue;
    }
    if (curve.target != TargetParameter) continue;
    csmFloat32 v = EvaluateCurve(c, time);
    // Eye blink scales the curve's value and lip sync is added to it, so a curve at 0.8 with a
    // blink of 0.5 gives 0.4.
    if (hasEyeBlink)
      for (CubismIdHandle id : eyeBlinkIds_)
        if (id == curve.id) v *= eyeBlink;
    if (hasLipSync)
      for (CubismIdHandle id : lipSyncIds_)
        if (id == curve.id) v += lipSync;
    // Blends from the model's present value, which may hold the result of earlier entries: from 10
    // towards 30 at weight 0.25 gives 15.
    const csmFloat32 source = model->GetParameterValue(index);
    model->SetParameterValue(index, source + (v - source) * CurveWeight(curve, userTimeSeconds, weight, entry));
  }
  // Sets effect parameters without a curve of their own. Those with one are skipped through their
  // -1, as driving them here would blend the effect in a second time.
  auto drive = [&](const csmVector<csmInt32>& indices, csmFloat32 value) {
    for (csmInt32 index : indices) {
      if (index < 0) continue;
      const csmFloat32 source = model->GetParameterValue(index);
      model->SetParameterValue(index, source + (value - source) * weight);
    }
  };
  if (hasEyeBlink) drive(eyeBlinkIndices_, eyeBlink);
  if (hasLipSync) drive(lipSyncIndices_, lipSync);
}

}  // namespace Live2D::Cubism::Framework
