// The source tree and the build folder the tests were built from, for tests
// that read files of the tree or run a built program. The build writes them
// into one small generated file, so the folder names reach no other compile
// (and a clone in another folder still shares every other compiled file).
#pragma once

namespace test_support {

extern const char* const source_dir;
extern const char* const binary_dir;
// The CMake, generator and make program the build was configured with, for
// tests that configure throwaway projects.
extern const char* const cmake_command;
extern const char* const cmake_generator;
extern const char* const make_program;
// The Python interpreter the build runs its scripts with, for tests that run
// one of them.
extern const char* const python;

}  // namespace test_support
