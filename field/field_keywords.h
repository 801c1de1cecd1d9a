// The words of the field's two keyword-text formats in one table: the
// material extensions use positions 0 to 50, the field definitions 51 to 78;
// the value words of both are looked up in the whole table.
#pragma once

#include <array>

constexpr int kFieldKeywordCount = 79;
constexpr int kFirstDefinitionKeyword = 51;

extern const std::array<const char*, kFieldKeywordCount> FieldKeywordTable;

// The position of the word in the table compared without ASCII case, or -1.
int FindFieldKeyword(const char* word);
