// Records what one effect request built, through the engine's two
// observers: every billboard a batcher took and every effect the table took
// in (their classes are read after the request, once they are whole).
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_sound.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/piece_dump.h"

namespace effect_test {

inline std::string ClassName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// How many effects of the class (as ClassName writes it) the table holds.
inline int CountEffectsOf(const std::string& class_name) {
  int n = 0;
  for (const CEffect* e : EffectTable.slots)
    if (e && ClassName(typeid(*e)) == class_name) ++n;
  return n;
}

class ledger_recorder_t {
 public:
  ledger_recorder_t() {
    current_ = this;
    previous_billboard_ = SetBillboardObserver(&OnBillboard);
    previous_table_ = SetEffectTableObserver(&OnEffect);
  }
  ~ledger_recorder_t() {
    SetBillboardObserver(previous_billboard_);
    SetEffectTableObserver(previous_table_);
    current_ = nullptr;
  }
  ledger_recorder_t(const ledger_recorder_t&) = delete;
  ledger_recorder_t& operator=(const ledger_recorder_t&) = delete;

  int billboards = 0;
  std::vector<const CEffect*> effects;

  // How many of the recorded effects are of each class, sounds aside.
  std::map<std::string, int> ClassCounts() const {
    std::map<std::string, int> counts;
    for (const CEffect* e : effects)
      if (!dynamic_cast<const CSoundEffect*>(e)) ++counts[ClassName(typeid(*e))];
    return counts;
  }
  // The delayed sounds as name@delay.
  std::vector<const CSoundEffect*> DelayedSounds() const {
    std::vector<const CSoundEffect*> out;
    for (const CEffect* e : effects)
      if (const auto* s = dynamic_cast<const CSoundEffect*>(e)) out.push_back(s);
    return out;
  }
  bool BuiltAnything() const { return billboards > 0 || !effects.empty(); }

 private:
  static void OnBillboard(const CBillboard&) { ++current_->billboards; }
  static void OnEffect(const CEffect& effect) { current_->effects.push_back(&effect); }

  static inline ledger_recorder_t* current_ = nullptr;
  BillboardObserver previous_billboard_ = nullptr;
  EffectTableObserver previous_table_ = nullptr;
};

}  // namespace effect_test
