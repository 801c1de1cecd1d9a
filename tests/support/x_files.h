// X-file fixtures for the tests: the binary form of a text X file, made by a
// small encoder of our own, so every fixture is written once as text.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The text file ("xof 0303txt 0032" and its body) as a binary file ("bin ")
// with the same templates and data: names, strings, GUIDs, braces, brackets
// and keywords become their tokens, runs of whole numbers integer lists and
// runs of numbers with a fraction float lists; separators are dropped (a
// string keeps its terminating separator).
std::string x_binary_from_text(const std::string& text);

}  // namespace test_support

namespace test_support {

// A small skinned model in text form: frame "Root" (identity) holding mesh
// "Body" and frame "Bone1" (moved by (1, 0, 0)). Body has five vertices
// (0,0,0) (1,0,0) (1,1,0) (0,1,0) (2,0,0), a quad of material "Red" (texture
// "body.png") and a triangle of an unnamed green material, one normal
// (0,0,-1), texture coordinates, and skin weights: vertices 1, 2, 4 wholly on
// Bone1 (offset: move by (-1, 0, 0)), vertices 0 and 3 on Root. 30 ticks a
// second; animation set "Walk" moves Bone1 from (1,0,0) at tick 0 to (3,0,0)
// at tick 30, set "Jump" holds it at (1,2,0) over ticks 0 to 30.
extern const char kSkinnedModelText[];

struct quad_t {
  std::string material;  // the material's name
  std::string texture;   // its texture file, or none
  float y = 0;           // the quad's height
  float cx = 0, cz = 0;  // its centre
  bool used = true;      // false: no face uses the material
  float ny = 1;          // the normals' y (x stays 0, z takes the rest)
};

// A text X file of one frame "Root" and one mesh "Ground": a flat 2 x 2 quad
// per entry (normals up unless ny says otherwise), each its own material.
std::string quads_model_text(const std::vector<quad_t>& quads);

}  // namespace test_support
