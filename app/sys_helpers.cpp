/*
 * Turns HRESULT codes into text for log lines: zero gives a fixed word, a code found in the table
 * gives its symbolic name, and the rest give eight hex digits. The lookup fills a string the
 * caller owns; the second entry point runs it into a small per-thread ring and hands back a plain
 * pointer, ready for a printf-style argument. The table is constant and the ring belongs to its
 * thread, so threads share no changing state here.
 */
#include "app/sys_helpers.h"

#include <cstdio>

namespace {

// Severity 0 marks a success code, so these values are positive: d3d_status(2159) is 0x0876086F.
constexpr HRESULT d3d_status(unsigned code) { return MAKE_HRESULT(0, 0x876, code); }
// Severity 1 sets the top bit, so these are failures: d3d_error(2152) is 0x88760868.
constexpr HRESULT d3d_error(unsigned code) { return MAKE_HRESULT(1, 0x876, code); }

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

void HResultName(std::string& out, HRESULT hr) {
  if (hr == 0) {
    out = "success";
    return;
  }
  // A linear scan in which the first row with the code wins. Success codes other than 0 take this
  // path too, so a value of 1 has no row and comes out as "0x00000001".
  for (const auto& entry : hresult_names) {
    if (entry.code == hr) {
      out = entry.name;
      return;
    }
  }
  // The longest text is "0x", eight digits and the terminator, 11 bytes in all.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(hr));
  out = hex;
}

const char* HResultToText(HRESULT hr) {
  // One ring per thread: a shared ring could be overwritten by another
  // thread between the return and the caller's read.
  static thread_local std::string ring[16];
  static thread_local int index = 0;
  // The step comes before the write, so each call leaves the previous call's text alone, and one
  // log call can take several results. The text of call 1 is replaced by call 17.
  index = (index + 1) % 16;
  HResultName(ring[index], hr);
  // The pointer is taken after the write, because assigning to the string may move its buffer.
  return ring[index].c_str();
}
