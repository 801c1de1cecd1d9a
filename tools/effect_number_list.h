// The effect commands' --numbers argument: "1-715", "12", "1,5,9-12".
#pragma once

#include <string>
#include <vector>

namespace effect_tools {

// The numbers in order, each once; false for anything but numbers 1 to 715
// and ascending ranges of them.
bool ParseEffectNumbers(const std::string& list, std::vector<int>& out);

}  // namespace effect_tools
