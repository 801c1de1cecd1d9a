/*
 * Loads a Live2D model from its settings file and runs its motions, expressions, lip-sync data and
 * placement. LoadFromSettings checks the settings, hands them to SetupFromSettings, makes the
 * renderer, binds the textures and joins the manager's list. The model then stays marked as
 * updating, so the manager does not advance it until PlayMotionGroup or PlayIdleFrom is called.
 * Those two fill the motion map that StartMotion plays from, and StartMotion sets blink, lip sync
 * and breath for the new motion. CopyInto repeats this path on another model, then carries
 * placement and expressions over.
 */
#include "scenario/live2d/LAppModel.h"

#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "base/crt_random.h"
#include "base/inside_name.h"
#include "base/log_print.h"
#include "host/live2d/cubism_expression_motion.h"
#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_matrix.h"
#include "host/live2d/cubism_model.h"
#include "host/live2d/cubism_motion.h"
#include "host/live2d/cubism_renderer_d3d9.h"
#include "host/live2d/cubism_target_point.h"
#include "host/text/text.h"
#include "platform/files/local_memory.h"
#include "scenario/live2d/BreathEx.h"
#include "scenario/live2d/EyeBlinkEx.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/LAppTextureManager.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/live2d/Live2DView.h"
#include "scenario/live2d/ModelSettingJsonEx.h"

using namespace Live2D::Cubism::Framework;

namespace {

// The key of a motion in the preloaded map.
std::string motion_key(const std::string& group, int index) { return group + "_" + std::to_string(index); }

// The framework has an ID manager only while it is initialized, and the model's constructor calls
// this, so no model may be built before that.
CubismIdHandle id_of(const char* name) { return CubismFramework::GetIdManager()->GetId(name); }

// The split point after the last separator of a code-page path, so a
// double-byte character whose second byte is '\' is not cut.
std::size_t folder_length(const std::string& path) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < path.size();) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (host::text::is_lead_byte(c) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    ++i;
    // The index already stands past the separator, so the length includes it: "hero\hero.json"
    // gives 5 and the folder "hero\". A path with no separator gives 0 and an empty folder.
    if (c == '\\' || c == '/') length = i;
  }
  return length;
}

// The breath the model set-up gives every model: (parameter, offset, peak,
// cycle, weight).
struct breath_row_t {
  const char* id;
  float offset, peak, cycle, weight;
};
// By the framework's breath formula a value swings around its offset by its peak once per cycle,
// in seconds: ParamBreath runs from 0 to 1, ParamAngleX from -15 to 15, before weighting. The
// unequal cycles keep the movements from falling into step.
constexpr breath_row_t kBreathRows[] = {{"ParamAngleX", 0.0f, 15.0f, 6.5345f, 0.5f},
                                        {"ParamAngleY", 0.0f, 8.0f, 3.5345f, 0.5f},
                                        {"ParamAngleZ", 0.0f, 10.0f, 5.5345f, 0.5f},
                                        {"ParamBodyAngleX", 0.0f, 4.0f, 15.5345f, 0.5f},
                                        {"ParamBreath", 0.5f, 0.5f, 3.2345f, 0.5f}};

// The first file a model's settings name that would be read outside the
// model's folder (a ".." part, a root or a drive), or null when none does:
// the model, its textures, physics, pose, user data, expressions and motions.
const char* FileLeavingFolder(ModelSettingJsonEx& settings) {
  // All names are gathered and checked before any of these files is opened, so a refused model has
  // loaded nothing but its settings. Null and empty names stand for no file and pass.
  std::vector<const char*> names{settings.GetModelFileName(), settings.GetPhysicsFileName(),
                                 settings.GetPoseFileName(), settings.GetUserDataFile()};
  for (csmInt32 i = 0; i < settings.GetTextureCount(); ++i) names.push_back(settings.GetTextureFileName(i));
  for (csmInt32 i = 0; i < settings.GetExpressionCount(); ++i) names.push_back(settings.GetExpressionFileName(i));
  for (csmInt32 g = 0; g < settings.GetMotionGroupCount(); ++g) {
    const csmChar* group = settings.GetMotionGroupName(g);
    for (csmInt32 i = 0; i < settings.GetMotionCount(group); ++i) names.push_back(settings.GetMotionFileName(group, i));
  }
  for (const char* name : names)
    if (name && *name && !ostrel::stays_inside_folder(name)) return name;
  return nullptr;
}

}  // namespace

LAppModel::LAppModel()
    : idParamAngleX_(id_of("ParamAngleX")),
      idParamAngleY_(id_of("ParamAngleY")),
      idParamAngleZ_(id_of("ParamAngleZ")),
      idParamBodyAngleX_(id_of("ParamBodyAngleX")),
      idParamBreath_(id_of("ParamBreath")),
      idParamEyeBallX_(id_of("ParamEyeBallX")),
      idParamEyeBallY_(id_of("ParamEyeBallY")) {}

LAppModel::~LAppModel() {
  // The queues may still play preloaded motions: they go before the motions.
  _motionManager->StopAllMotions();
  for (CubismMotionManager* track : expressionTracks_)
    if (track) track->StopAllMotions();
  // The maps own these motions: the queues were given them with auto-delete off, so they would
  // leak if they were not deleted here.
  for (auto& [key, motion] : motions_) ACubismMotion::Delete(motion);
  motions_.Clear();
  for (auto& [key, motion] : expressions_) ACubismMotion::Delete(motion);
  expressions_.Clear();
  // The list keeps one entry for each texture bound, repeats included, so each successful bind is
  // matched by one release.
  if (Live2DContext* context = Live2DContext::Current(); context && context->textureManager)
    for (const std::uint64_t id : boundTextureIds_) context->textureManager->ReleaseTexture(id);
  delete settings_;
  for (CubismMotionManager* track : expressionTracks_) CubismDelete(track);
  CubismDelete(eyeBlinkEx_);
  CubismDelete(breathEx_);
}

void LAppModel::DebugLog(const char* format, ...) const {
  if (!_debugMode) return;
  char line[1024];
  std::va_list args;
  va_start(args, format);
  // A message longer than 1023 characters is cut to fit the buffer with its terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  print_log_s(line);
}

std::string LAppModel::PathOf(const char* name) const {
  std::string path = homeFolder_ + (name ? name : "");
  // Replacing byte by byte cannot damage a double-byte character, because '/' is below the range
  // of second bytes in the Windows double-byte code pages.
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::vector<std::uint8_t> LAppModel::LoadNamed(const char* name) const {
  std::uint32_t size = 0;
  void* bytes = LoadFileToMemory(PathOf(name).c_str(), &size);
  if (!bytes) return {};
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  // The bytes are copied so that the heap block can be freed here. A missing file and an empty one
  // both reach the caller as an empty vector.
  std::vector<std::uint8_t> out(begin, begin + size);
  LocalFree(bytes);
  return out;
}

bool LAppModel::LoadFromSettings(const char* path, int mipLevels) {
  settingsPath_ = path ? path : "";
  mipLevels_ = mipLevels;
  const std::size_t split = folder_length(settingsPath_);
  homeFolder_ = settingsPath_.substr(0, split);
  const std::string file = settingsPath_.substr(split);
  DebugLog("[APP]load model setting: %s", file.c_str());

  const std::vector<std::uint8_t> bytes = LoadNamed(file.c_str());
  auto* settings = new ModelSettingJsonEx(bytes.data(), static_cast<csmSizeInt>(bytes.size()));
  if (!settings->IsValid()) {
    // A model whose settings do not parse is refused whole.
    print_log("LAppModel::LoadFromSettings: the settings do not parse \"%s\"", settingsPath_.c_str());
    delete settings;
    return false;
  }
  if (const char* outside = FileLeavingFolder(*settings)) {
    print_log("LAppModel::LoadFromSettings: refused \"%s\": it names \"%s\" outside the model's folder",
              settingsPath_.c_str(), outside);
    delete settings;
    return false;
  }
  // From here on the model owns the settings; until now each refusal had to delete them.
  // BindTextures needs the renderer made just before it. Joining the manager comes last, so a
  // model that was refused is in no list and its caller may delete it.
  SetupFromSettings(settings);
  CreateRenderer();
  BindTextures();
  LAppLive2DManager::GetInstance()->AddModel(this);
  return true;
}

void LAppModel::SetupFromSettings(ModelSettingJsonEx* settings) {
  // These two flags make the manager's UpdateAll skip the model. They stay this way after loading,
  // until PlayMotionGroup or PlayIdleFrom turns both round.
  IsUpdating(true);
  IsInitialized(false);
  // Setting up again with the same settings object must not delete the object that is about to be
  // used.
  if (settings_ != settings) delete settings_;
  settings_ = settings;

  if (const char* moc = settings_->GetModelFileName(); *moc) {
    DebugLog("[APP]create model: %s", moc);
    const std::vector<std::uint8_t> bytes = LoadNamed(moc);
    if (bytes.empty()) print_log("LAppModel: the model file is missing \"%s\"", PathOf(moc).c_str());
    LoadModel(bytes.data(), static_cast<csmSizeInt>(bytes.size()));
  }

  for (csmInt32 i = 0; i < settings_->GetExpressionCount(); ++i) {
    const std::string name = settings_->GetExpressionName(i);
    const std::vector<std::uint8_t> bytes = LoadNamed(settings_->GetExpressionFileName(i));
    ACubismMotion* motion = bytes.empty() ? nullptr
                                          : LoadExpression(bytes.data(), static_cast<csmSizeInt>(bytes.size()),
                                                           name.c_str());
    // When two entries share a name, the later one replaces the earlier, which is deleted first so
    // that it does not leak.
    if (ACubismMotion** old = expressions_.Find(name)) {
      ACubismMotion::Delete(*old);
      expressions_.Erase(name);
    }
    if (motion) expressions_[name] = motion;
    // The track number is stored even if the expression's file did not load. Without "PartsNo" it
    // is 0, so such expressions share one track and replace each other there.
    expressionTrackNumbers_[name] = settings_->GetExpressionEntry(i)["PartsNo"].ToInt(0);
  }

  if (const char* physics = settings_->GetPhysicsFileName(); *physics) {
    const std::vector<std::uint8_t> bytes = LoadNamed(physics);
    LoadPhysics(bytes.data(), static_cast<csmSizeInt>(bytes.size()));
  }
  if (const char* pose = settings_->GetPoseFileName(); *pose) {
    const std::vector<std::uint8_t> bytes = LoadNamed(pose);
    LoadPose(bytes.data(), static_cast<csmSizeInt>(bytes.size()));
  }

  if (settings_->GetEyeBlinkParameterCount() > 0) {
    csmVector<CubismIdHandle> ids;
    for (csmInt32 i = 0; i < settings_->GetEyeBlinkParameterCount(); ++i)
      ids.push_back(settings_->GetEyeBlinkParameterId(i));
    CubismDelete(eyeBlinkEx_);
    eyeBlinkEx_ = CubismNew<EyeBlinkEx>(ids);
  }

  CubismDelete(breathEx_);
  breathEx_ = CubismNew<BreathEx>();
  csmVector<BreathEx::BreathParameterData> breath;
  for (const breath_row_t& row : kBreathRows)
    breath.push_back({id_of(row.id), row.offset, row.peak, row.cycle, row.weight});
  breathEx_->SetParameters(breath);

  if (const char* userData = settings_->GetUserDataFile(); *userData) {
    const std::vector<std::uint8_t> bytes = LoadNamed(userData);
    LoadUserData(bytes.data(), static_cast<csmSizeInt>(bytes.size()));
  }

  // The model keeps its own list of the blink parameters because StartMotion hands them to every
  // curve motion it starts.
  for (csmInt32 i = 0; i < settings_->GetEyeBlinkParameterCount(); ++i)
    eyeBlinkIds_.push_back(settings_->GetEyeBlinkParameterId(i));

  csmMap<csmString, csmFloat32> layout;
  settings_->GetLayoutMap(layout);
  if (_modelMatrix) _modelMatrix->SetupFromLayout(layout);
  // The values the model has now become the saved set that the framework's LoadParameters brings
  // back, so this has to follow the loading of the model.
  if (_model) _model->SaveParameters();
  _motionManager->StopAllMotions();
}

void LAppModel::BindTextures() {
  boundTextureIds_.clear();
  Live2DContext* context = Live2DContext::Get();
  for (csmInt32 i = 0; i < settings_->GetTextureCount(); ++i) {
    const char* name = settings_->GetTextureFileName(i);
    if (!*name) continue;
    const LAppTextureManager::TextureInfo* info =
        context->textureManager->CreateTextureFromFile(false, static_cast<unsigned>(mipLevels_), PathOf(name).c_str());
    if (!info) continue;
    // The slot is the texture's index in the settings, not a running count. If texture 1 of 0 to 2
    // cannot be loaded, texture 2 is still bound to slot 2, where the model's meshes expect it.
    if (_renderer)
      _renderer->BindTexture(static_cast<csmUint32>(i), context->textureManager->GetTexture(info->id));
    boundTextureIds_.push_back(info->id);
  }
  if (_renderer) _renderer->IsPremultipliedAlpha(false);
}

// Returns the number of motions the settings list for the group, not the number loaded. A motion
// already held is kept, so repeated calls are cheap. One that fails to load leaves no entry, and
// StartMotion then tries its file again.
int LAppModel::PreloadMotionGroup(const char* group) {
  if (!group || !settings_) return 0;
  const int n = settings_->GetMotionCount(group);
  for (int i = 0; i < n; ++i) {
    const std::string key = motion_key(group, i);
    if (ACubismMotion* const* held = motions_.Find(key); held && *held) continue;
    const char* file = settings_->GetMotionFileName(group, i);
    DebugLog("[APP]load motion: %s => [%s_%d] ", PathOf(file).c_str(), group, i);
    const std::vector<std::uint8_t> bytes = LoadNamed(file);
    ACubismMotion* motion = LoadMotion(bytes.data(), static_cast<csmSizeInt>(bytes.size()), key.c_str());
    if (motion) motions_[key] = motion;
  }
  return n;
}

LAppModel::CubismMotionQueueEntryHandle LAppModel::StartMotion(const char* group, int index, int priority) {
  if (!group || !settings_) return InvalidMotionQueueEntryHandleValue;
  // Read before the new motion is queued, since it tells the fade choice below whether the
  // previous motion had run out.
  const bool finishedBefore = _motionManager->IsFinished();
  const bool automatic = priority == -1;
  // Priority -1 asks for one step above the current motion, capped at 3: with a current priority
  // of 1 it becomes 2, and with 3 it stays 3.
  if (automatic && currentPriority_ >= -1) priority = currentPriority_ + 1 > 3 ? 3 : currentPriority_ + 1;
  // Priority 3 takes the reservation without asking. A lower one can be refused: that ends an
  // explicit start, while an automatic start forces the reservation to 3 and goes on.
  if (priority == 3) {
    _motionManager->SetReservePriority(3);
  } else if (!_motionManager->ReserveMotion(priority)) {
    if (!automatic) {
      DebugLog("[APP]can't start motion.");
      return InvalidMotionQueueEntryHandleValue;
    }
    _motionManager->SetReservePriority(3);
  }

  const std::string key = motion_key(group, index);
  ACubismMotion* motion = nullptr;
  bool autoDelete = false;
  if (ACubismMotion* const* held = motions_.Find(key); held && *held) {
    motion = *held;
    // A held motion is used again and again, so a handler left from an earlier start must not fire
    // for this one.
    motion->SetFinishedMotionHandler(nullptr);
  } else {
    if (settings_->GetMotionCount(group) == 0) {
      print_log("[APP]motion[%s] is null ", group);
      _motionManager->SetReservePriority(0);
      return 0;
    }
    const std::vector<std::uint8_t> bytes = LoadNamed(settings_->GetMotionFileName(group, index));
    // Loaded for this start alone: the motion does not enter the map, and auto-delete leaves its
    // deletion to the queue.
    motion = LoadMotion(bytes.data(), static_cast<csmSizeInt>(bytes.size()), nullptr);
    autoDelete = true;
  }
  if (!motion) {
    // A motion that does not load starts nothing and keeps no reservation
    // that would hold every later start back.
    print_log("LAppModel::StartMotion: motion [%s] cannot be loaded", key.c_str());
    _motionManager->SetReservePriority(0);
    return InvalidMotionQueueEntryHandleValue;
  }

  // A negative time in the settings leaves the motion's own fade-out as it is.
  if (const csmFloat32 fadeOut = settings_->GetMotionFadeOutTimeValue(group, index); fadeOut >= 0.0f)
    motion->SetFadeOutTime(fadeOut);
  // The first motion has nothing to blend from and appears at once.
  if (currentGroup_.empty()) {
    motion->SetFadeInTime(0.0f);
  } else {
    csmFloat32 fadeIn = settings_->GetMotionFadeInTimeValue(group, index);
    // The same motion starting again after it ran out, as a loop does, gets no fade, so each round
    // joins the last directly.
    if (finishedBefore && currentGroup_ == group && currentIndex_ == index) fadeIn = 0.0f;
    if (fadeIn >= 0.0f) {
      // The outgoing motion fades out over the time the new one fades in: a fade-in of 0.5 gives
      // the old motion a fade-out of 0.5. Only a motion held in the map can be reached this way. A
      // negative fade-in changes neither motion.
      if (ACubismMotion* const* previous = motions_.Find(motion_key(currentGroup_, currentIndex_));
          previous && *previous)
        (*previous)->SetFadeOutTime(fadeIn);
      motion->SetFadeInTime(fadeIn);
    }
  }

  if (eyeBlinkEx_) eyeBlinkEx_->SetActive(false);
  // Lip-sync data belongs to one motion, so what an earlier motion or expression left is dropped
  // before this motion's entries are read. A motion that names no lip parameters turns lip sync
  // off.
  lipWeights_.clear();
  lipTimers_.clear();
  settings_->GetMotionLipIds(group, index, lipSyncIds_);
  _lipSync = !lipSyncIds_.empty();
  if (_lipSync) {
    settings_->GetMotionLipWeights(group, index, lipWeights_);
    settings_->GetMotionLipTimers(group, index, lipTimers_);
  }
  // Only curve motions take the effect IDs, hence the cast; they name the parameters that the
  // motion's eye-blink and lip-sync curves act on.
  if (auto* curves = dynamic_cast<CubismMotion*>(motion)) curves->SetEffectIds(eyeBlinkIds_, lipSyncIds_);

  breathWeight_ = settings_->GetMotionEntry(group, index)["BreathWeight"].ToFloat(1.0f);
  if (breathEx_) breathEx_->RestartFade(breathWeight_);

  // Recorded only now, because the priority and fade choices above compare the new motion with the
  // previous one.
  currentGroup_ = group;
  currentIndex_ = index;
  currentPriority_ = priority;
  finished_ = false;
  motionTime_ = 0.0f;
  DebugLog("[APP]start motion: [%s_%d]", group, index);
  return _motionManager->StartMotionPriority(motion, autoDelete, priority);
}

LAppModel::CubismMotionQueueEntryHandle LAppModel::StartRandomMotion(const char* group, int priority) {
  const int n = settings_ && group ? settings_->GetMotionCount(group) : 0;
  if (n == 0) return InvalidMotionQueueEntryHandleValue;
  // The remainder keeps the index within 0 to n - 1: a random 7 with 3 motions picks index 1. The
  // zero check above also guards this division.
  const int index = ostrel::crt_random().next() % n;
  return StartMotion(group, index, priority);
}

LAppModel::CubismMotionQueueEntryHandle LAppModel::PlayMotionGroup(const char* group, int type) {
  if (!group) return InvalidMotionQueueEntryHandleValue;
  // A one-time group is noted beside the idle group, which keeps its place. Any other type makes
  // the group the new idle group, sets the loop mode and drops a noted one-time group.
  if (type == kPlayOnce) {
    nextGroup_ = group;
  } else {
    nextGroup_.clear();
    idleGroup_ = group;
    loopMode_ = type;
  }
  const int n = PreloadMotionGroup(group);
  // True on the first play after loading. Turning the flags here lets UpdateAll advance the model,
  // and the queue is emptied so that the new motion starts alone.
  if (IsUpdating()) {
    _motionManager->StopAllMotions();
    IsUpdating(false);
    IsInitialized(true);
  }
  if (type == kLoopRandom) {
    if (n == 0) return 0;
    const int index = ostrel::crt_random().next() % n;
    return StartMotion(group, index, -1);
  }
  return StartMotion(group, 0, -1);
}

// Null also for a track inside the list that has never played: using track 2 first makes a list of
// three, with 0 and 1 still null.
LAppModel::CubismMotionManager* LAppModel::GetExpressionTrack(int track) const {
  if (track < 0 || static_cast<std::size_t>(track) >= expressionTracks_.size()) return nullptr;
  return expressionTracks_[static_cast<std::size_t>(track)];
}

LAppModel::ACubismMotion* LAppModel::GetPreloadedMotion(const char* group, int index) const {
  if (!group) return nullptr;
  // The map keeps ownership of what is returned. A motion that StartMotion loaded for a single
  // start is not found here.
  ACubismMotion* const* held = motions_.Find(motion_key(group, index));
  return held ? *held : nullptr;
}

LAppModel::ACubismMotion* LAppModel::GetExpressionMotion(const char* name) const {
  if (!name) return nullptr;
  ACubismMotion* const* held = expressions_.Find(name);
  return held ? *held : nullptr;
}

void LAppModel::SetExpression(const char* name) {
  if (!name) return;
  // A name the settings do not list is added here with track 0. Its expression is not found later,
  // so it only produces a log line.
  int& stored = expressionTrackNumbers_[name];
  // A negative track number counts as track 0.
  const int track = stored < 0 ? 0 : stored;
  lastExpressionTrack_ = track;
  if (expressionTrackNames_.size() < static_cast<std::size_t>(track) + 1)
    expressionTrackNames_.resize(static_cast<std::size_t>(track) + 1);
  // The name is remembered per track so that CopyInto can set the same expressions on a copy.
  // Tracks skipped when the list grows keep an empty name, which the copy passes over.
  expressionTrackNames_[static_cast<std::size_t>(track)] = name;
  SetExpressionOnTrack(name, track);
}

void LAppModel::SetExpressionOnTrack(const char* name, int track) {
  if (!name || track < 0) return;
  DebugLog("[APP]expression: [%s]", name);
  ACubismMotion* motion = GetExpressionMotion(name);
  if (!motion) {
    print_log("[APP]expression[%s] is null ", name);
    return;
  }
  if (expressionTracks_.size() < static_cast<std::size_t>(track) + 1)
    expressionTracks_.resize(static_cast<std::size_t>(track) + 1, nullptr);
  CubismMotionManager*& manager = expressionTracks_[static_cast<std::size_t>(track)];
  if (manager) {
    // Auto-delete is off because the expression map owns the motion. Each track has its own
    // manager, so expressions on different tracks play side by side.
    manager->StartMotionPriority(motion, false, 3);
  } else {
    manager = CubismNew<CubismMotionManager>();
    manager->StartMotionPriority(motion, false, 3);
    // An expression on a new track shows at once.
    motion->SetFadeInTime(0.0f);
  }

  // The expression's own lip-sync entry, found by its name in the settings.
  for (csmInt32 i = 0; settings_ && i < settings_->GetExpressionCount(); ++i) {
    if (std::strcmp(settings_->GetExpressionName(i), name) != 0) continue;
    csmVector<CubismIdHandle> ids;
    // An expression that lists lip parameters replaces the motion's lip-sync data until the next
    // StartMotion reads its own. One that lists none leaves the current data alone. Weights
    // default to 1 and timers to -1.
    if (settings_->GetExpressionLipIds(i, ids) > 0) {
      lipSyncIds_ = ids;
      const auto entry = settings_->GetExpressionEntry(i);
      ModelSettingJsonEx::ReadNumbers(entry["LipWeight"], 1.0f, lipWeights_);
      ModelSettingJsonEx::ReadNumbers(entry["LipTimer"], -1.0f, lipTimers_);
      _lipSync = true;
    }
    break;
  }
}

std::string LAppModel::GetMotionMemo(const char* group) const {
  std::string g = group ? group : "";
  // An empty name means the noted one-time group, or the idle group when there is none. The memo
  // is read from the group's first motion.
  if (g.empty()) g = !nextGroup_.empty() ? nextGroup_ : idleGroup_;
  if (g.empty() || !settings_) return std::string();
  return settings_->GetMotionEntry(g.c_str(), 0)["Memo"].GetString();
}

// Makes the group the ordered idle loop and starts its first motion, turning on a freshly loaded
// model just as PlayMotionGroup does.
void LAppModel::PlayIdleFrom(const std::string& group) {
  nextGroup_.clear();
  idleGroup_ = group;
  loopMode_ = kLoopOrdered;
  PreloadMotionGroup(group.c_str());
  if (IsUpdating()) {
    _motionManager->StopAllMotions();
    IsUpdating(false);
    IsInitialized(true);
  }
  StartMotion(group.c_str(), 0, -1);
}

bool LAppModel::CopyInto(LAppModel* target) {
  // The target loads everything again from the same settings path, so the two models hold separate
  // motions and settings. If that fails, none of the state below is carried over.
  if (!target || !target->LoadFromSettings(settingsPath_.c_str(), mipLevels_)) return false;
  *target->_dragManager = *_dragManager;
  target->gazeWeight_ = gazeWeight_;
  target->pivotX = pivotX, target->pivotY = pivotY;
  target->positionX = positionX, target->positionY = positionY;
  target->scaleX = scaleX, target->scaleY = scaleY;
  target->angle = angle;
  target->SetOpacity(GetOpacity());
  // The copy does not take over the playing position. The source's one-time group, or else its
  // idle group, becomes the copy's idle group and starts from its first motion.
  const std::string& group = !nextGroup_.empty() ? nextGroup_ : idleGroup_;
  if (!group.empty())
    target->PlayIdleFrom(group);
  else
    print_log("\x8C\x78\x8D\x90\x81\x46\x95\xA1\x90\xBB\x82\xB5\x82\xBD\x83\x82\x83\x66\x83\x8B\x82\xC9\x83\x82\x81\x5B"
              "\x83\x56\x83\x87\x83\x93\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42%s",
              settingsPath_.c_str());
  // This has to follow the motion start, which resets the lip-sync data; in the other order the
  // expressions' own lip entries would be lost.
  for (const std::string& name : expressionTrackNames_)
    if (!name.empty()) target->SetExpression(name.c_str());
  return true;
}

bool LAppModel::HitTest(const char* name, csmFloat32 x, csmFloat32 y) {
  // A model that is even slightly transparent cannot be hit, so one that is fading takes no
  // touches.
  if (GetOpacity() < 1.0f || !name || !settings_) return false;
  for (csmInt32 i = 0; i < settings_->GetHitAreasCount(); ++i)
    if (std::strcmp(settings_->GetHitAreaName(i), name) == 0) return IsHit(settings_->GetHitAreaId(i), x, y);
  return false;
}

void LAppModel::MotionEventFired(const csmString& eventValue) {
  CubismFramework::Log(CubismFramework::LogLevel_Info, "[CSM][I]%s is fired on LAppModel!!\n", eventValue.c_str());
}

void LAppModel::Draw() {
  // Models are kept and advanced, never drawn (the closed core holds their
  // meshes): the pass gives each model its turn and nothing reaches the screen.
}

CubismMatrix44 LAppModel::PlacementMatrix() const {
  CubismMatrix44 m;
  if (_modelMatrix) m.SetMatrix(_modelMatrix->GetArray());
  // E is the full view width and F the full height, negative because pixels count downwards and
  // the view upwards. Without a view, a 1280 by 720 screen gives 2 and -1.125.
  csmFloat32 E = 2.0f, F = -2.0f * 0.5625f;
  if (Live2DContext* context = Live2DContext::Current(); context && context->view) {
    E = 2.0f * std::fabs(context->view->viewMatrix.GetScreenRight());
    F = -2.0f * std::fabs(context->view->viewMatrix.GetScreenBottom());
  }
  CubismMatrix44 step;
  // The pivot moves to the origin first, so that the scaling and turning that follow happen around
  // it. With a width of 2, a pivotX of 320 shifts the model by -0.5.
  step.Translate(-pivotX / 1280.0f * E, -pivotY / 720.0f * F);
  m.MultiplyByMatrix(step);
  // Translate and Scale set only their own cells, so the matrix is cleared before each reuse;
  // otherwise the previous step's shift or turn would be applied again.
  step.LoadIdentity();
  step.Scale(scaleX, scaleY);
  m.MultiplyByMatrix(step);
  // Turning comes after scaling, so unequal scales stretch the model along its own axes and do not
  // skew it. The angle is in radians.
  const csmFloat32 c = std::cos(angle), s = std::sin(angle);
  csmFloat32 rotation[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  step.SetMatrix(rotation);
  m.MultiplyByMatrix(step);
  step.LoadIdentity();
  // Pixel positions are measured from the top left: (640, 360) lands on the view's centre, and (0,
  // 0) on (-1, 0.5625) with the default view size.
  step.Translate((positionX / 1280.0f - 0.5f) * E, (positionY / 720.0f - 0.5f) * F);
  m.MultiplyByMatrix(step);
  return m;
}

// The four references are never written, so a caller must not read them as a result.
bool LAppModel::GetHitAreaRect(const char* name, float&, float&, float&, float&) {
  if (GetOpacity() < 1.0f || !name || !settings_ || !_model) return false;
  for (csmInt32 i = 0; i < settings_->GetHitAreasCount(); ++i) {
    if (std::strcmp(settings_->GetHitAreaName(i), name) != 0) continue;
    // A hit area whose drawable the model does not hold is never hit. The
    // drawables and their vertices live in the model file, which cannot be
    // read here, so every hit area ends here: a touch never hits a model.
    if (_model->GetDrawableIndex(settings_->GetHitAreaId(i)) < 0) return false;
    return false;
  }
  return false;
}

void LAppModel::AdjustHitAreaRect(const Utils::Value& entry, double uiScale, float& left, float& top, float& right,
                                  float& bottom) {
  // Works from the centre, so scaling keeps the area in place. With left 100, right 300, "OffsetX"
  // 10, "ScaleX" 0.5 and uiScale 2, the centre is 220, the half width 50 and the result 170 to
  // 270. Only offsets take uiScale. Without entries the rectangle is unchanged.
  const double cx = (left + right) / 2.0 + entry["OffsetX"].ToFloat(0.0f) * uiScale;
  const double halfW = (right - left) / 2.0 * entry["ScaleX"].ToFloat(1.0f);
  const double cy = (top + bottom) / 2.0 + entry["OffsetY"].ToFloat(0.0f) * uiScale;
  const double halfH = (bottom - top) / 2.0 * entry["ScaleY"].ToFloat(1.0f);
  // The edges are both input and output, so they are written only after both centres and half
  // sizes are known.
  left = static_cast<float>(cx - halfW);
  right = static_cast<float>(cx + halfW);
  top = static_cast<float>(cy - halfH);
  bottom = static_cast<float>(cy + halfH);
}
