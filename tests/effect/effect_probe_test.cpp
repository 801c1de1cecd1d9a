// The probe's journals of the aura, smoke, heal, combo, hit, knife, magic
// circle and pop-up numbers against their reviewed fingerprints.
#include "tests/effect/effect_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "effect/numbers/effect_init.h"
#include "tests/support/golden.h"
#include "tests/support/sha256.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::effect_probe_t;

constexpr int kProbeNumbers[] = {
#include "tests/effect/probe_numbers.inc"
};

TEST_F(EffectDeviceTest, ProbeJournalsKeepTheirFingerprints) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  InitEffectSystem();
  std::string table = "number\trequest\tsha256\n";
  for (int id : kProbeNumbers) {
    int index = 0;
    for (const EffectRequest& request : effect_probe_t::Requests(id)) {
      const std::string journal = effect_probe_t::Journal(request);
      table += std::to_string(id) + "\t" + std::to_string(index++) + "\t" + test_support::sha256_hex(journal) + "\n";
    }
  }
  test_support::expect_golden("tests/effect/golden/probe_journals.tsv", table);
}

// The same request twice gives the same journal: nothing but the seed and
// the request decides it.
TEST_F(EffectDeviceTest, AProbeJournalIsReproducibleAndSeesPiecesAndSounds) {
  InitEffectSystem();
  const EffectRequest request = effect_probe_t::Requests(65)[0];
  const std::string first = effect_probe_t::Journal(request);
  EXPECT_EQ(first, effect_probe_t::Journal(request));
  EXPECT_NE(std::string::npos, first.find("sound sb022 level=100 delay=0"));
  EXPECT_NE(std::string::npos, first.find("effect efEffect::CKnifeSkill"));
  EXPECT_NE(std::string::npos, first.find("CBillboard L5"));
  EXPECT_EQ(64u, test_support::sha256_hex(first).size());
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", test_support::sha256_hex(""));
}

}  // namespace
