/*
 * Composes service addresses from one configured root and gives the service's page and the local
 * page the same query of product, build type and version. Network permission picks the branch:
 * with it, requests post the stored account in a form and the page comes from the service; without
 * it, a post ends before a client exists and the page is a file on disk. An empty string stands
 * for "no address", and callers test for it before they post or open anything.
 */
#include "app/information_page.h"

#include "app/online_services.h"
#include "app/online_ui.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/net/http_client.h"
#include "platform/net/url_encoding.h"

namespace {

// The stored account block starts with the compressed block's header.
constexpr std::size_t kAccountHeaderBytes = 12;
constexpr std::size_t kMaxInfoAnswer = 4096;
// A longer encoded title is left out whole; cutting it could split a three-character "%xx"
// sequence.
constexpr std::size_t kMaxEncodedTitle = 4095;

}  // namespace

std::string BuildInfoQuery() {
  // Each 32-bit version word holds two 16-bit numbers: an MS word of 0x00020005 gives major=2 and
  // minor=5. The low half of the LS word is not sent.
  const VS_FIXEDFILEINFO* version = GetProgramVersion();
  return online_ui::Format("product=%s&type=%s&major=%d&minor=%d&revision=%d", kServiceProduct, GetBuildWord(),
                           static_cast<int>(version->dwProductVersionMS >> 16),
                           static_cast<int>(version->dwProductVersionMS & 0xFFFF),
                           static_cast<int>(version->dwProductVersionLS >> 16));
}

std::string InfoServiceAddress(const char* path, const char* extra) {
  std::string url = InfoServiceAddress();
  if (url.empty()) return {};
  if (path) url += online_ui::Format("%s/%s", kServiceProduct, path);
  // A root that already carries a query is continued with "&", so BuildInfoQuery does not start a
  // second one.
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += BuildInfoQuery();
  if (extra && *extra) url += online_ui::Format("&%s", extra);
  return url;
}

bool AddAccountField(HttpForm& form) {
  const std::string block = ReadUserAccount();
  // A block of 12 bytes or fewer has nothing behind its header and counts as no account.
  if (block.size() <= kAccountHeaderBytes) return false;
  // The URL-safe form has no line breaks; decoded once it is the plain
  // Base64 text, which the form's own encoding then escapes.
  form.AddField("account", UrlDecode(EncodeBase64(block.data() + kAccountHeaderBytes,
                                                  block.size() - kAccountHeaderBytes, true)));
  return true;
}

bool PostToInfoPage(const char* path, const char* extra, HttpForm& form, std::string& answer, std::size_t limit) {
  answer.clear();
  // The order matters: without network permission the stored account is not even read.
  if (!IsNetworkAllowed() || !AddAccountField(form)) return false;
  const std::string url = InfoServiceAddress(path, extra);
  if (url.empty()) return false;
  HttpClient client;
  if (!client.Post(url, form) || !client.Read(answer, limit)) {
    print_log("PostToInfoPage: %s \"%s\"", client.LastError().c_str(), LoggableUrl(url).c_str());
    // Whatever Read stored before failing is dropped, so a false result comes with an empty
    // answer.
    answer.clear();
    return false;
  }
  return true;
}

bool InfoServiceRequest(const char* path, const char* extra, std::string& answer) {
  HttpForm form;
  return PostToInfoPage(path, extra, form, answer, kMaxInfoAnswer);
}

std::string EncodePageTitle(std::string_view cp932) {
  return PercentEncodeBytes(host::text::cp932_to_utf8(cp932), "!%'()*-./:_~", true);
}

std::string InformationPageAddress() {
  if (IsNetworkAllowed()) {
    const std::string root = InfoServiceAddress();
    return root.empty() ? std::string() : root + "?" + BuildInfoQuery();
  }
  std::string address = host::fs::to_disk_path(std::string_view(DataPathA(g_PathTableA, 4, "index.html")));
  address += '?';
  address += BuildInfoQuery();
  const char* description = GetFileDescription();
  const std::string title = EncodePageTitle(description ? description : "");
  if (!title.empty() && title.size() <= kMaxEncodedTitle) address += "&title=" + title;
  return address;
}

bool ShowInformationPage() {
  const std::string address = InformationPageAddress();
  if (address.empty()) return false;
  if (IsNetworkAllowed()) return host::win::open_url(address);
  // InformationPageAddress has put a "?" after the disk path, so this split yields the bare path
  // and the query without its mark.
  const std::size_t query = address.find('?');
  return host::win::open_local_page(address.substr(0, query), address.substr(query + 1));
}
