// The effect gallery: every registered effect number drawn on the GL device
// at three moments after its request, from one fixed camera, into pages of
// 160 x 90 cells, with a table of each cell's 16 x 9 luminance signature. With
// --expect the signatures are compared (within 2) to a reviewed table, which
// SOLMARCH_UPDATE_GOLDEN=1 rewrites instead.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/smart_ptr.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "effect/numbers/effect_number_list.h"
#include "host/base/headless.h"
#include "host/fs/fs.h"
#include "host/gpu/gpu.h"
#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/image_cache.h"
#include "tools/effect_meshes.h"
#include "tools/effect_pictures.h"
#include "tools/tool_command.h"

namespace effect_gallery {
namespace {

const char* kCommand = "effect-gallery";

// The sides must divide evenly by the signature grid: 160 / 16 and 90 / 9 give blocks of 10 x 10
// pixels. A remainder would leave edge pixels out of the signature. The 16:9 shape must also match
// the aspect given to SetPerspective.
constexpr UINT kCellWidth = 160, kCellHeight = 90;
constexpr int kSignatureColumns = 16, kSignatureRows = 9;
constexpr double kStep = 1.0 / 60;
// The moments shown, in frames of 1/60 s after the request: 0.1, 0.4 and 1.0 s.
constexpr int kFrames[3] = {6, 24, 60};
constexpr int kNumbersPerPage = 8;
// In luminance levels from 0 to 255, per block: a reviewed 40 accepts 38 to 42 and rejects 43.
constexpr int kTolerance = 2;

struct cell_t {
  int number;
  double seconds;
  host::image::picture_t picture;
  std::vector<int> signature;  // kSignatureColumns x kSignatureRows, row by row
};

// Averages the luminance of each block, left to right and top to bottom. The picture must be at
// least 16 x 9 pixels, since a smaller one makes a block side zero and with it the divisor of the
// average.
std::vector<int> Signature(const host::image::picture_t& p) {
  std::vector<int> out;
  const UINT bw = p.width / kSignatureColumns, bh = p.height / kSignatureRows;
  for (int by = 0; by < kSignatureRows; ++by)
    for (int bx = 0; bx < kSignatureColumns; ++bx) {
      std::uint64_t sum = 0;
      for (UINT y = by * bh; y < (by + 1) * bh; ++y)
        for (UINT x = bx * bw; x < (bx + 1) * bw; ++x) {
          const std::uint8_t* t = &p.bgra[(y * p.width + x) * 4];
          // Bytes lie as blue, green, red. The weights add up to 1000, so a result stays within 0
          // to 255. Each pixel is rounded down before it is summed: pure red gives 299 * 255 /
          // 1000 = 76.
          sum += (299u * t[2] + 587u * t[1] + 114u * t[0]) / 1000u;
        }
      out.push_back(static_cast<int>(sum / (bw * bh)));
    }
  return out;
}

// The GL device drawing into a 160 x 90 back buffer, and the fixed camera.
class gallery_device_t {
 public:
  // Must succeed before Draw is called, which uses app_ unchecked. On failure the reason goes into
  // *why, which must not be null.
  bool Start(std::string* why) {
    IDirect3D9* d3d = host::gpu::create_direct3d("gl");
    if (!d3d) {
      *why = "no GL device here";
      return false;
    }
    // app_ is set before SetDevice, so when that call fails the destructor still finds the
    // application and destroys it.
    app_ = new D3DApplication();
    app_->direct3d = d3d;
    g_D3DApplication = app_;
    // A copy, so the shared present parameters keep their own back buffer size.
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    params.BackBufferWidth = kCellWidth;
    params.BackBufferHeight = kCellHeight;
    if (FAILED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL))) {
      *why = "the GL device did not start";
      return false;
    }
    D3DVIEWPORT9 vp{0, 0, kCellWidth, kCellHeight, 0.0f, 1.0f};
    app_->SetViewport(&vp);
    app_->SetPerspective(D3DX_PI / 4, 16.0f / 9.0f, 0.1f, 200.0f);
    // Looks slightly down at a point one unit above the origin, the position DrawNumber passes
    // with each request.
    const D3DXVECTOR3 eye(0, 3, -9), at(0, 1, 0), up(0, 1, 0);
    app_->SetLookAt(&eye, &at, &up);
    // What a battle scene leaves set when it draws its effect layers: blended,
    // depth-tested without depth writes, unlit, the diffuse colour and alpha
    // modulating the picture.
    IDirect3DDevice9* d = app_->device;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source alpha weighs the new colour against the old: white at alpha 0.25 over black gives a
    // quarter of full brightness. Draw does not set these states again.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    return true;
  }
  // app_ is null when no GL device was made, and then there is nothing to undo. Otherwise the
  // global is cleared as well, so it does not keep pointing at a destroyed application.
  ~gallery_device_t() {
    if (!app_) return;
    app_->Destroy();
    g_D3DApplication = nullptr;
  }
  // Declaring the copy constructor suppresses the implicit default one, so it is asked for here.
  // Copies are deleted because two owners would both call Destroy on one application.
  gallery_device_t() = default;
  gallery_device_t(const gallery_device_t&) = delete;
  gallery_device_t& operator=(const gallery_device_t&) = delete;

  // Every effect layer drawn over black; the back buffer read back.
  bool Draw(host::image::picture_t& out) {
    IDirect3DDevice9* device = app_->device;
    // Each picture starts from opaque black and the farthest depth, so nothing drawn for the
    // previous cell shows through or hides the new one.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    UpdateEffectCamera();
    for (int layer = 0; layer < kEffectLayerCount; ++layer) DrawEffectLayer(layer, 0xFFFFFFFF);
    device->EndScene();
    return ReadBackBuffer(out);
  }

 private:
  bool ReadBackBuffer(host::image::picture_t& out) {
    IDirect3DDevice9* device = app_->device;
    // The pixels go through a system-memory surface that the CPU can lock. GetRenderTargetData
    // needs it to match the back buffer in size and format, so the description is read first. The
    // || chain stops at the first failed step, because each step uses what the earlier ones
    // produced.
    com_ptr<IDirect3DSurface9> back, copy;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || FAILED(back->GetDesc(&desc)) ||
        FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)) ||
        FAILED(device->GetRenderTargetData(back, copy)) || FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
      return false;
    out.width = desc.Width;
    out.height = desc.Height;
    out.bgra.resize(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Copied row by row because Pitch, the byte distance between locked rows, can be larger than
      // Width * 4. The copy relies on four bytes per pixel.
      std::memcpy(&out.bgra[y * desc.Width * 4], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                  desc.Width * 4);
      // The fourth byte holds whatever blending left there, or nothing defined in a format without
      // alpha, so it is forced to opaque.
      for (UINT x = 0; x < desc.Width; ++x) out.bgra[(y * desc.Width + x) * 4 + 3] = 255;
    }
    copy->UnlockRect();
    return true;
  }

  D3DApplication* app_ = nullptr;
};

// One number from a fixed seed, drawn at each moment.
bool DrawNumber(gallery_device_t& device, int id, std::vector<cell_t>& cells) {
  // Old effects are dropped and the shared generator is reseeded for each number, so random draws
  // made for earlier numbers do not change this one's pictures.
  DestroyAllEffects();
  ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};
  CEffect* kept = CreateEffectById(GalleryRequest(id, D3DXVECTOR3(0, 0, 0)));
  // A null effect is accepted: the three cells are still drawn and stored, which keeps the
  // three-per-number layout that WritePages needs.
  if (kept && !(kept->m_flags & CEffect::kRegistered)) RegisterEffect(kept, 1);
  int frame = 0;
  for (int target : kFrames) {
    // The frame count carries over between moments, so one run of the effect serves all three: 6
    // updates, then 18 more, then 36 more. kFrames must therefore ascend; a smaller later target
    // would add no updates.
    for (; frame < target; ++frame) {
      // The global and the argument carry the same fixed step instead of measured time.
      EffectFrameTime = kStep;
      UpdateEffects(kStep);
    }
    cell_t cell{id, target * kStep, {}, {}};
    if (!device.Draw(cell.picture)) return false;
    cell.signature = Signature(cell.picture);
    cells.push_back(std::move(cell));
  }
  DestroyAllEffects();
  return true;
}

// Binary mode keeps line ends as given, so the table has the same bytes on each platform. A failed
// open also gives false; the folder must already exist.
bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// Pages of kNumbersPerPage rows (one per number) by three columns (the moments).
bool WritePages(const std::vector<cell_t>& cells, const std::filesystem::path& out, std::string* why) {
  const std::size_t per_page = kNumbersPerPage * std::size(kFrames);
  for (std::size_t first = 0, page = 1; first < cells.size(); first += per_page, ++page) {
    // Cells come three to a number in moment order, so index i lands in column i % 3 and row i /
    // 3. With 30 cells the first page takes 24 and is 480 x 720; the second takes 6 and is only
    // two rows, or 180 pixels, high.
    const std::size_t count = std::min(per_page, cells.size() - first);
    host::image::picture_t sheet;
    sheet.width = kCellWidth * std::size(kFrames);
    sheet.height = kCellHeight * static_cast<UINT>((count + std::size(kFrames) - 1) / std::size(kFrames));
    sheet.bgra.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const host::image::picture_t& p = cells[first + i].picture;
      const UINT ox = static_cast<UINT>(i % std::size(kFrames)) * kCellWidth;
      const UINT oy = static_cast<UINT>(i / std::size(kFrames)) * kCellHeight;
      for (UINT y = 0; y < p.height; ++y)
        std::memcpy(&sheet.bgra[((oy + y) * sheet.width + ox) * 4], &p.bgra[y * p.width * 4], p.width * 4);
    }
    std::vector<std::uint8_t> png;
    if (!host::image::write_png(sheet, false, png, why)) return false;
    char name[32];
    std::snprintf(name, sizeof name, "page_%03zu.png", page);
    if (!WriteWhole(out / name, std::string(png.begin(), png.end()))) {
      *why = "cannot write \"" + (out / name).string() + "\"";
      return false;
    }
  }
  return true;
}

// One decimal tells 0.1, 0.4 and 1.0 apart, but moments that round to the same tenth would share a
// key. Text keys let Compare match rows without comparing doubles.
std::string CellKey(int number, double seconds) {
  char key[32];
  std::snprintf(key, sizeof key, "%d\t%.1f", number, seconds);
  return key;
}

std::string SignatureTable(const std::vector<cell_t>& cells) {
  std::string out = "number\tseconds\tsignature\n";
  for (const cell_t& c : cells) {
    out += CellKey(c.number, c.seconds);
    out += '\t';
    for (std::size_t i = 0; i < c.signature.size(); ++i) {
      if (i) out += ' ';
      out += std::to_string(c.signature[i]);
    }
    out += '\n';
  }
  return out;
}

// Each drawn cell against its reviewed row, within kTolerance per block; a
// cell missing from either side counts too. The differences, one per line.
std::string Compare(const std::vector<cell_t>& cells, const std::string& expected) {
  std::map<std::string, std::vector<int>> rows;
  std::stringstream in(expected);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    // Finds the second tab, so that the first two columns together equal a CellKey: for number 12
    // at 0.4 it is at index 6. In a line without tabs npos + 1 wraps to 0, the search finds
    // nothing again and the line is skipped.
    const std::size_t tab = line.find('\t', line.find('\t') + 1);
    if (tab == std::string::npos) continue;
    std::stringstream values(line.substr(tab + 1));
    std::vector<int> v;
    for (int x; values >> x;) v.push_back(x);
    rows[line.substr(0, tab)] = v;
  }
  std::string differences;
  for (const cell_t& c : cells) {
    const std::string key = CellKey(c.number, c.seconds);
    const auto it = rows.find(key);
    if (it == rows.end()) {
      differences += "no reviewed row for " + key + "\n";
      continue;
    }
    // Sizes are compared first because the loop indexes the reviewed row by the drawn signature's
    // length.
    bool same = it->second.size() == c.signature.size();
    for (std::size_t i = 0; same && i < c.signature.size(); ++i)
      same = std::abs(it->second[i] - c.signature[i]) <= kTolerance;
    if (!same) differences += "differs: " + key + "\n";
    // A matched row is removed even when it differs, so what remains was reviewed but not drawn. A
    // run over fewer numbers than the table holds is therefore reported as different.
    rows.erase(it);
  }
  for (const auto& [key, values] : rows) differences += "not drawn: " + key + "\n";
  return differences;
}

int Run(const tool::args_t& args) {
  std::string numbers_arg, out_arg, expect_arg;
  // Options are read in pairs. An odd last argument is not reached here and is reported after the
  // loop.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--numbers") numbers_arg = args[i + 1];
    else if (args[i] == "--out") out_arg = args[i + 1];
    else if (args[i] == "--expect") expect_arg = args[i + 1];
    else return tool::fail(kCommand, "unknown option \"" + args[i] + "\"");
  }
  if (args.size() % 2 != 0) return tool::fail(kCommand, "option \"" + args.back() + "\" without a value");
  std::vector<int> numbers;
  if (!ParseEffectNumbers(numbers_arg, numbers))
    return tool::fail(kCommand, "--numbers takes numbers 1 to 715 as a list such as \"1-715\" or \"1,5,9-12\"");
  if (out_arg.empty()) return tool::fail(kCommand, "--out names the folder for the pages");
  const std::filesystem::path out = out_arg;
  std::string why;
  // The stand-in pictures and meshes the effects load, under the gallery's
  // own data folder.
  if (!effect_assets::WriteEffectPictures((out / "data" / "bmp" / "effect").string(), &why))
    return tool::fail(kCommand, why);
  // Making these nested folders also makes the output folder itself, which WritePages and
  // WriteWhole do not create.
  if (!effect_assets::WriteEffectMeshes((out / "data" / "mesh" / "obj").string(), &why))
    return tool::fail(kCommand, why);
  host::set_headless(true);
  // The override and the emptied caches come before InitEffectSystem, so that paths or pictures
  // remembered from another data folder do not replace the ones just written.
  host::fs::set_folder_override(host::fs::folder_t::data, std::filesystem::absolute(out / "data").string() + "/");
  host::fs::clear_path_cache();
  ImageCache::Instance().Clear();
  InitEffectSystem();

  std::vector<cell_t> cells;
  {
    gallery_device_t device;
    if (!device.Start(&why)) return tool::fail(kCommand, why);
    // Numbers for which the case table gives nothing are skipped without a message, so the count
    // printed below is taken from the cells and not from this list.
    for (int id : numbers)
      if (EffectCaseTable::Case(id) && !DrawNumber(device, id, cells))
        return tool::fail(kCommand, "cannot read the picture of effect " + std::to_string(id));
    // Effects and cached pictures are released while the device still exists; its destructor runs
    // at the end of this block.
    DestroyAllEffects();
    ImageCache::Instance().Clear();
  }
  if (!WritePages(cells, out, &why)) return tool::fail(kCommand, why);
  const std::string table = SignatureTable(cells);
  // Written before the comparison, so a run that fails it still leaves its pages and table to look
  // at.
  if (!WriteWhole(out / "signatures.tsv", table)) return tool::fail(kCommand, "cannot write the signature table");
  std::printf("%zu cells of %zu numbers\n", cells.size(), cells.size() / std::size(kFrames));
  if (expect_arg.empty()) return 0;
  // The reviewed table is rewritten only on request; its diff is reviewed like code.
  if (const char* update = std::getenv("SOLMARCH_UPDATE_GOLDEN"); update && std::strcmp(update, "1") == 0) {
    // The whole file is replaced, so a run over part of the numbers drops the rows of the others.
    if (!WriteWhole(expect_arg, table)) return tool::fail(kCommand, "cannot write \"" + expect_arg + "\"");
    return 0;
  }
  std::string expected;
  if (!host::fs::read_file(expect_arg, expected)) return tool::fail(kCommand, "cannot read \"" + expect_arg + "\"");
  const std::string differences = Compare(cells, expected);
  if (differences.empty()) return 0;
  std::fputs(differences.c_str(), stderr);
  return tool::fail(kCommand, "the pictures differ from \"" + expect_arg + "\"");
}

// Constructing this object registers the command. The 4 and 6 match the argument counts without
// and with --expect.
const tool::registrar_t kEffectGallery({kCommand, "--numbers LIST --out FOLDER [--expect SIGNATURES.tsv]", 4, 6, Run});

}  // namespace
}  // namespace effect_gallery
