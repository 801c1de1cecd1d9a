# The field's shared effect: textured subsets lit per vertex (DefaultMap,
# DefaultMap2 with two scrolling layers of the decal) and normal-mapped
# subsets lit per pixel, with relief (ParallaxMap), a reflection or cube
# picture (ReflectMap), and water that mixes the reflection and the view
# under it (WaterMap, UnderMap, WaterUnderMap).
#
# Matrices are the device's row-vector matrices as they stand, so a point p
# becomes m * p here. Lights and the material come as 32-bit words of their
# records: "LightObj" eight lights of 26 words in object space, "Material" 17
# words; floats are read back with intBitsToFloat, the light type as it is.
# Every pass names all five samplers on units of their own: GL refuses a
# draw whose 2D and cube samplers share a unit.

common vertex
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mTex0;
uniform mat4 mTex1;
uniform vec4 vEyePos;
uniform vec4 AmbientColor;
uniform vec4 LightSpecular;
uniform float Power;
uniform vec4 vFog;
uniform int LightObj[208];
uniform int Material[17];
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_diffuse;
out vec3 v_specular;
out float v_fog;
out vec4 v_screen;
out vec3 v_eye;     // towards the eye, tangent space for normal maps
out vec3 v_light;   // towards light 0, tangent space
out vec3 v_light_colour;
out vec3 v_object_normal;
out vec3 v_object_eye;

float word(int i) { return intBitsToFloat(LightObj[i]); }
vec4 light_vec4(int i) { return vec4(word(i), word(i + 1), word(i + 2), word(i + 3)); }
vec3 light_vec3(int i) { return vec3(word(i), word(i + 1), word(i + 2)); }
vec4 material(int i) {
  return vec4(intBitsToFloat(Material[i]), intBitsToFloat(Material[i + 1]), intBitsToFloat(Material[i + 2]),
              intBitsToFloat(Material[i + 3]));
}

// Per-vertex lighting in object space: every enabled light, the material's
// colours times the vertex colour. A light sent with lighting off (theta 0,
// phi 1) leaves the vertex colour as it is.
void light_vertex(vec3 P, vec3 N, vec3 E, out vec4 diffuse, out vec3 specular) {
  vec4 md = material(0) * a_color0, ma = material(4), ms = material(8), me = material(12);
  vec3 sum = me.rgb + AmbientColor.rgb * ma.rgb;
  vec3 highlight = vec3(0.0);
  bool unlit = false;
  for (int i = 0; i < 8; ++i) {
    int at = i * 26;
    int type = LightObj[at];
    if (type < 1 || type > 3) continue;
    vec3 L;
    float attenuation = 1.0;
    if (type == 3) {
      if (word(at + 25) > 0.5) { unlit = true; continue; }
      L = -normalize(light_vec3(at + 16));
    } else {
      vec3 d = light_vec3(at + 13) - P;
      float r = length(d);
      L = r > 0.0 ? d / r : N;
      vec3 k = light_vec3(at + 21);
      attenuation = 1.0 / max(k.x + k.y * r + k.z * r * r, 1e-6);
    }
    float lambert = max(dot(N, L), 0.0);
    sum += attenuation * (light_vec4(at + 9).rgb * ma.rgb + lambert * light_vec4(at + 1).rgb * md.rgb);
    if (Power > 0.0 && lambert > 0.0) {
      vec3 H = normalize(L + E);
      highlight += attenuation * pow(max(dot(N, H), 0.0), Power) * light_vec4(at + 5).rgb * LightSpecular.rgb;
    }
  }
  diffuse = unlit ? a_color0 : vec4(clamp(sum, 0.0, 1.0), md.a);
  specular = clamp(highlight, 0.0, 1.0);
}

void field_vertex(bool tangents) {
  vec3 P = a_position.xyz;
  vec3 N = normalize(a_normal);
  vec3 E = normalize(vEyePos.xyz - P);
  vec4 view = mWV * vec4(P, 1.0);
  vec4 clip = mP * view;
  v_uv0 = (mTex0 * vec4(a_texcoord0.xy, 1.0, 0.0)).xy;
  v_uv1 = (mTex1 * vec4(a_texcoord0.xy, 1.0, 0.0)).xy;
  light_vertex(P, N, E, v_diffuse, v_specular);
  // Linear fog by view depth; with fog off the factor is unused.
  v_fog = (vFog.x == 0.0 && vFog.y == 0.0) ? 1.0 : vFog.x + vFog.y * view.z;
  v_screen = clip;
  v_object_normal = N;
  v_object_eye = E;
  // Light 0 for per-pixel shading (a directional light's way, else the way
  // to its position).
  vec3 L = LightObj[0] == 3 ? -normalize(light_vec3(16)) : normalize(light_vec3(13) - P);
  v_light_colour = (LightObj[0] >= 1 && LightObj[0] <= 3) ? light_vec4(1).rgb * material(0).rgb : vec3(0.0);
  if (LightObj[0] == 3 && word(25) > 0.5) v_light_colour = vec3(0.0);
  if (tangents) {
    vec3 T = normalize(a_tangent), B = normalize(a_binormal);
    v_eye = vec3(dot(E, T), dot(E, B), dot(E, N));
    v_light = vec3(dot(L, T), dot(L, B), dot(L, N));
  } else {
    v_eye = E;
    v_light = L;
  }
  gl_Position = d3d_position(clip);
}
end

common fragment
uniform sampler2D DecaleTex;
uniform sampler2D NormalMap;
uniform sampler2D ReflectMap;
uniform samplerCube CubeMap;
uniform sampler2D UnderMap;
uniform int ReflectEnable;
uniform int CubeEnable;
uniform float WaterWave;
uniform float UnderWave;
uniform float HeightScale;
uniform float Aspect;
uniform vec4 AmbientColor;
uniform vec4 LightSpecular;
uniform float Power;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_diffuse;
in vec3 v_specular;
in float v_fog;
in vec4 v_screen;
in vec3 v_eye;
in vec3 v_light;
in vec3 v_light_colour;
in vec3 v_object_normal;
in vec3 v_object_eye;
out vec4 o_color;

void finish(vec4 colour) {
  if (!d3d_alpha_passes(colour.a)) discard;
  o_color = vec4(d3d_fog(colour.rgb, v_fog), colour.a);
}

void default_map(bool layered) {
  vec4 t = texture(DecaleTex, v_uv0);
  vec4 c = t * v_diffuse;
  if (layered) {
    vec4 u = texture(DecaleTex, v_uv1);
    c = vec4(c.rgb * u.rgb, clamp(4.0 * t.a * u.a * v_diffuse.a, 0.0, 1.0));
  }
  finish(vec4(clamp(c.rgb + v_specular, 0.0, 1.0), c.a));
}

// Where this pixel lies on the screen, in texture coordinates (top row 0).
vec2 screen_uv() {
  vec2 s = v_screen.xy / v_screen.w;
  return vec2(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
}

// technique: 2 normal, 3 relief, 4 reflect, 5 water, 6 under, 7 water and under
void normal_map(int technique) {
  vec3 E = normalize(v_eye);
  vec2 uv = v_uv0;
  bool water = technique >= 5;
  if (technique == 3) {
    float height = texture(NormalMap, uv).a * HeightScale - HeightScale * 0.5;
    uv += height * E.xy / max(E.z, 0.2);
  }
  vec3 n;
  if (water) {
    // Two scrolling layers of the normal map make the waves.
    n = normalize(texture(NormalMap, v_uv0).rgb + texture(NormalMap, v_uv1).rgb - 1.0);
  } else {
    n = normalize(texture(NormalMap, uv).rgb * 2.0 - 1.0);
  }
  vec4 decal = texture(DecaleTex, uv);
  vec3 L = normalize(v_light);
  float lambert = max(dot(n, L), 0.0);
  vec3 lit = clamp(AmbientColor.rgb + lambert * v_light_colour, 0.0, 1.0);
  vec3 highlight = vec3(0.0);
  if (Power > 0.0 && lambert > 0.0) highlight = pow(max(dot(n, normalize(L + E)), 0.0), Power) * LightSpecular.rgb;
  // Lighting off: the vertex colour carries the light.
  if (AmbientColor.rgb == vec3(0.0) && v_light_colour == vec3(0.0)) lit = v_diffuse.rgb;
  vec4 c = vec4(decal.rgb * lit, decal.a * v_diffuse.a);
  if (technique >= 4) {
    vec2 wave = n.xy * WaterWave;
    vec3 mirrored = vec3(0.0);
    float have = 0.0;
    if (ReflectEnable != 0) {
      mirrored = texture(ReflectMap, screen_uv() + vec2(wave.x / max(Aspect, 1e-3), wave.y)).rgb;
      have = 1.0;
    } else if (CubeEnable != 0) {
      mirrored = texture(CubeMap, reflect(-normalize(v_object_eye), normalize(v_object_normal + vec3(wave.x, 0.0, wave.y)))).rgb;
      have = 1.0;
    }
    float fresnel = water ? clamp(1.0 - max(E.z, 0.0), 0.2, 0.9) : 0.5;
    if (technique == 6 || technique == 7) {
      vec3 under = texture(UnderMap, screen_uv() + n.xy * UnderWave).rgb;
      c.rgb = mix(under * decal.rgb, mirrored, have * fresnel);
      c.a = 1.0;
    } else {
      c.rgb = mix(c.rgb, mirrored, have * fresnel);
    }
  }
  finish(vec4(clamp(c.rgb + highlight + v_specular, 0.0, 1.0), c.a));
}
end

technique DefaultMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(false); }
end
fragment
void main() { default_map(false); }
end

technique DefaultMap2
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(false); }
end
fragment
void main() { default_map(true); }
end

technique NormalMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(true); }
end
fragment
void main() { normal_map(2); }
end

technique ParallaxMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(true); }
end
fragment
void main() { normal_map(3); }
end

technique ReflectMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(true); }
end
fragment
void main() { normal_map(4); }
end

technique WaterMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(true); }
end
fragment
void main() { normal_map(5); }
end

technique UnderMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(true); }
end
fragment
void main() { normal_map(6); }
end

technique WaterUnderMap
pass p0
sampler DecaleTex 0
sampler NormalMap 1
sampler ReflectMap 2
sampler CubeMap 3
sampler UnderMap 4
vertex
void main() { field_vertex(true); }
end
fragment
void main() { normal_map(7); }
end
