# Rule-picture transition. The layer's alpha (vertex alpha) is the progress:
# where the rule picture is darker than the progress the picture shows, with a
# soft edge "Smooth" wide. Stage 0 holds the picture, stage 1 the rule picture
# (mapped by the second texture coordinate pair).
technique universal
pass p0
state ALPHABLENDENABLE 1
state SRCBLEND 5
state DESTBLEND 6
sampler Picture 0
sampler Rule 1
vertex
out vec4 v_color;
out vec2 v_picture;
out vec2 v_rule;
void main() {
  // Pre-transformed vertices in render-target pixels.
  vec2 p = (a_position.xy - u_viewport.xy) / u_viewport.zw;
  vec4 clip = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, a_position.z, 1.0);
  v_color = a_color0;
  v_picture = a_texcoord0.xy;
  v_rule = a_texcoord1.xy;
  gl_Position = d3d_position(clip);
}
end
fragment
in vec4 v_color;
in vec2 v_picture;
in vec2 v_rule;
uniform sampler2D Picture;
uniform sampler2D Rule;
uniform float Smooth;
out vec4 o_color;
void main() {
  vec4 picture = texture(Picture, v_picture);
  float rule = texture(Rule, v_rule).r;
  float edge = max(Smooth, 1.0 / 255.0);
  float shown = clamp((v_color.a * (1.0 + edge) - rule) / edge, 0.0, 1.0);
  o_color = vec4(picture.rgb * v_color.rgb, picture.a * shown);
}
end
