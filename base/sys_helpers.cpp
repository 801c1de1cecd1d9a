/*
 * Turns error codes, version data, text and byte counts into forms that the log and other callers
 * can use, and adds a CRC, DPI lookups and one shared lock. Version data flows from constants and
 * a small string table through one fixed-info record and one lookup, and the packed number,
 * revision letter and display text are derived from those. Texts that stay the same for the whole
 * run are built on the first call and kept in function statics. Texts that vary go into small
 * per-thread rings, so those pointers last only for a limited number of further calls. The
 * wide-text functions share one way of reading a pointer and length, and return strings of their
 * own.
 */
#include "base/sys_helpers.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/fs/fs.h"
#include "host/sys/sys.h"
#include "host/text/text.h"
#include "host/win/win.h"

namespace {

// Success codes with the Direct3D facility 0x876: the top bit is clear, so SUCCEEDED holds for
// them. d3d_status(2159) is 0x0876086F.
constexpr HRESULT d3d_status(unsigned code) { return MAKE_HRESULT(0, 0x876, code); }
// The same facility with the failure bit set: d3d_error(2152) is 0x88760868. Status and error
// codes with the same low number therefore stay distinct.
constexpr HRESULT d3d_error(unsigned code) { return MAKE_HRESULT(1, 0x876, code); }

// One row of the table that HResultName searches from the top by the full 32-bit code.
struct hresult_name_t {
  HRESULT code;
  const char* name;
};

// The codes that have no system text here: Direct3D 9, D3DX 9 and COM.
constexpr hresult_name_t hresult_names[] = {
    {d3d_status(2159), "D3DOK_NOAUTOGEN"},
    {d3d_status(2165), "S_NOT_RESIDENT"},
    {d3d_status(2166), "S_RESIDENT_IN_SHARED_MEMORY"},
    {d3d_status(2167), "S_PRESENT_MODE_CHANGED"},
    {d3d_status(2168), "S_PRESENT_OCCLUDED"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {d3d_error(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {d3d_error(540), "D3DERR_WASSTILLDRAWING"},
    {d3d_error(900), "D3DXFERR_BADOBJECT"},
    {d3d_error(901), "D3DXFERR_BADVALUE"},
    {d3d_error(902), "D3DXFERR_BADTYPE"},
    {d3d_error(903), "D3DXFERR_NOTFOUND"},
    {d3d_error(904), "D3DXFERR_NOTDONEYET"},
    {d3d_error(905), "D3DXFERR_FILENOTFOUND"},
    {d3d_error(906), "D3DXFERR_RESOURCENOTFOUND"},
    {d3d_error(907), "D3DXFERR_BADRESOURCE"},
    {d3d_error(908), "D3DXFERR_BADFILETYPE"},
    {d3d_error(909), "D3DXFERR_BADFILEVERSION"},
    {d3d_error(910), "D3DXFERR_BADFILEFLOATSIZE"},
    {d3d_error(911), "D3DXFERR_BADFILE"},
    {d3d_error(912), "D3DXFERR_PARSEERROR"},
    {d3d_error(913), "D3DXFERR_BADARRAYSIZE"},
    {d3d_error(914), "D3DXFERR_BADDATAREFERENCE"},
    {d3d_error(915), "D3DXFERR_NOMOREOBJECTS"},
    {d3d_error(916), "D3DXFERR_NOMOREDATA"},
    {d3d_error(917), "D3DXFERR_BADCACHEFILE"},
    {d3d_error(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {d3d_error(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {d3d_error(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {d3d_error(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {d3d_error(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {d3d_error(2077), "D3DERR_TOOMANYOPERATIONS"},
    {d3d_error(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {d3d_error(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {d3d_error(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {d3d_error(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {d3d_error(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {d3d_error(2087), "D3DERR_DRIVERINTERNALERROR"},
    {d3d_error(2150), "D3DERR_NOTFOUND"},
    {d3d_error(2151), "D3DERR_MOREDATA"},
    {d3d_error(2152), "D3DERR_DEVICELOST"},
    {d3d_error(2153), "D3DERR_DEVICENOTRESET"},
    {d3d_error(2154), "D3DERR_NOTAVAILABLE"},
    {d3d_error(2155), "D3DERR_INVALIDDEVICE"},
    {d3d_error(2156), "D3DERR_INVALIDCALL"},
    {d3d_error(2157), "D3DERR_DRIVERINVALIDCALL"},
    {d3d_error(2160), "D3DERR_DEVICEREMOVED"},
    {d3d_error(2164), "D3DERR_DEVICEHUNG"},
    {d3d_error(2171), "D3DERR_UNSUPPORTEDOVERLAY"},
    {d3d_error(2172), "D3DERR_UNSUPPORTEDOVERLAYFORMAT"},
    {d3d_error(2173), "D3DERR_CANNOTPROTECTCONTENT"},
    {d3d_error(2174), "D3DERR_UNSUPPORTEDCRYPTO"},
    {d3d_error(2180), "D3DERR_PRESENT_STATISTICS_DISJOINT"},
    {d3d_error(2900), "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {d3d_error(2901), "D3DXERR_INVALIDMESH"},
    {d3d_error(2902), "D3DXERR_CANNOTATTRSORT"},
    {d3d_error(2903), "D3DXERR_SKINNINGNOTSUPPORTED"},
    {d3d_error(2904), "D3DXERR_TOOMANYINFLUENCES"},
    {d3d_error(2905), "D3DXERR_INVALIDDATA"},
    {d3d_error(2906), "D3DXERR_LOADEDMESHASNODATA"},
    {d3d_error(2907), "D3DXERR_DUPLICATENAMEDFRAGMENT"},
    {d3d_error(2908), "D3DXERR_CANNOTREMOVELASTITEM"},
};

}  // namespace

// Replaces whatever out held. Zero is answered before the table is searched, and a code without a
// row comes out as hex, so out is never left empty: S_FALSE, which has no row, gives "0x00000001".
void HResultName(std::string& out, HRESULT hr) {
  if (hr == 0) {
    out = "success";
    return;
  }
  for (const auto& entry : hresult_names) {
    if (entry.code == hr) {
      out = entry.name;
      return;
    }
  }
  // Ten characters and the closing zero fit. The cast to unsigned prints a failure code, which is
  // a negative HRESULT, as its plain eight digits.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(hr));
  out = hex;
}

// The returned text stays valid until the same thread has made 16 more calls, so one print can
// hold several results. A caller that keeps the text longer must copy it.
const char* HResultToText(HRESULT hr) {
  // One ring per thread: a shared ring could be overwritten by another
  // thread between the return and the caller's read.
  // Plain bytes: still there for lines logged while the thread ends.
  static thread_local char ring[16][48];
  // Advanced before use, so a call never writes over the text that the call before it returned.
  static thread_local int index = 0;
  index = (index + 1) % 16;
  std::string name;
  HResultName(name, hr);
  // The name is a local string that dies on return, hence the copy into the ring. A text longer
  // than 47 characters would be cut, still with its closing zero.
  std::snprintf(ring[index], sizeof ring[index], "%s", name.c_str());
  return ring[index];
}

// ---- Executable and version ----

namespace {

// The program's own version, in place of a version resource.
constexpr WORD version_major = 1;
// Shown with two digits in the version text. The packed number keeps only its low 8 bits.
constexpr WORD version_minor = 0;
// Zero stands for a release without a letter; 1 is shown as "a", 2 as "b".
constexpr WORD version_revision = 0;

// A name and value pair standing in for a string entry of a version resource. GetVersionString
// finds it by exact name.
struct version_string_t {
  const char* name;
  const char* value;
};
constexpr version_string_t version_strings[] = {
    {"FileDescription", "solmarch"},
    {"ProductName", "solmarch_21"},
    {"CompanyName", "VorleskWorks"},
    {"LegalCopyright", "VorleskWorks"},
};

}  // namespace

// The path is worked out once, on the first call; later calls return the same pointer, which the
// caller must not free.
const char* GetModulePath() {
  static const std::string path = host::fs::to_program_path(host::fs::executable_path());
  return path.c_str();
}

// The file name without folders and without its last extension: "C:\\dir\\app.exe" gives "app". It
// is also the fallback text for an empty description or product name.
const char* GetModuleName() {
  static const std::string name = [] {
    std::string path = GetModulePath();
    // CP932 trail bytes may be 0x5C: find the last separator by walking.
    std::size_t slash = std::string::npos;
    for (std::size_t i = 0; i < path.size(); i += host::text::char_length(path, i))
      if (path[i] == '\\' || path[i] == '/') slash = i;
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // A plain byte search is enough here, since a CP932 trail byte is never 0x2E. A dot in first
    // place starts the name rather than an extension, so such a name is kept whole.
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
  }();
  return name.c_str();
}

// File and product version carry the same numbers. Major and minor are the high and low words of
// the MS field, and the revision is the high word of the LS field; each reader below unpacks them
// by that layout.
const VS_FIXEDFILEINFO* GetProgramVersion() {
  static const VS_FIXEDFILEINFO info = {
      0xFEEF04BD,
      0x00010000,
      static_cast<DWORD>(version_major) << 16 | version_minor,
      static_cast<DWORD>(version_revision) << 16,
      static_cast<DWORD>(version_major) << 16 | version_minor,
      static_cast<DWORD>(version_revision) << 16,
      0x3F,
      0,
      0x40004,  // VOS_NT_WINDOWS32
      1,        // VFT_APP
      0,
      0,
      0};
  return &info;
}

// Major in the top byte, minor in the next, revision in the low 16 bits: 1.0 without a revision
// gives 0x01000000. Packed values compare in version order as long as major and minor stay below
// 256.
DWORD GetPackedProgramVersion() {
  const VS_FIXEDFILEINFO* info = GetProgramVersion();
  if (!info) return 0;
  DWORD major = HIWORD(info->dwProductVersionMS);
  DWORD minor = LOWORD(info->dwProductVersionMS);
  DWORD revision = HIWORD(info->dwProductVersionLS);
  return (major & 0xFF) << 24 | (minor & 0xFF) << 16 | revision;
}

// Adding 96 maps 1 to 'a' and 26 to 'z', so revisions are meant to stay within 26. Revision 0
// gives a blank, where GetVersionText adds nothing at all.
char GetRevisionLetter() {
  const VS_FIXEDFILEINFO* info = GetProgramVersion();
  WORD revision = info ? HIWORD(info->dwProductVersionLS) : 0;
  return revision == 0 ? ' ' : static_cast<char>(revision + 96);
}

// The match is case-sensitive. A null or unknown name gives an empty string, which the getters
// below take as the sign to use their fallback.
std::string GetVersionString(const char* name) {
  if (!name) return {};
  for (const auto& entry : version_strings)
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  return {};
}

const char* GetFileDescription() {
  static const std::string text = [] {
    // An empty entry falls back to the module name, so the caller gets a usable text even if the
    // table loses this row.
    std::string s = GetVersionString("FileDescription");
    return s.empty() ? std::string(GetModuleName()) : s;
  }();
  return text.c_str();
}

const char* GetProductName() {
  static const std::string text = [] {
    std::string s = GetVersionString("ProductName");
    return s.empty() ? std::string(GetModuleName()) : s;
  }();
  return text.c_str();
}

const char* GetCompanyName() {
  static const std::string text = [] {
    std::string s = GetVersionString("CompanyName");
    return s.empty() ? std::string("VorleskWorks") : s;
  }();
  return text.c_str();
}

// Reads the table directly, without the module-name fallback of GetFileDescription, and converts
// the CP932 texts to wide ones.
VersionInfoW GetVersionInfoW() {
  VersionInfoW info;
  info.description = host::text::cp932_to_wide(GetVersionString("FileDescription"));
  info.copyright = host::text::cp932_to_wide(GetVersionString("LegalCopyright"));
  if (const VS_FIXEDFILEINFO* fixed = GetProgramVersion()) {
    info.major = HIWORD(fixed->dwProductVersionMS);
    info.minor = LOWORD(fixed->dwProductVersionMS);
    info.revision = HIWORD(fixed->dwProductVersionLS);
  }
  return info;
}

const std::wstring& GetVersionText() {
  static const std::wstring text = [] {
    VersionInfoW info = GetVersionInfoW();
    wchar_t buffer[1024];
    std::wstring letter = info.revision ? std::wstring(1, static_cast<wchar_t>(info.revision + 96)) : L"";
    std::swprintf(buffer, 1024, L"%ls Ver.%d.%02d%ls%lsCopyright %ls", info.description.c_str(), info.major,
                  info.minor, letter.c_str(), L"\r\n", info.copyright.c_str());
    return std::wstring(buffer);
  }();
  return text;
}

// ---- Code pages ----

std::wstring MultiByteToWide(UINT code_page, const char* text, int length, multibyte_to_wide_t convert) {
  if (!text || length == 0 || !convert) return {};
  // A negative length means zero-terminated text. The terminator is not counted, so the result
  // gets no extra zero at its end.
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (length == 0) return {};
  // The first call has no output buffer and only asks for the size; the second one converts.
  int n = convert(code_page, 0, text, length, nullptr, 0);
  if (n <= 0) return {};  // no other converter exists here for unknown code pages
  std::wstring out(static_cast<std::size_t>(n) + 10, L'\0');
  int written = convert(code_page, 0, text, length, out.data(), n + 10);
  // Cuts off the spare room down to what was really written. A failed second call leaves an empty
  // string.
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

// The reverse of MultiByteToWide with the same length rules and the same two calls. The last two
// arguments are null, so the caller is not told when a character had to be replaced.
std::string WideToMultiByte(UINT code_page, const wchar_t* text, int length) {
  if (!text || length == 0) return {};
  if (length < 0) length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  int n = WideCharToMultiByte(code_page, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 10, '\0');
  int written = WideCharToMultiByte(code_page, 0, text, length, out.data(), n + 10, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

HMODULE GetMlangModule() { return nullptr; }
HMODULE GetKernel32Module() { return nullptr; }
// Ignores its argument and answers FALSE, so callers see that no directory was set.
BOOL SetDllDirectorySafe(const char*) { return 0; }

// ---- Wide-text clean-up ----

namespace {

// The view borrows the caller's text and must not outlive it. A positive length is trusted as
// given: the text then needs no terminator, and zeros inside it count as characters.
std::wstring_view wide_view(const wchar_t* text, int length) {
  if (!text || length == 0) return {};
  return std::wstring_view(text, length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length));
}

// Tab to carriage return, next line (0x85), no-break space (0xA0) and the ideographic space
// (0x3000) count besides the plain space. The first two groups are control characters too, an
// overlap ControlCharsToBlanks relies on.
bool is_blank(wchar_t c) {
  return c == L' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x3000;
}

bool is_control(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// Both loops stop where begin meets end, so a text of nothing but blanks gives an empty string.
std::wstring TrimBlanksW(const wchar_t* text, int length) {
  std::wstring_view view = wide_view(text, length);
  std::size_t begin = 0;
  std::size_t end = view.size();
  while (begin < end && is_blank(view[begin])) ++begin;
  while (end > begin && is_blank(view[end - 1])) --end;
  return std::wstring(view.substr(begin, end - begin));
}

// CR LF, a lone CR and a lone LF each become one CR LF, so running it twice changes nothing more.
// LF followed by CR counts as two breaks.
std::wstring NormalizeLineBreaksW(const wchar_t* text, int length) {
  std::wstring_view view = wide_view(text, length);
  std::wstring out;
  out.reserve(view.size());
  for (std::size_t i = 0; i < view.size(); ++i) {
    if (view[i] == L'\r' || view[i] == L'\n') {
      if (view[i] == L'\r' && i + 1 < view.size() && view[i + 1] == L'\n') ++i;
      out += L"\r\n";
    } else {
      out += view[i];
    }
  }
  return out;
}

// A control character that is also a blank becomes a space, other control characters are dropped,
// and the rest passes through, including 0xA0 and 0x3000. "a", CR, LF, "b", 0x01, "c" gives "a
// bc".
std::wstring ControlCharsToBlanks(const wchar_t* text, int length) {
  std::wstring_view view = wide_view(text, length);
  std::wstring out;
  out.reserve(view.size());
  for (std::size_t i = 0; i < view.size(); ++i) {
    wchar_t c = view[i];
    if (!is_control(c)) {
      out += c;
    } else if (is_blank(c)) {
      // Skips the LF of a pair, so one line break gives one space rather than two.
      if (c == L'\r' && i + 1 < view.size() && view[i + 1] == L'\n') ++i;
      out += L' ';
    }
  }
  return out;
}

// ---- Text tests ----

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  // The length test must come first: with a longer tail the subtraction would wrap around and
  // substr would throw.
  return text.size() >= tail.size() && host::text::equal_no_case(text.substr(text.size() - tail.size()), tail);
}

// ---- Sizes, memory, CRC ----

void FormatByteSize(char* buffer, std::size_t size, std::uint64_t value) {
  static const char* const units[] = {"byte", "KB", "MB", "GB", "TB", "PB", "EB"};
  int unit = 0;
  std::uint64_t low_bits = 0;
  while (value >= 1024 && unit < 6) {
    // Keeps the value from before the shift. After the last round its low 10 bits are the
    // remainder in 1024ths of the chosen unit.
    low_bits = value & 0xFFFFFFFFu;
    value >>= 10;
    ++unit;
  }
  // Bytes and KB are shown whole, with the remainder dropped: 1,536 gives "1KB".
  if (unit <= 1) {
    std::snprintf(buffer, size, "%llu%s", static_cast<unsigned long long>(value), units[unit]);
  } else {
    // Hundredths, rounded down: 1,572,864 ends with value 1 and low bits 1,536, so 512 * 100 /
    // 1024 gives 50 and the text "1.50MB". The largest remainder, 1,023, gives 99, so there is
    // never a carry into the whole part.
    std::uint64_t fraction = ((low_bits & 1023) * 100) >> 10;
    std::snprintf(buffer, size, "%llu.%02llu%s", static_cast<unsigned long long>(value),
                  static_cast<unsigned long long>(fraction), units[unit]);
  }
}

// Four buffers per thread: a result is overwritten by the fourth call after it on the same thread.
const char* FormatByteSizeText(std::int64_t value) {
  static thread_local char buffers[4][32];
  static thread_local int next = 0;
  char* buffer = buffers[next];
  next = (next + 1) % 4;
  if (value >= 0) {
    FormatByteSize(buffer, 32, static_cast<std::uint64_t>(value));
  } else {
    // INT64_MIN has no positive counterpart, and negating it would overflow, so INT64_MAX takes
    // its place; it prints as "-7.99EB".
    std::uint64_t magnitude =
        value == INT64_MIN ? static_cast<std::uint64_t>(INT64_MAX) : static_cast<std::uint64_t>(-value);
    buffer[0] = '-';
    FormatByteSize(buffer + 1, 31, magnitude);
  }
  return buffer;
}

std::uint64_t GetTotalPhysicalMemory() { return host::sys::physical_memory(); }

// Each piece continues from the CRC of the one before, so the result equals a single pass over the
// whole data. Size 0 gives 0.
std::uint32_t Crc32(const void* data, std::size_t size) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto* bytes = static_cast<const Bytef*>(data);
  // zlib takes at most a 32-bit count at a time.
  while (size > 0) {
    // At most 1 GiB a round, which fits zlib's count: 3 GiB takes three rounds.
    const uInt n = static_cast<uInt>(std::min<std::size_t>(size, 0x40000000u));
    crc = ::crc32(crc, bytes, n);
    bytes += n;
    size -= n;
  }
  return static_cast<std::uint32_t>(crc);
}

// The caller must supply at least 128 readable bytes, as no size is passed to check.
std::uint32_t Crc32Of128(const void* block) { return Crc32(block, 128); }

// ---- DPI ----

DpiXY GetMonitorDpi(HMONITOR monitor, HWND window) {
  // Without a monitor: the window's, or the primary one without a window.
  if (!monitor) monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  UINT x = 0, y = 0;
  if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)))
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  // A display that reports none, as the headless one may.
  return {96, 96};
}

// Scale 1.0 is 96 DPI, so 144 gives 1.5. A window on no monitor yields null here, and
// GetMonitorDpi then turns to the primary one.
DpiScale GetWindowDpiScale(HWND window) {
  const DpiXY dpi = GetMonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), window);
  return {static_cast<float>(dpi.x) / 96.0f, static_cast<float>(dpi.y) / 96.0f};
}

// ---- Locks ----

std::mutex& GetBattleTextLock() {
  // Made on the first call, which the language keeps to one thread, and shared by all callers. It
  // is not recursive: a thread that holds it must not lock it again.
  static std::mutex lock;
  return lock;
}
