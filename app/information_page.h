// The information page and the requests to the maker's information service.
// The page opens in the user's own browser (there is no browser inside the
// window): the service's page when network use is allowed, else the local
// "doc\index.html". The requests post the stored account in their HTTPS body;
// no address ever carries it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct HttpForm;

// "product=%s&type=%s&major=%d&minor=%d&revision=%d" of this build.
std::string BuildInfoQuery();

// The address of a page of the information service ("InfoServiceAddress"):
// with a path, the product's folder and the path below the root; then "?" (or
// "&" when there is one already) and BuildInfoQuery, then "&" and `extra`
// when it is not empty. Empty when no service address is configured.
std::string InfoServiceAddress(const char* path, const char* extra);

// The stored account as the form field "account": standard Base64 of the
// block after its 12-byte header, without line breaks. False when none is
// stored.
bool AddAccountField(HttpForm& form);

// Posts the form with the account to a page of the information service
// (InfoServiceAddress of path and extra) and reads its answer, at most
// `limit` bytes, into `answer`, which is emptied first. False, without any
// traffic, when network use is not allowed, no account is stored or no
// service address is configured; false when the request fails.
bool PostToInfoPage(const char* path, const char* extra, HttpForm& form, std::string& answer, std::size_t limit);

// A request to a page of the information service with the account alone;
// the answer holds at most 4,096 bytes.
bool InfoServiceRequest(const char* path, const char* extra, std::string& answer);

// The page title's percent-encoding: the UTF-8 bytes of a CP932 text, where
// ASCII letters, digits and ! % ' ( ) * - . / : _ ~ stay and every other
// byte becomes "%" and two lower-case hexadecimal digits.
std::string EncodePageTitle(std::string_view cp932);

// The address the information page shows: the service's root with the query,
// or, without network use, the local page's disk path with the query and the
// program's encoded title. Empty when there is nothing to show.
std::string InformationPageAddress();
// Opens the information page in the user's browser; false when there is
// nothing to show or it cannot be opened.
bool ShowInformationPage();
