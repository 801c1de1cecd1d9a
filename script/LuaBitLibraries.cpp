// The bit32 and flag32 tables of the scripts: 32-bit word operations on Lua
// numbers.
#include <cstdint>
#include <cstdlib>

#include "script/LuaScript.h"

namespace {

using word = std::uint32_t;

// Clears the stack before raising, so callers must not count on their arguments afterwards. The
// abort only satisfies [[noreturn]], since luaL_error is declared as returning int.
[[noreturn]] void Fail(lua_State* L, const char* text) {
  lua_settop(L, 0);
  luaL_error(L, "%s", text);
  std::abort();  // never reached: luaL_error does not return
}

[[noreturn]] void FailInvalid(lua_State* L, const char* table, const char* name) {
  lua_settop(L, 0);
  luaL_error(L, "%s.%s: invalid arguments.", table, name);
  std::abort();
}

// lua_isnumber also accepts strings that convert to numbers, so "12" passes. A start beyond the
// last argument gives true, which makes trailing arguments optional.
bool AllNumbers(lua_State* L, int from) {
  for (int i = from; i <= lua_gettop(L); ++i) {
    if (!lua_isnumber(L, i)) return false;
  }
  return true;
}

// The top bit becomes the sign: 0xFFFFFFFF reaches the script as -1, where PushUnsigned gives
// 4294967295.
int PushSigned(lua_State* L, word w) {
  lua_pushnumber(L, static_cast<double>(static_cast<std::int32_t>(w)));
  return 1;
}

int PushUnsigned(lua_State* L, word w) {
  lua_pushnumber(L, static_cast<double>(w));
  return 1;
}

// The shift distance: the number truncated toward zero, kept within a range
// that every distance test below can tell apart.
int Distance(lua_State* L, int index) {
  const double d = lua_tonumber(L, index);
  // NaN is the only value unequal to itself. It and large values are handled before the cast,
  // because converting a double that does not fit an int is undefined.
  if (d != d) return 0;
  if (d >= 64) return 64;
  if (d <= -64) return -64;
  return static_cast<int>(d);
}

// Folds all arguments from left to right, with op 0 for and, 1 for or and anything else for xor. A
// single argument comes back as its own word, and none is an error. The int result carries the 32
// bits, which PushUnsigned turns back into a word.
int Fold(lua_State* L, const char* name, int op) {
  const int n = lua_gettop(L);
  if (n < 1 || !AllNumbers(L, 1)) FailInvalid(L, "bit32", name);
  word acc = LuaScript::ToWord(L, 1);
  for (int i = 2; i <= n; ++i) {
    const word w = LuaScript::ToWord(L, i);
    acc = op == 0 ? (acc & w) : op == 1 ? (acc | w) : (acc ^ w);
  }
  return acc;
}

int bnot(lua_State* L) {
  if (lua_gettop(L) != 1 || !lua_isnumber(L, 1)) FailInvalid(L, "bit32", "bnot");
  return PushSigned(L, ~LuaScript::ToWord(L, 1));
}
int band(lua_State* L) { return PushUnsigned(L, Fold(L, "band", 0)); }
int bor(lua_State* L) { return PushUnsigned(L, Fold(L, "bor", 1)); }
int bxor(lua_State* L) { return PushUnsigned(L, Fold(L, "bxor", 2)); }
int btest(lua_State* L) {
  lua_pushboolean(L, Fold(L, "btest", 0) != 0);
  return 1;
}

// Checks the two arguments of a rotation or shift; gives x and d.
void TwoArguments(lua_State* L, const char* name, word& x, int& d) {
  if (lua_gettop(L) != 2 || !AllNumbers(L, 1)) FailInvalid(L, "bit32", name);
  x = LuaScript::ToWord(L, 1);
  d = Distance(L, 2);
}

int lrotate(lua_State* L) {
  word x;
  int d;
  TwoArguments(L, "lrotate", x, d);
  // The low five bits also turn a negative distance into the matching left turn: -1 gives 31,
  // which equals one step to the right.
  const unsigned s = static_cast<unsigned>(d) & 31u;
  // Zero needs its own case, since x >> 32 would be undefined for a 32-bit word.
  return PushUnsigned(L, s ? (x << s) | (x >> (32 - s)) : x);
}
int rrotate(lua_State* L) {
  word x;
  int d;
  TwoArguments(L, "rrotate", x, d);
  const unsigned s = static_cast<unsigned>(d) & 31u;
  return PushUnsigned(L, s ? (x >> s) | (x << (32 - s)) : x);
}

// A negative distance shifts the other way, which lets rshift reuse this with the sign flipped.
// Distances of 32 or more either way return 0 first, because C++ leaves such shifts undefined.
word ShiftLeft(word x, int d) {
  if (d >= 32 || d <= -32) return 0;
  return d >= 0 ? x << d : x >> -d;
}

int lshift(lua_State* L) {
  word x;
  int d;
  TwoArguments(L, "lshift", x, d);
  return PushUnsigned(L, ShiftLeft(x, d));
}
int rshift(lua_State* L) {
  word x;
  int d;
  TwoArguments(L, "rshift", x, d);
  return PushUnsigned(L, ShiftLeft(x, -d));
}
int arshift(lua_State* L) {
  word x;
  int d;
  TwoArguments(L, "arshift", x, d);
  word r;
  if (d >= 32) {
    // Every bit is a copy of the sign by now, so the result is all ones or zero.
    r = (x & 0x80000000u) ? 0xFFFFFFFFu : 0;
  } else if (d <= -32) {
    r = 0;
  } else if (d >= 0) {
    // The signed cast makes the shift copy the top bit downwards: 0x80000000 by 4 gives
    // 0xF8000000, where rshift would give 0x08000000.
    r = static_cast<word>(static_cast<std::int32_t>(x) >> d);
  } else {
    r = x << -d;
  }
  return PushUnsigned(L, r);
}

// The mask of a field: widths of 1 to 32 select that many bits; a width that
// passed the range test only by wrapping round selects nothing.
word FieldMask(word width) {
  if (width == 0 || width > 32) return 0;
  // Width 32 is separate because 1u << 32 is undefined; width 4 gives 16 - 1 = 0xF.
  return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// `first` is the stack position of the field number, 2 for extract and 3 for replace; the width
// may follow it and is 1 when left out. The first letter of `name` picks the error text.
void FieldArguments(lua_State* L, const char* name, int first, word& field, word& width) {
  const int n = lua_gettop(L);
  if (n < first || n > first + 1 || !AllNumbers(L, 1)) FailInvalid(L, "bit32", name);
  field = LuaScript::ToWord(L, first);
  width = n == first + 1 ? LuaScript::ToWord(L, first + 1) : 1;
  if (field > 31) {
    Fail(L, name[0] == 'e' ? "bit32.extract: out of range. field >= 32"
                           : "bit32.replace: out of range. field >= 32");
  }
  // Compares the highest bit used: field 28 with width 4 ends at bit 31 and passes, width 5 ends
  // at 32 and fails.
  if (field + width - 1 > 31) {
    Fail(L, name[0] == 'e' ? "bit32.extract: out of range. (field + width) >= 32"
                           : "bit32.replace: out of range. (field + width) >= 32");
  }
}

int extract(lua_State* L) {
  word field, width;
  FieldArguments(L, "extract", 2, field, width);
  const word n = LuaScript::ToWord(L, 1);
  // extract(0xF0, 4, 4) shifts to 0xF and gives 15. A full 32-bit field with its top bit set comes
  // out negative.
  return PushSigned(L, (n >> field) & FieldMask(width));
}
int replace(lua_State* L) {
  word field, width;
  FieldArguments(L, "replace", 3, field, width);
  const word n = LuaScript::ToWord(L, 1);
  const word v = LuaScript::ToWord(L, 2);
  const word mask = FieldMask(width) << field;
  // The new value is cut to the field, so its excess bits cannot spill into neighbours:
  // replace(0xFF, 0x10, 4, 4) has mask 0xF0 and gives 0x0F.
  return PushSigned(L, (n & ~mask) | ((v << field) & mask));
}

// flag32: `first` is the position of the first bit; the value there is taken
// as a number whatever it holds, the later ones must be numbers.
word FlagBits(lua_State* L, const char* name, int first) {
  const int n = lua_gettop(L);
  if (n < first || !lua_isnumber(L, 1) || !AllNumbers(L, first + 1)) {
    FailInvalid(L, "flag32", name);
  }
  word bits = LuaScript::ToWord(L, first);
  for (int i = first + 1; i <= n; ++i) bits |= LuaScript::ToWord(L, i);
  return bits;
}

// Ors all later arguments into the first: up(1, 2, 4) gives 7, and down(7, 2) clears one bit and
// gives 5.
int up(lua_State* L) {
  const word bits = FlagBits(L, "up", 2);
  return PushSigned(L, LuaScript::ToWord(L, 1) | bits);
}
int down(lua_State* L) {
  const word bits = FlagBits(L, "down", 2);
  return PushSigned(L, LuaScript::ToWord(L, 1) & ~bits);
}
int set(lua_State* L) {
  const word bits = FlagBits(L, "set", 3);
  const word flags = LuaScript::ToWord(L, 1);
  // The second argument follows Lua truth, so the number 0 counts as true and sets the bits.
  return PushSigned(L, lua_toboolean(L, 2) ? (flags | bits) : (flags & ~bits));
}
int test(lua_State* L) {
  const word bits = FlagBits(L, "test", 2);
  // True when at least one of the given bits is set, not only when all are.
  lua_pushboolean(L, (LuaScript::ToWord(L, 1) & bits) != 0);
  return 1;
}

const luaL_Reg kBit32[] = {
    {"bnot", bnot},       {"band", band},       {"bor", bor},         {"bxor", bxor},
    {"lrotate", lrotate}, {"rrotate", rrotate}, {"lshift", lshift},   {"rshift", rshift},
    {"arshift", arshift}, {"extract", extract}, {"replace", replace}, {"btest", btest},
    {nullptr, nullptr}};

const luaL_Reg kFlag32[] = {
    {"up", up}, {"down", down}, {"set", set}, {"test", test}, {nullptr, nullptr}};

// Each lua_setfield pops the function it stores and lua_setglobal pops the table, so the stack
// ends as it began. The list must end with a null name, which stops the loop.
void SetTable(lua_State* L, const char* name, const luaL_Reg* functions) {
  lua_newtable(L);
  for (const luaL_Reg* f = functions; f->name; ++f) {
    lua_pushcfunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
  lua_setglobal(L, name);
}

}  // namespace

void LuaScript::OpenBitLibraries(lua_State* L) {
  SetTable(L, "bit32", kBit32);
  SetTable(L, "flag32", kFlag32);
}
