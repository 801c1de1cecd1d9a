// The source tree and the build folder the tests were built from, for tests
// that read files of the tree or run a built program. The build writes them
// into one small generated file, so the folder names reach no other compile
// (and a clone in another folder still shares every other compiled file).
#pragma once

namespace test_support {

extern const char* const source_dir;
extern const char* const binary_dir;

}  // namespace test_support
