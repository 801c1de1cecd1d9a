#include "app/screenshot.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <vector>

#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "host/fs/fs.h"
#include "host/gpu/image/d3dx_image.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"

DWORD g_CaptureFormat = D3DXIFF_PNG;

namespace {

// What the format's file holds: the writers cover BMP, JPEG and PNG (a DIB
// is a BMP file); the others are written as PNG.
D3DXIMAGE_FILEFORMAT WrittenFormat(DWORD format) {
  switch (format) {
    case D3DXIFF_BMP:
    case D3DXIFF_DIB: return D3DXIFF_BMP;
    case D3DXIFF_JPG: return D3DXIFF_JPG;
    default: return D3DXIFF_PNG;
  }
}

// The game area of render target 0 encoded in the format.
bool Capture(D3DXIMAGE_FILEFORMAT format, std::vector<std::uint8_t>& bytes) {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device) return false;
  com_ptr<IDirect3DSurface9> target;
  if (FAILED(device->GetRenderTarget(0, &target)) || !target) return false;
  D3DSURFACE_DESC desc{};
  target->GetDesc(&desc);
  // The letterbox: the viewport of the device record, inside the target.
  const D3DVIEWPORT9& vp = g_D3DApplication->viewport;
  RECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
            static_cast<LONG>(vp.Y + vp.Height)};
  if (vp.Width == 0 || vp.Height == 0 || area.right > static_cast<LONG>(desc.Width) ||
      area.bottom > static_cast<LONG>(desc.Height))
    area = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  return SUCCEEDED(D3DXSaveSurfaceToFileInMemory(bytes, format, target, nullptr, &area));
}

// Creates the file only when no file of that name exists, and writes every
// byte to disk; a file that could not be written whole is removed again.
// *taken tells that the name was in use.
bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool* taken) {
  namespace mode = host::fs::open_mode;
  *taken = false;
  host::fs::file_t file;
  if (!file.open(path, mode::write | mode::create | mode::exclusive)) {
    *taken = file.last_error() == host::fs::file_error_t::exists;
    return false;
  }
  std::size_t written = 0;
  const bool ok = file.write_all(bytes.data(), bytes.size(), written) && file.sync();
  file.close();
  if (!ok) host::fs::remove_file(path);
  return ok;
}

bool HasExtension(const std::wstring& name) {
  const std::size_t slash = name.find_last_of(L"\\/");
  const std::size_t dot = name.find_last_of(L'.');
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace

std::tm (*g_ScreenshotClock)() = &LocalNow;

const wchar_t* CaptureExtension(DWORD format) {
  switch (format) {
    case D3DXIFF_BMP: return L".bmp";
    case D3DXIFF_JPG: return L".jpg";
    case D3DXIFF_PNG: return L".png";
    case D3DXIFF_DDS: return L".dds";
    case D3DXIFF_DIB: return L".dib";
    default: return L".";
  }
}

bool SaveScreenshot(wchar_t* name) {
  std::vector<std::uint8_t> bytes;
  if (!Capture(WrittenFormat(g_CaptureFormat), bytes)) return false;
  const wchar_t* extension = CaptureExtension(g_CaptureFormat);

  if (name && name[0]) {
    std::wstring path(name, wcsnlen(name, kScreenshotNameSize - 1));
    if (!HasExtension(path)) path += extension;
    const std::string disk = host::fs::to_disk_path(std::wstring_view(path));
    const std::string folder = host::fs::parent_path(disk);
    if (!folder.empty() && !host::fs::create_folders(folder)) return false;
    return host::fs::replace_file(disk, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  std::vector<wchar_t> folder(kDataPathSize);
  if (!FormatDataPathW(folder.data(), g_PathTableW, 0, L"ss")) return false;
  const std::string diskFolder = host::fs::to_disk_path(std::wstring_view(folder.data()));
  if (!host::fs::create_folders(diskFolder)) return false;

  const std::tm now = g_ScreenshotClock();
  wchar_t stamp[64];
  std::swprintf(stamp, 64, L"%02d%02d%02d_%02d%02d%02d", now.tm_year % 100, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                now.tm_min, now.tm_sec);
  // A name already taken (also by a file made between the test and the
  // create) moves on to the next counter.
  for (int counter = 0; counter < 100000; ++counter) {
    std::wstring path = folder.data();
    path += L'\\';
    path += stamp;
    if (counter) path += L"(" + std::to_wstring(counter) + L")";
    path += extension;
    const std::string disk = host::fs::to_disk_path(std::wstring_view(path));
    if (host::fs::exists(disk)) continue;
    bool taken = false;
    if (WriteNewFile(disk, bytes, &taken)) {
      if (name && path.size() < static_cast<std::size_t>(kScreenshotNameSize))
        std::wcscpy(name, path.c_str());
      return true;
    }
    if (!taken) return false;
  }
  return false;
}

bool SaveScreenshotTo(const std::string& disk_path) {
  std::string lower = disk_path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto endsWith = [&lower](const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
  };
  D3DXIMAGE_FILEFORMAT format = D3DXIFF_PNG;
  if (endsWith(".bmp")) format = D3DXIFF_BMP;
  if (endsWith(".jpg") || endsWith(".jpeg")) format = D3DXIFF_JPG;
  std::vector<std::uint8_t> bytes;
  if (!Capture(format, bytes)) {
    print_log("SaveScreenshotTo: the render target cannot be read \"%s\"", disk_path.c_str());
    return false;
  }
  // Like a named screenshot, the file's folder is made with all missing parents.
  const std::string folder = host::fs::parent_path(disk_path);
  if (!folder.empty() && !host::fs::create_folders(folder)) {
    print_log("SaveScreenshotTo: the folder cannot be made \"%s\"", folder.c_str());
    return false;
  }
  return host::fs::replace_file(disk_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
