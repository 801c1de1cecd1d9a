# The field's shadow map. Pass 0 draws the casters as light 0 sees them
# through the warped light projection and keeps their depth in the red
# channel of a float target (cleared to 1, the far end). Pass 1 draws the
# receivers from the camera and answers, per pixel, how much light reaches
# them: 1 where nothing lies nearer to the light, else "LightAmbient"; the
# frame is multiplied by that answer (blend zero, source colour).
#
# Matrices are the device's row-vector matrices as they stand: m * p here.

technique RenderShadowScene
pass depth
sampler SceneTex 0
vertex
uniform mat4 mWVP;
uniform mat4 mTex0;
out vec2 v_uv;
out vec2 v_depth;
void main() {
  vec4 clip = mWVP * vec4(a_position.xyz, 1.0);
  v_uv = (mTex0 * vec4(a_texcoord0.xy, 1.0, 0.0)).xy;
  v_depth = clip.zw;
  gl_Position = d3d_position(clip);
}
end
fragment
uniform sampler2D SceneTex;
in vec2 v_uv;
in vec2 v_depth;
out vec4 o_color;
void main() {
  // Cut-out texels cast no shadow.
  if (texture(SceneTex, v_uv).a < 0.375) discard;
  o_color = vec4(v_depth.x / v_depth.y, 0.0, 0.0, 1.0);
}
end
pass receive
sampler SceneTex 0
sampler ShadowTex 1
vertex
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mLVP;
uniform mat4 mTex0;
out vec2 v_uv;
out vec4 v_light;
void main() {
  vec4 clip = mP * (mWV * vec4(a_position.xyz, 1.0));
  // The receivers were drawn once already: a hair nearer, so rounding does
  // not lose the depth test against themselves.
  clip.z -= 2e-5 * clip.w;
  v_uv = (mTex0 * vec4(a_texcoord0.xy, 1.0, 0.0)).xy;
  v_light = mLVP * vec4(a_position.xyz, 1.0);
  gl_Position = d3d_position(clip);
}
end
fragment
uniform sampler2D SceneTex;
uniform sampler2D ShadowTex;
uniform float TexSize;
uniform float Bias;
uniform float LightAmbient;
in vec2 v_uv;
in vec4 v_light;
out vec4 o_color;
void main() {
  if (texture(SceneTex, v_uv).a < 0.375) discard;
  float lit = 1.0;
  if (v_light.w > 0.0) {
    vec3 p = v_light.xyz / v_light.w;
    vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))) && p.z <= 1.0) {
      // Four taps a texel apart soften the edge.
      float texel = 1.0 / max(TexSize, 1.0), sum = 0.0;
      for (int i = 0; i < 4; ++i) {
        vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * texel;
        sum += p.z - Bias > texture(ShadowTex, uv + o).r ? 0.0 : 1.0;
      }
      lit = sum * 0.25;
    }
  }
  float f = mix(clamp(LightAmbient, 0.0, 1.0), 1.0, lit);
  o_color = vec4(f, f, f, 1.0);
}
end
