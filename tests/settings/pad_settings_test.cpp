// The pad settings as start-up reads them and the page writes them.
#include "settings/pad_settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/registry_store.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::settings::pad_identity_t;

TEST(PadSettings, DefaultsAndStoredValues) {
  // The temporary roots stand before the first access to the settings, so the test starts with
  // nothing stored and leaves nothing for the next one.
  test_support::temp_roots_t roots;
  auto s = ostrel::settings::LoadPadSettings();
  EXPECT_TRUE(s.enabled);
  EXPECT_FALSE(s.chosen);
  // "PadState" 0 is written only when already stored.
  EXPECT_EQ(ostrel::settings::SetPadState(0), -1);
  EXPECT_FALSE(RegValueExists("main", "PadState"));
  // 1 is written although nothing was stored before. The call answers 1 when it wrote and -1 when
  // it left the store alone.
  EXPECT_EQ(ostrel::settings::SetPadState(1), 1);
  RegWriteDword("main", "PadEnable", 0);
  s = ostrel::settings::LoadPadSettings();
  // The two flags come from different values: `enabled` follows "PadEnable", now 0, while `chosen`
  // follows "PadState", still 1 from above.
  EXPECT_FALSE(s.enabled);
  EXPECT_TRUE(s.chosen);
  // The same call that was passed over at the start now writes, because "PadState" exists.
  EXPECT_EQ(ostrel::settings::SetPadState(0), 1);
  EXPECT_FALSE(ostrel::settings::LoadPadSettings().chosen);
}

TEST(PadSettings, TheIdentityKindFollowsTheStoredSize) {
  test_support::temp_roots_t roots;
  // The first flag is `enabled`, the second `chosen`. Only the second decides whether the identity
  // is looked up.
  const ostrel::settings::pad_settings_t chosen{true, true};
  EXPECT_EQ(ostrel::settings::LoadPadIdentity({true, false}).kind, pad_identity_t::not_chosen);
  EXPECT_EQ(ostrel::settings::LoadPadIdentity(chosen).kind, pad_identity_t::nothing_stored);

  pad_identity_t port;
  port.kind = pad_identity_t::port;
  port.port_number = 3;
  ASSERT_TRUE(ostrel::settings::SetPadIdentity(port));
  pad_identity_t read = ostrel::settings::LoadPadIdentity(chosen);
  EXPECT_EQ(read.kind, pad_identity_t::port);
  EXPECT_EQ(read.port_number, 3u);
  // Pads not chosen: the stored identity is not read.
  EXPECT_EQ(ostrel::settings::LoadPadIdentity({true, false}).kind, pad_identity_t::not_chosen);

  pad_identity_t guid;
  guid.kind = pad_identity_t::guid;
  // The bytes 1 to 16 are all different, so a swapped or shortened copy would show in the
  // comparison.
  for (int i = 0; i < 16; ++i) guid.instance[i] = static_cast<std::uint8_t>(i + 1);
  // This replaces the stored port: there is one identity at a time, and reading it back gives the
  // kind stored last.
  ASSERT_TRUE(ostrel::settings::SetPadIdentity(guid));
  read = ostrel::settings::LoadPadIdentity(chosen);
  EXPECT_EQ(read.kind, pad_identity_t::guid);
  EXPECT_EQ(std::memcmp(read.instance, guid.instance, 16), 0);

  // Any other size counts as nothing stored.
  for (DWORD size : {1u, 8u, 15u, 20u}) {
    // The array is as long as the largest size tried. 15 and 20 lie on either side of the 16 bytes
    // of a GUID, so neither a short nor a long record passes for one.
    const std::uint8_t bytes[20] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    RegWriteValue(HKEY_CURRENT_USER, "main", "PadIdentity", REG_BINARY, bytes, size);
    EXPECT_EQ(ostrel::settings::LoadPadIdentity(chosen).kind, pad_identity_t::nothing_stored) << size;
  }
  // An identity without a port or a GUID set has nothing to store and is refused.
  EXPECT_FALSE(ostrel::settings::SetPadIdentity(pad_identity_t{}));
}

}  // namespace
