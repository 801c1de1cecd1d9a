/*
 * Turns the bytes of a physics file into an object that holds four totals, or into nothing at all.
 * Create parses the JSON, and check_physics walks the settings once, checking each list and adding
 * up its sizes as it goes. The totals are then compared with the file's header. A failure comes
 * back as a text for the log, and the half-counted object is deleted.
 */
#include "host/live2d/cubism_physics.h"

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_json.h"

namespace Live2D::Cubism::Framework {

namespace {

using Utils::Value;

// A count the header leaves out passes, while one that is there must be a number equal to what was
// counted. Two settings with two inputs each, for example, need a TotalInputCount of 4 or none.
bool physics_count_matches(const Value& meta, const char* key, csmInt32 actual) {
  const Value v = meta[key];
  return v.IsNull() || (v.IsNumber() && v.ToInt(-1) == actual);
}

// Why the settings do not check out, or null.
const char* check_physics(const Value& root, csmInt32& settings, csmInt32& inputs, csmInt32& outputs,
                  csmInt32& vertices) {
  if (!root.IsMap()) return "the physics file is no JSON object";
  const Value list = root["PhysicsSettings"];
  if (!list.IsArray()) return "the physics file has no settings";
  for (csmInt32 s = 0; s < list.GetSize(); ++s) {
    const Value setting = list[s];
    const Value in = setting["Input"], out = setting["Output"], verts = setting["Vertices"];
    if (!in.IsArray() || !out.IsArray() || !verts.IsArray()) return "a physics setting lacks its lists";
    for (csmInt32 i = 0; i < in.GetSize(); ++i)
      if (!in[i]["Source"]["Id"].IsString()) return "a physics input names no parameter";
    for (csmInt32 i = 0; i < out.GetSize(); ++i) {
      if (!out[i]["Destination"]["Id"].IsString()) return "a physics output names no parameter";
      // The fallback of -1 lands in the refused range, so an output without a usable index fails
      // like one out of range. With three vertices the indexes 0 to 2 pass; with an empty vertex
      // list no output can pass.
      const csmInt32 vertex = out[i]["VertexIndex"].ToInt(-1);
      if (vertex < 0 || vertex >= verts.GetSize()) return "a physics output names a vertex that does not exist";
    }
    for (csmInt32 i = 0; i < verts.GetSize(); ++i)
      if (!verts[i]["Position"]["X"].IsNumber() || !verts[i]["Position"]["Y"].IsNumber())
        return "a physics vertex has no position";
    ++settings;
    inputs += in.GetSize();
    outputs += out.GetSize();
    vertices += verts.GetSize();
  }
  // The header is compared last, since the totals are complete only after the whole list has been
  // walked.
  const Value meta = root["Meta"];
  if (!physics_count_matches(meta, "PhysicsSettingCount", settings) || !physics_count_matches(meta, "TotalInputCount", inputs) ||
      !physics_count_matches(meta, "TotalOutputCount", outputs) || !physics_count_matches(meta, "VertexCount", vertices))
    return "the counts of the physics header do not match its settings";
  return nullptr;
}

}  // namespace

CubismPhysics* CubismPhysics::Create(const csmByte* buffer, csmSizeInt size) {
  Utils::CubismJson* json = Utils::CubismJson::Create(buffer, size);
  // Made before the check so that check_physics can count straight into its fields, which start at
  // zero.
  auto* physics = CubismNew<CubismPhysics>();
  const char* why = json ? check_physics(json->GetRoot(), physics->settings_, physics->inputs_,
                                 physics->outputs_, physics->vertices_)
                         : "the physics file is no JSON document";
  // The document can go before the outcome is looked at: the reason is a string literal and the
  // totals are plain numbers, so neither points into the JSON.
  Utils::CubismJson::Delete(json);
  if (!why) return physics;
  CubismFramework::Log(CubismFramework::LogLevel_Error, "[CSM]CubismPhysics: %s", why);
  CubismDelete(physics);
  return nullptr;
}

void CubismPhysics::Delete(CubismPhysics* physics) { CubismDelete(physics); }

void CubismPhysics::Evaluate(CubismModel*, csmFloat32) {}

}  // namespace Live2D::Cubism::Framework
