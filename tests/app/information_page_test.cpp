// The information page's addresses and the service query, which never carry
// the account.
#include "app/information_page.h"

#include <gtest/gtest.h>

#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/win/headless/headless_win.h"
#include "tests/support/online_settings.h"
#include "tests/support/temp_roots.h"

namespace {

// Builds the expected query from what GetProgramVersion returns, so the tests hold when the
// version changes. Each 32-bit field packs two 16-bit numbers: an MS value of 0x00010002 gives
// major=1 and minor=2. The low half of LS is left out.
std::string Query() {
  const VS_FIXEDFILEINFO* v = GetProgramVersion();
  return "product=solmarch_21&type=" + std::string(GetBuildWord()) +
         "&major=" + std::to_string(v->dwProductVersionMS >> 16) +
         "&minor=" + std::to_string(v->dwProductVersionMS & 0xFFFF) +
         "&revision=" + std::to_string(v->dwProductVersionLS >> 16);
}

TEST(InformationPage, ServiceAddressesJoinTheQuery) {
  test_support::temp_roots_t roots;
  test_support::online_settings_t settings;
  settings.set(true, "", "https://info.test/news/", "player:secret");
  EXPECT_EQ(BuildInfoQuery(), Query());
  EXPECT_EQ(InfoServiceAddress(nullptr, nullptr), "https://info.test/news/?" + Query());
  EXPECT_EQ(InfoServiceAddress("a.php", "x=1"), "https://info.test/news/solmarch_21/a.php?" + Query() + "&x=1");
  settings.set(true, "", "https://info.test/news/?lang=ja", "player:secret");
  // The base already has a '?', so the query joins with '&', while the folder and page still go on
  // the end of the whole text, straight after "ja". The empty extra argument adds no trailing '&'.
  EXPECT_EQ(InfoServiceAddress("a.php", ""), "https://info.test/news/?lang=jasolmarch_21/a.php&" + Query());
  settings.set(true, "", "", "player:secret");
  EXPECT_EQ(InfoServiceAddress("a.php", ""), "");
}

// Titles come in as CP932 and are converted before escaping, so the 0x5C trail byte is not taken
// for a backslash of its own.
TEST(InformationPage, TitlesArePercentEncodedUtf8) {
  // A blank, a double-byte character (U+8868, whose second CP932 byte is '\')
  // and the characters that stay.
  EXPECT_EQ(EncodePageTitle("a b\x95\x5C/:!~"), "a%20b%e8%a1%a8/:!~");
  EXPECT_EQ(EncodePageTitle(""), "");
}

TEST(InformationPage, OpensTheServicesPageOrTheLocalOne) {
  test_support::temp_roots_t roots;
  test_support::online_settings_t settings;
  const std::string data = roots.root(host::fs::folder_t::data);
  ASSERT_TRUE(host::fs::create_folders(data + "doc"));
  ASSERT_TRUE(host::fs::replace_file(data + "doc/index.html", "<html></html>"));

  // The list of opened addresses outlives a single test, so it is emptied for the count below.
  host::win::headless::clear_opened_urls();
  settings.set(true, "", "https://info.test/news/", "player:secret");
  EXPECT_EQ(InformationPageAddress(), "https://info.test/news/?" + Query());
  EXPECT_TRUE(ShowInformationPage());

  // With the first setting false the local page is chosen, though a service address is still set.
  settings.set(false, "", "https://info.test/news/", "player:secret");
  const std::string local = InformationPageAddress();
  // rfind with position 0 matches only at the start, which leaves the title's value open.
  EXPECT_EQ(local.rfind(data + "doc/index.html?" + Query() + "&title=", 0), 0u) << local;
  EXPECT_TRUE(ShowInformationPage());
  const auto urls = host::win::headless::opened_urls();
  // One entry for each ShowInformationPage call; asking for the address alone opens nothing.
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], "https://info.test/news/?" + Query());
  EXPECT_EQ(urls[1].rfind("file://" + data + "doc/index.html?" + Query() + "&title=", 0), 0u) << urls[1];
  for (const std::string& url : urls) EXPECT_EQ(url.find("account"), std::string::npos);

  // Nothing to show without a service address.
  settings.set(true, "", "", "player:secret");
  EXPECT_FALSE(ShowInformationPage());
}

}  // namespace
