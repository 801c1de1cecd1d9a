/*
 * Holds the words of both keyword formats and turns a word into its table position, the number by
 * which the field definition parser picks a reader.
 */
#include "field/field_keywords.h"

#include "host/text/text.h"

// Order matters: the enum in field_definition.cpp counts from "@title" at 51 to "@glare" at 78.
// Too few words would leave null pointers at the end.
const std::array<const char*, kFieldKeywordCount> FieldKeywordTable = {
    "@texture", "@material", "@blend", "none", "copy", "alpha", "add", "sub", "anti", "alpha2",
    "alpha3", "mask", "copym", "copya", "multi", "step", "alpha0", "add0", "@layer", "@zenable",
    "true", "false", "usew", "@zwrite", "only", "@cull", "cw", "ccw", "cw_ccw", "ccw_cw",
    "@poket", "@clip", "@trans", "@water", "@reflect", "@reflect_caster", "@bump", "@bumpmap", "@cubemap",
    "@normalmap", "@multi", "@scroll", "@anime", "@caster", "@receiver", "@zbias", "@trace", "@effect_only",
    "@normal_light", "@fog_disable", "@light_disable", "@title", "@bg_image", "@bg_color", "@bg_form", "flat",
    "pipe", "sphere", "landscape", "@sky", "@camera", "@camera_pos", "@camera_axis", "@camera_angle",
    "@camera_zoom", "@camera_speed", "@camera_offset", "@perspective", "@light", "@light_diffuse",
    "@light_specular", "@light_ambient", "@light_dir", "@ambient", "@specular", "@fog", "@shadow",
    "@shadowmap", "@glare",
};

// Null gives -1, so callers can pass the next token unchecked. The "@" is part of the word:
// "multi" is 14, "@multi" is 40.
int FindFieldKeyword(const char* word) {
  if (!word) return -1;
  for (int i = 0; i < kFieldKeywordCount; ++i)
    if (host::text::equal_no_case(word, FieldKeywordTable[i])) return i;
  return -1;
}
