// Software skinning of a field full of models: 200 models of 5,000 vertices
// and 40 bones, each posed differently, skinned once per frame on one thread
// and then by the worker pool inside a field update batch.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/sys/sys.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "bench/short_run.h"

namespace {

int g_models = 200;  // 2 in a short run
constexpr int kColumns = 100, kRows = 50;  // 5,000 vertices
constexpr int kBones = 40;
int g_frames = 30;  // 1 in a short run

// A grid bent by a chain of 40 bones; every vertex weighs on two of them.
std::string ModelText() {
  std::string x = "xof 0303txt 0032\nAnimTicksPerSecond { 30; }\nFrame Root {\n";
  x += "Mesh Grid {\n" + std::to_string(kColumns * kRows) + ";\n";
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      x += std::to_string(c * 0.1) + ";" + std::to_string(r * 0.8) + ";0.0;" +
           (r == kRows - 1 && c == kColumns - 1 ? ";\n" : ",\n");
  const int quads = (kColumns - 1) * (kRows - 1);
  x += std::to_string(quads) + ";\n";
  int written = 0;
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c + 1 < kColumns; ++c) {
      const int v = r * kColumns + c;
      x += "4;" + std::to_string(v) + "," + std::to_string(v + 1) + "," + std::to_string(v + 1 + kColumns) + "," +
           std::to_string(v + kColumns) + (++written == quads ? ";;\n" : ";,\n");
    }
  x += "MeshNormals { 1; 0.0;0.0;-1.0;; " + std::to_string(quads) + ";\n";
  for (int q = 0; q < quads; ++q) x += std::string("4;0,0,0,0") + (q + 1 == quads ? ";;\n" : ";,\n");
  x += "}\n";
  for (int b = 0; b < kBones; ++b) {
    std::string indices, weights;
    int count = 0;
    for (int v = 0; v < kColumns * kRows; ++v) {
      const int first = (v / kColumns) * kBones / kRows;
      if (first != b && (first + 1) % kBones != b) continue;
      // Appended piece by piece: a literal joined to a temporary string
      // makes GCC warn of an overlapping copy that cannot happen.
      if (count) {
        indices += ',';
        weights += ',';
      }
      indices += std::to_string(v);
      weights += "0.5";
      ++count;
    }
    x += "SkinWeights { \"Bone" + std::to_string(b) + "\"; " + std::to_string(count) + "; " + indices + "; " +
         weights + "; 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0,0,1.0;; }\n";
  }
  x += "}\n";
  for (int b = 0; b < kBones; ++b) x += "Frame Bone" + std::to_string(b) + " { FrameTransformMatrix { 1.0,0,0,0, 0,1.0,0,0, 0,0,1.0,0, 0,0.8,0,1.0;; }\n";
  for (int b = 0; b < kBones; ++b) x += "}\n";
  x += "}\nAnimationSet Bend {\n";
  for (int b = 0; b < kBones; ++b)
    x += "Animation { { Bone" + std::to_string(b) +
         " } AnimationKey { 0; 2; 0; 4; 1.0, 0.0, 0.0, 0.0;;, 30; 4; 0.9962, 0.0, 0.0, 0.0872;;; } }\n";
  x += "}\n";
  return x;
}

std::vector<D3DMesh*> Containers(D3DObject* o) {
  std::vector<D3DMesh*> out;
  for (D3DXMESHCONTAINER* c = o->frameRoot->pMeshContainer; c; c = c->pNextMeshContainer)
    out.push_back(static_cast<D3DMesh*>(c));
  return out;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// How much faster n threads of plain arithmetic finish n shares of work than
// one thread finishes one: what the machine can give a pool right now (other
// processes take their part), so the speedup can be read against it.
double MachineScaling(unsigned n) {
  auto work = [] {
    volatile double x = 0;
    for (long i = 0; i < 30000000; ++i) x = x + static_cast<double>(i) * 0.5;
  };
  const auto t0 = std::chrono::steady_clock::now();
  work();
  const auto t1 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < n; ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  const auto t2 = std::chrono::steady_clock::now();
  return n * Milliseconds(t1 - t0) / Milliseconds(t2 - t1);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) {
    g_models = 2;
    g_frames = 1;
  }
  const std::string text = ModelText();
  auto* first = new D3DObject();
  if (FAILED(first->LoadObjectFromMemory(text.data(), static_cast<DWORD>(text.size()), "bench\\grid.x"))) {
    std::printf("the model does not load\n");
    return 1;
  }
  std::vector<D3DObject*> models{first};
  for (int i = 1; i < g_models; ++i) models.push_back(first->Duplicate());
  for (std::size_t i = 0; i < models.size(); ++i) {
    models[i]->SetAnimation(0, 0);
    models[i]->Advance(static_cast<double>(i) / g_models);
  }
  std::printf("%d models, %lu vertices and %lu bones each, %d frames\n", g_models,
              static_cast<unsigned long>(Containers(first)[0]->MeshData.pMesh->GetNumVertices()),
              static_cast<unsigned long>(Containers(first)[0]->pSkinInfo->GetNumBones()), g_frames);

  auto frame_serial = [&] {
    for (D3DObject* o : models)
      for (D3DMesh* m : Containers(o)) D3DMesh::SkinNow(m);
  };
  auto frame_pool = [&] {
    ++g_SkinningBatchDepth;
    for (D3DObject* o : models)
      for (D3DMesh* m : Containers(o)) o->QueueSkinning(m);
    --g_SkinningBatchDepth;
    D3DObject::WaitSkinning();
  };
  auto measure = [&](auto&& frame) {
    frame();  // warm up (the pool starts its workers here)
    double total = 0;
    for (int f = 0; f < g_frames; ++f) {
      for (D3DObject* o : models) o->Advance(1.0 / 60.0);
      const auto start = std::chrono::steady_clock::now();
      frame();
      total += Milliseconds(std::chrono::steady_clock::now() - start);
    }
    return total / g_frames;
  };
  const double serial = measure(frame_serial);
  const double pooled = measure(frame_pool);
  const UINT workers = D3DObject::SkinningWorkersRunning();
  std::printf("1 worker: %.2f ms per frame\n", serial);
  std::printf("pool of %u workers (%u physical cores): %.2f ms per frame\n", workers,
              host::sys::read_cpu().physical_cores, pooled);
  // Other programs take the cores the pool would use: on a busy machine the
  // speed-up falls though nothing got slower, and the machine check below
  // shows how far.
  std::printf("goal: speedup >= %.2f, a figure for a quiet machine only\n", 0.7 * workers);
  std::printf("machine check: %u threads of arithmetic run %.2f times as fast as one\n", workers,
              MachineScaling(workers));
  D3DObject::StopSkinningPool();
  std::printf("speedup=%.2f\n", serial / pooled);
  return 0;
}
