// X-file commands of the data tool: the model as the reader sees it.
#include <cstdio>
#include <string>

#include "base/smart_ptr.h"
#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/gpu/x/d3dx_frame.h"
#include "tools/tool_command.h"

namespace x_info {
namespace {

const char* kCommand = "x-info";

// Goes along the siblings in the loop and down to the children by recursion, so a frame is printed
// before its children, siblings share one depth and a null root prints nothing.
void PrintFrames(const D3DXFRAME* f, int depth) {
  for (; f; f = f->pFrameSibling) {
    std::printf("frame %d %s\n", depth, f->Name && *f->Name ? f->Name : "(no name)");
    PrintFrames(f->pFrameFirstChild, depth + 1);
  }
}

void PrintMeshes(const D3DXFRAME* f) {
  for (; f; f = f->pFrameSibling) {
    // A frame can carry several mesh containers in a chain; each gets its own block of lines.
    for (const D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
      const ID3DXMesh* mesh = c->MeshData.pMesh;
      // A mesh without skin info counts 0 bones, which also keeps the bone loop below from
      // following the null pointer.
      const DWORD bones = c->pSkinInfo ? c->pSkinInfo->GetNumBones() : 0;
      std::printf("mesh %s: %lu vertices, %lu faces, %lu materials, %lu bones\n",
                  c->Name && *c->Name ? c->Name : "(no name)", static_cast<unsigned long>(mesh->GetNumVertices()),
                  static_cast<unsigned long>(mesh->GetNumFaces()), static_cast<unsigned long>(c->NumMaterials),
                  static_cast<unsigned long>(bones));
      const DWORD fvf = mesh->GetFVF();
      // Position is printed for any format. The texture count is a field, not a flag, so one set
      // or several alike print ", uv" once.
      std::printf("  vertex: position%s%s%s\n", fvf & D3DFVF_NORMAL ? ", normal" : "",
                  fvf & D3DFVF_DIFFUSE ? ", colour" : "", (fvf & D3DFVF_TEXCOUNT_MASK) ? ", uv" : "");
      for (DWORD i = 0; i < c->NumMaterials; ++i) {
        const D3DCOLORVALUE& d = c->pMaterials[i].MatD3D.Diffuse;
        const char* texture = c->pMaterials[i].pTextureFilename;
        std::printf("  material %lu: diffuse %.3f %.3f %.3f %.3f, texture %s\n", static_cast<unsigned long>(i), d.r,
                    d.g, d.b, d.a, texture ? texture : "(none)");
      }
      for (DWORD b = 0; b < bones; ++b)
        std::printf("  bone %lu: %s, %lu weights\n", static_cast<unsigned long>(b), c->pSkinInfo->GetBoneName(b),
                    static_cast<unsigned long>(c->pSkinInfo->GetNumBoneInfluences(b)));
    }
    PrintMeshes(f->pFrameFirstChild);
  }
}

// Event records of the program's animation-events data, by set name.
std::string EventsOf(const host::x::file_t& file, const char* set) {
  host::x::guid_t events;
  host::x::guid_t::parse("46787183-A277-4CCB-B4FB-FA4ECA5676F6", events);
  // The first readable record with the set's name wins. Its fields must be read in the order name,
  // mode, count; r.ok is asked after all three, so a record cut short is passed over. Count 3 with
  // mode 1 gives "3 events, holds its last frame".
  for (const host::x::data_t* d : file.top) {
    if (d->type != events) continue;
    host::x::reader_t r(*d);
    const std::string name = r.text();
    const DWORD mode = r.dword();
    const DWORD count = r.dword();
    if (!r.ok || name != set) continue;
    return std::to_string(count) + " events" + (mode == 1 ? ", holds its last frame" : "");
  }
  return "0 events";
}

int Run(const tool::args_t& args) {
  std::string bytes;
  if (!host::fs::read_file(args[0], bytes)) return tool::fail(kCommand, "cannot read \"" + args[0] + "\"");
  host::x::file_t file;
  std::string error;
  // The bytes are read twice: this parse supplies the format flags and the event records, the
  // loader below the frames, meshes and animation sets.
  if (FAILED(host::x::parse(bytes.data(), bytes.size(), file, &error))) return tool::fail(kCommand, error);
  host::x::basic_allocator_t alloc;
  D3DXFRAME* root = nullptr;
  com_ptr<ID3DXAnimationController> controller;
  // The reason goes out once, as the command's own line.
  const host::log_sink_t previous = host::set_log_sink([](const char*) {});
  const HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_MANAGED,
                                                        nullptr, &alloc, nullptr, &root, &controller);
  // Put back before the result is looked at, so the failure return cannot leave the log silenced.
  host::set_log_sink(previous);
  if (FAILED(hr)) return tool::fail(kCommand, host::x::last_load_error());
  std::printf("format: %s%s\n", file.binary ? "binary" : "text", file.compressed ? ", compressed" : "");
  PrintFrames(root, 0);
  PrintMeshes(root);
  // The controller is tested in the loop condition, so a null one simply gives no animation lines.
  for (UINT i = 0; controller && i < controller->GetNumAnimationSets(); ++i) {
    com_ptr<ID3DXAnimationSet> set;
    if (FAILED(controller->GetAnimationSet(i, &set))) continue;
    UINT keys = 0;
    for (UINT a = 0; a < set->GetNumAnimations(); ++a)
      keys += set->GetNumScaleKeys(a) + set->GetNumRotationKeys(a) + set->GetNumTranslationKeys(a);
    std::printf("animation %s: %u tracks, %u keys, %.4g seconds, %s\n", set->GetName(), set->GetNumAnimations(), keys,
                set->GetPeriod(), EventsOf(file, set->GetName()).c_str());
  }
  // Goes through the same allocator the tree was loaded with, and comes after the last walk over
  // the frames.
  D3DXFrameDestroy(root, &alloc);
  return 0;
}

const tool::registrar_t kInfo({kCommand, "FILE", 1, 1, Run});

}  // namespace
}  // namespace x_info
