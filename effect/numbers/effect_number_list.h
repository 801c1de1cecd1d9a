// A list of effect numbers as the effect commands and the gallery take it:
// "1-715", "12", "1,5,9-12".
#pragma once

#include <string>
#include <vector>

// The numbers in order, each once; false for anything but numbers 1 to 715
// and ascending ranges of them.
bool ParseEffectNumbers(const std::string& list, std::vector<int>& out);
