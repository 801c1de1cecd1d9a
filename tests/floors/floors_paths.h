// The folders and programs the floors test runs its throwaway trees and
// projects with. They are compiled into a generated source of their own, so
// the test's sources are the same in every build folder and a fresh clone
// compiles them from the compiler cache.
#pragma once

namespace floors_paths {

extern const char* const source_dir;
// Below the build folder, apart from other builds' runs.
extern const char* const scratch;
extern const char* const cmake_command;
extern const char* const cmake_generator;
extern const char* const make_program;

}  // namespace floors_paths
