/*
 * Reads an expression's JSON into fade times and a list of parameter changes, then applies that
 * list to a model at a given weight. Loading returns either a complete expression or null, never a
 * half-read one.
 */
#include "host/live2d/cubism_expression_motion.h"

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_json.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

namespace {

// Shared exit for a failed load: logs the reason and frees both objects. json may be null here,
// when parsing gave nothing.
CubismExpressionMotion* refuse_expression(CubismExpressionMotion* expression, Utils::CubismJson* json, const char* why) {
  CubismFramework::Log(CubismFramework::LogLevel_Error, "[CSM]CubismExpressionMotion: %s", why);
  Utils::CubismJson::Delete(json);
  CubismDelete(expression);
  return nullptr;
}

}  // namespace

CubismExpressionMotion* CubismExpressionMotion::Create(const csmByte* buffer, csmSizeInt size) {
  Utils::CubismJson* json = Utils::CubismJson::Create(buffer, size);
  auto* expression = CubismNew<CubismExpressionMotion>();
  if (!json || !json->GetRoot().IsMap()) return refuse_expression(expression, json, "the expression file is no JSON object");
  const Utils::Value root = json->GetRoot();
  expression->SetFadeInTime(root["FadeInTime"].ToFloat(1.0f));
  expression->SetFadeOutTime(root["FadeOutTime"].ToFloat(1.0f));
  const Utils::Value list = root["Parameters"];
  for (csmInt32 i = 0; i < list.GetSize(); ++i) {
    const Utils::Value p = list[i];
    if (!p["Id"].IsString()) return refuse_expression(expression, json, "a parameter has no id");
    ExpressionParameter out{CubismFramework::GetIdManager()->GetId(p["Id"].GetString()), Additive, 0.0f};
    const Utils::Value blend = p["Blend"];
    const csmString name = blend.GetString("Add");
    // A missing blend is accepted, with Add as the fallback; one that is present but not text is
    // refused.
    if (!blend.IsNull() && !blend.IsString()) return refuse_expression(expression, json, "a parameter's blend is no text");
    if (name == "Multiply")
      out.BlendType = Multiply;
    else if (name == "Overwrite")
      out.BlendType = Overwrite;
    else if (name != "Add")
      return refuse_expression(expression, json, "a parameter has an unknown blend");
    // The fallback is neutral for two blends, times 1 or plus 0; Overwrite gets 0 as its target.
    out.Value = p["Value"].ToFloat(out.BlendType == Multiply ? 1.0f : 0.0f);
    expression->parameters_.push_back(out);
  }
  Utils::CubismJson::Delete(json);
  return expression;
}

// The result depends on the weight alone, not on the time passed in.
void CubismExpressionMotion::DoUpdateParameters(CubismModel* model, csmFloat32, csmFloat32 weight,
                                                CubismMotionQueueEntry*) {
  // Changes apply in file order, so a repeated id works on the earlier entry's result.
  for (const ExpressionParameter& p : parameters_) {
    switch (p.BlendType) {
      case Additive:
        model->AddParameterValue(p.ParameterId, p.Value, weight);
        break;
      case Multiply:
        model->MultiplyParameterValue(p.ParameterId, p.Value, weight);
        break;
      case Overwrite:
        model->SetParameterValue(p.ParameterId, p.Value, weight);
        break;
    }
  }
}

}  // namespace Live2D::Cubism::Framework
