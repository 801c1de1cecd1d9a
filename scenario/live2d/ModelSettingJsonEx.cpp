/*
 * Reads a model's settings out of a parsed JSON document. The constructor looks up the frequently
 * used nodes once and keeps them in nodes_; most getters start from there through Node and follow
 * keys and indexes down to a text or a number. Motions and expressions go through GetMotionEntry
 * and GetExpressionEntry, so a missing group, index or key ends in the default of the last
 * conversion. Parameter ids are turned into handles by the framework's id manager, which must
 * therefore exist before an id is asked for.
 */
#include "scenario/live2d/ModelSettingJsonEx.h"

#include "host/live2d/cubism_framework.h"

using Live2D::Cubism::Framework::CubismFramework;
using Live2D::Cubism::Framework::Utils::CubismJson;

// The 9 is the number of FrequentNode values, which index this vector, so a new enumerator needs a
// larger size here.
ModelSettingJsonEx::ModelSettingJsonEx(const csmByte* buffer, csmSizeInt size)
    : json_(CubismJson::Create(buffer, size)), nodes_(9) {
  // After a failed parse the nodes stay default values, and the getters that use them work as if
  // the keys were absent.
  if (!json_) return;
  const Value root = json_->GetRoot();
  const Value files = root["FileReferences"];
  nodes_[FrequentNode_Groups] = root["Groups"];
  nodes_[FrequentNode_Moc] = files["Moc"];
  nodes_[FrequentNode_Motions] = files["Motions"];
  nodes_[FrequentNode_Expressions] = files["Expressions"];
  nodes_[FrequentNode_Textures] = files["Textures"];
  nodes_[FrequentNode_Physics] = files["Physics"];
  nodes_[FrequentNode_Pose] = files["Pose"];
  // The layout is looked for beside the files, not at the root.
  nodes_[FrequentNode_Layout] = files["Layout"];
  nodes_[FrequentNode_HitAreas] = root["HitAreas"];
}

// The document is owned here alone: it is created in the constructor, and since copying is deleted
// it is freed once.
ModelSettingJsonEx::~ModelSettingJsonEx() { CubismJson::Delete(json_); }

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetModelFileName() { return Node(FrequentNode_Moc).GetRawString(); }

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetTextureCount() {
  const Value& t = Node(FrequentNode_Textures);
  // Anything but an array counts as no textures, so a loop over the count does not run on a
  // missing or wrongly typed node.
  return t.IsArray() ? t.GetSize() : 0;
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetTextureDirectory() {
  return Node(FrequentNode_Textures).GetRawString();
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetTextureFileName(csmInt32 index) {
  return Node(FrequentNode_Textures)[index].GetRawString();
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetHitAreasCount() {
  const Value& h = Node(FrequentNode_HitAreas);
  return h.IsArray() ? h.GetSize() : 0;
}

ModelSettingJsonEx::Value ModelSettingJsonEx::GetHitAreaEntry(csmInt32 index) const {
  return Node(FrequentNode_HitAreas)[index];
}

ModelSettingJsonEx::CubismIdHandle ModelSettingJsonEx::GetHitAreaId(csmInt32 index) {
  // The handle comes from the text under "Id", while GetHitAreaName reads "Name" of the same
  // entry; the two are separate keys.
  return CubismFramework::GetIdManager()->GetId(GetHitAreaEntry(index)["Id"].GetRawString());
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetHitAreaName(csmInt32 index) {
  return GetHitAreaEntry(index)["Name"].GetRawString();
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetPhysicsFileName() {
  return Node(FrequentNode_Physics).GetRawString();
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetPoseFileName() { return Node(FrequentNode_Pose).GetRawString(); }

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetExpressionCount() {
  const Value& e = Node(FrequentNode_Expressions);
  return e.IsArray() ? e.GetSize() : 0;
}

ModelSettingJsonEx::Value ModelSettingJsonEx::GetExpressionEntry(csmInt32 index) const {
  return Node(FrequentNode_Expressions)[index];
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetExpressionName(csmInt32 index) {
  return GetExpressionEntry(index)["Name"].GetRawString();
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetExpressionFileName(csmInt32 index) {
  return GetExpressionEntry(index)["File"].GetRawString();
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetMotionGroupCount() {
  const Value& m = Node(FrequentNode_Motions);
  // Motions are a map from group name to a list, unlike the arrays of textures and expressions. A
  // document with "Idle" and "Tap" gives 2, and GetMotionGroupName turns the positions 0 and 1
  // into those names.
  return m.IsMap() ? m.GetSize() : 0;
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetMotionGroupName(csmInt32 index) {
  return Node(FrequentNode_Motions).GetKey(index);
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetMotionCount(const csmChar* groupName) {
  // The null test comes first because the name is used as a lookup key below. An unknown group is
  // no array and also counts 0.
  if (!groupName) return 0;
  const Value group = Node(FrequentNode_Motions)[groupName];
  return group.IsArray() ? group.GetSize() : 0;
}

// The getters for a motion's file, sound, fades, chaining and lip data all pass through here, so a
// null group name gives them an absent value and with it their defaults.
ModelSettingJsonEx::Value ModelSettingJsonEx::GetMotionEntry(const csmChar* groupName, csmInt32 index) const {
  if (!groupName) return Value();
  return Node(FrequentNode_Motions)[groupName][index];
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetMotionFileName(const csmChar* groupName, csmInt32 index) {
  return GetMotionEntry(groupName, index)["File"].GetRawString();
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetMotionSoundFileName(const csmChar* groupName,
                                                                               csmInt32 index) {
  return GetMotionEntry(groupName, index)["Sound"].GetRawString();
}

ModelSettingJsonEx::csmFloat32 ModelSettingJsonEx::GetMotionFadeInTimeValue(const csmChar* groupName,
                                                                             csmInt32 index) {
  // The default of -1 keeps a missing time apart from a written 0, which asks for no fade-in time
  // at all.
  return GetMotionEntry(groupName, index)["FadeInTime"].ToFloat(-1.0f);
}

ModelSettingJsonEx::csmFloat32 ModelSettingJsonEx::GetMotionFadeOutTimeValue(const csmChar* groupName,
                                                                              csmInt32 index) {
  return GetMotionEntry(groupName, index)["FadeOutTime"].ToFloat(-1.0f);
}

const ModelSettingJsonEx::csmChar* ModelSettingJsonEx::GetUserDataFile() {
  // This key is not among the kept nodes and is read from the root each time, so the missing
  // document has to be tested here.
  if (!json_) return "";
  return json_->GetRoot()["FileReferences"]["UserData"].GetRawString();
}

bool ModelSettingJsonEx::GetLayoutMap(csmMap<csmString, csmFloat32>& outLayoutMap) {
  const Value& layout = Node(FrequentNode_Layout);
  // False means that there is no layout or an empty one, and the caller's map is then untouched.
  if (!layout.IsMap() || layout.GetSize() == 0) return false;
  for (const csmString& key : layout.GetKeys()) {
    const Value v = layout[key];
    // Entries that are no numbers are skipped, and the map is not cleared first, so keys already
    // in it stay unless the layout names them. A layout with "Width" 2 and a text under "Note"
    // writes only "Width" and still returns true.
    if (v.IsNumber()) outLayoutMap[key] = v.ToFloat();
  }
  return true;
}

ModelSettingJsonEx::Value ModelSettingJsonEx::GroupIds(const char* name) const {
  const Value& groups = Node(FrequentNode_Groups);
  // The search is linear and stops at the first group of that name; a second group with the same
  // name is not seen.
  for (csmInt32 i = 0; i < groups.GetSize(); ++i)
    if (groups[i]["Name"].GetString() == name) return groups[i]["Ids"];
  return Value();
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetEyeBlinkParameterCount() {
  const Value ids = GroupIds("EyeBlink");
  return ids.IsArray() ? ids.GetSize() : 0;
}

ModelSettingJsonEx::CubismIdHandle ModelSettingJsonEx::GetEyeBlinkParameterId(csmInt32 index) {
  // The groups are searched again for each index. Valid indexes run from 0 to
  // GetEyeBlinkParameterCount() - 1.
  return CubismFramework::GetIdManager()->GetId(GroupIds("EyeBlink")[index].GetRawString());
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetLipSyncParameterCount() {
  // Works like the eye blink count but on the group "LipSync". These are the model's own lip
  // parameters; the "LipId" lists of single motions and expressions are read by ReadLipIds.
  const Value ids = GroupIds("LipSync");
  return ids.IsArray() ? ids.GetSize() : 0;
}

ModelSettingJsonEx::CubismIdHandle ModelSettingJsonEx::GetLipSyncParameterId(csmInt32 index) {
  return CubismFramework::GetIdManager()->GetId(GroupIds("LipSync")[index].GetRawString());
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetMotionJumpIndex(const csmChar* groupName, csmInt32 index) {
  // The default of -1 cannot be a position in a group, so it stands apart from a jump to motion 0.
  return GetMotionEntry(groupName, index)["JumpIndex"].ToInt(-1);
}

ModelSettingJsonEx::csmFloat32 ModelSettingJsonEx::GetMotionEndDelay(const csmChar* groupName, csmInt32 index) {
  // Unlike the fade times, a missing delay reads as 0 and not as -1.
  return GetMotionEntry(groupName, index)["EndDelay"].ToFloat(0.0f);
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::ReadLipIds(const Value& list, csmVector<CubismIdHandle>& out) {
  // Clearing first means that a list that is absent or no array leaves the output empty and
  // returns 0, with nothing left from an earlier call.
  out.clear();
  // Entries that are no text are left out, and later ones move up: a list of "A", 3, "B" gives two
  // handles, with "B" at index 1.
  for (csmInt32 i = 0; i < list.GetSize() && list.IsArray(); ++i)
    if (list[i].IsString()) out.push_back(CubismFramework::GetIdManager()->GetId(list[i].GetRawString()));
  return static_cast<csmInt32>(out.size());
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::ReadNumbers(const Value& list, csmFloat32 otherwise,
                                                            csmVector<csmFloat32>& out) {
  out.clear();
  // Each entry keeps its position, since one that is no number is replaced and not dropped: 0.5,
  // "x", 2 with a fallback of 1 becomes 0.5, 1, 2.
  for (csmInt32 i = 0; i < list.GetSize() && list.IsArray(); ++i) out.push_back(list[i].ToFloat(otherwise));
  return static_cast<csmInt32>(out.size());
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetMotionLipIds(const csmChar* groupName, csmInt32 index,
                                                                csmVector<CubismIdHandle>& out) {
  return ReadLipIds(GetMotionEntry(groupName, index)["LipId"], out);
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetMotionLipWeights(const csmChar* groupName, csmInt32 index,
                                                                    csmVector<csmFloat32>& out) {
  // The 1.0 stands in only for entries inside the list. A motion without "LipWeight" gives an
  // empty output and 0, not a single weight of 1.0.
  return ReadNumbers(GetMotionEntry(groupName, index)["LipWeight"], 1.0f, out);
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetMotionLipTimers(const csmChar* groupName, csmInt32 index,
                                                                   csmVector<csmFloat32>& out) {
  return ReadNumbers(GetMotionEntry(groupName, index)["LipTimer"], -1.0f, out);
}

ModelSettingJsonEx::csmInt32 ModelSettingJsonEx::GetExpressionLipIds(csmInt32 index, csmVector<CubismIdHandle>& out) {
  // Expressions follow the same rules as motions here, because both share ReadLipIds.
  return ReadLipIds(GetExpressionEntry(index)["LipId"], out);
}
