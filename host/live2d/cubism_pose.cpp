/*
 * Loads groups of parts and drives their opacities so that one part of each group is visible.
 * Create flattens the file into three arrays: a group is a range of parts_, and a part is a range
 * of links_. UpdateParameters reads the part parameters to choose the visible part, moves the
 * opacities by the elapsed time and hands them on through CopyToLinks. It calls Reset by itself
 * when it meets a model other than the last one, so a new model starts from a settled state
 * instead of a fade.
 */
#include "host/live2d/cubism_pose.h"

#include <algorithm>
#include <cmath>

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_json.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

namespace {

// A part parameter above this counts as set.
constexpr csmFloat32 kShownThreshold = 0.001f;

}  // namespace

CubismPose* CubismPose::Create(const csmByte* buffer, csmSizeInt size) {
  Utils::CubismJson* json = Utils::CubismJson::Create(buffer, size);
  auto* pose = CubismNew<CubismPose>();
  const char* why = nullptr;
  if (!json || !json->GetRoot().IsMap()) why = "the pose file is no JSON object";
  CubismIdManager* ids = CubismFramework::GetIdManager();
  if (!why) {
    const Utils::Value root = json->GetRoot();
    const csmFloat32 fade = root["FadeInTime"].ToFloat(0.5f);
    // A fade time that is negative or not a number becomes zero, which UpdateParameters takes as
    // an instant switch and never divides by.
    pose->fadeInSeconds_ = std::isnan(fade) || fade < 0.0f ? 0.0f : fade;
    const Utils::Value groups = root["Groups"];
    if (!groups.IsArray()) why = "the pose has no groups";
    for (csmInt32 g = 0; !why && g < groups.GetSize(); ++g) {
      const Utils::Value group = groups[g];
      if (!group.IsArray()) {
        why = "a pose group is no list";
        break;
      }
      // The range starts at the current end of parts_, so groups of two and three parts become {0,
      // 2} and {2, 3}. Parts must be appended group by group for these ranges to hold.
      group_t out{static_cast<csmInt32>(pose->parts_.size()), 0};
      for (csmInt32 p = 0; p < group.GetSize(); ++p) {
        const Utils::Value part = group[p];
        if (!part["Id"].IsString()) {
          why = "a pose part has no id";
          break;
        }
        part_t entry{ids->GetId(part["Id"].GetString()), static_cast<csmInt32>(pose->links_.size()), 0};
        const Utils::Value link = part["Link"];
        for (csmInt32 l = 0; l < link.GetSize(); ++l) {
          // Entries that are no strings are skipped without being counted, so the part's range in
          // links_ stays unbroken.
          if (!link[l].IsString()) continue;
          pose->links_.push_back(ids->GetId(link[l].GetString()));
          ++entry.linkCount;
        }
        pose->parts_.push_back(entry);
        ++out.partCount;
      }
      pose->groups_.push_back(out);
    }
  }
  Utils::CubismJson::Delete(json);
  // By now the pose may hold some groups already; any error discards it whole, so callers never
  // get a partly read one.
  if (why) {
    CubismFramework::Log(CubismFramework::LogLevel_Error, "[CSM]CubismPose: %s", why);
    CubismDelete(pose);
    return nullptr;
  }
  return pose;
}

void CubismPose::Delete(CubismPose* pose) { CubismDelete(pose); }

// Call this after the part's own opacity has been written, as it copies the value the model holds
// at that moment.
void CubismPose::CopyToLinks(CubismModel* model, const part_t& part) {
  const csmFloat32 opacity = model->GetPartOpacity(part.id);
  for (csmInt32 l = 0; l < part.linkCount; ++l)
    model->SetPartOpacity(links_[static_cast<std::size_t>(part.firstLink + l)], opacity);
}

// Needs a model, as there is no null check here. The first part whose parameter is set wins, and
// the first of the group when none is.
void CubismPose::Reset(CubismModel* model) {
  lastModel_ = model;
  for (const group_t& g : groups_) {
    csmInt32 shown = 0;
    for (csmInt32 i = 0; i < g.partCount; ++i)
      if (model->GetParameterValue(parts_[static_cast<std::size_t>(g.firstPart + i)].id) > kShownThreshold) {
        shown = i;
        break;
      }
    for (csmInt32 i = 0; i < g.partCount; ++i) {
      const part_t& part = parts_[static_cast<std::size_t>(g.firstPart + i)];
      model->SetPartOpacity(part.id, i == shown ? 1.0f : 0.0f);
      // The parameters are written too, so the next UpdateParameters finds the same part set
      // unless something changes them in between.
      model->SetParameterValue(part.id, i == shown ? 1.0f : 0.0f);
      CopyToLinks(model, part);
    }
  }
}

void CubismPose::UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds) {
  if (!model) return;
  if (model != lastModel_) Reset(model);
  // A negative or NaN time counts as zero, so opacities never run backwards.
  const csmFloat32 dt = deltaTimeSeconds > 0.0f ? deltaTimeSeconds : 0.0f;
  for (const group_t& g : groups_) {
    // An empty group owns no part, so the index below would reach into the next group or past the
    // end.
    if (g.partCount == 0) continue;
    csmInt32 shown = 0;
    for (csmInt32 i = 0; i < g.partCount; ++i)
      if (model->GetParameterValue(parts_[static_cast<std::size_t>(g.firstPart + i)].id) > kShownThreshold) {
        shown = i;
        break;
      }
    const part_t& visible = parts_[static_cast<std::size_t>(g.firstPart + shown)];
    const csmFloat32 before = model->GetPartOpacity(visible.id);
    // With a fade of 0.5 seconds and a step of 0.1, the opacity grows by 0.2, from 0.4 to 0.6 for
    // example.
    const csmFloat32 opacity = fadeInSeconds_ > 0.0f ? std::min(1.0f, before + dt / fadeInSeconds_) : 1.0f;
    model->SetPartOpacity(visible.id, opacity);
    for (csmInt32 i = 0; i < g.partCount; ++i) {
      const part_t& part = parts_[static_cast<std::size_t>(g.firstPart + i)];
      // The others are capped at what the visible part leaves: at 0.6 they may have 0.4 at most.
      // Taking the minimum means a part that is already fainter is not raised again.
      if (i != shown) model->SetPartOpacity(part.id, std::min(model->GetPartOpacity(part.id), 1.0f - opacity));
      CopyToLinks(model, part);
    }
  }
}

}  // namespace Live2D::Cubism::Framework
