// Compressed-block commands of the data tool.
#include <fstream>
#include <limits>

#include "host/fs/fs.h"
#include "platform/files/compressed_block.h"
#include "platform/files/local_memory.h"
#include "tools/tool_command.h"

namespace {

bool WriteWhole(const std::string& path, const void* data, DWORD size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), size);
  // Closing first flushes the stream, so a write that fails at that point still shows in good().
  out.close();
  return out.good();
}

int Run(const char* command, const tool::args_t& args, bool pack) {
  std::string input;
  if (!host::fs::read_file(args[0], input)) return tool::fail(command, "cannot read \"" + args[0] + "\"");
  // The sizes below are passed as DWORD; without this bound an input of 4 GiB would be cast to 0.
  if (input.size() > std::numeric_limits<DWORD>::max() - 64)
    return tool::fail(command, "input too large \"" + args[0] + "\"");
  DWORD size = 0;
  void* block = pack ? CompressZF(-1, input.data(), static_cast<DWORD>(input.size()), &size)
                     : UncompressZF(input.data(), static_cast<DWORD>(input.size()), &size);
  // A null block is the sign of failure in both directions, and there is then nothing to free.
  if (block == nullptr)
    return tool::fail(command, pack ? "cannot pack" : "not a valid ZF block \"" + args[0] + "\"");
  const bool ok = WriteWhole(args[1], block, size);
  // The block belongs to this function and is freed whether or not the write worked, hence the
  // result kept in ok.
  LocalFree(block);
  return ok ? 0 : tool::fail(command, "cannot write \"" + args[1] + "\"");
}

const tool::registrar_t kPack({"zf-pack", "IN OUT", 2, 2,
                               [](const tool::args_t& a) { return Run("zf-pack", a, true); }});
const tool::registrar_t kUnpack({"zf-unpack", "IN OUT", 2, 2,
                                 [](const tool::args_t& a) { return Run("zf-unpack", a, false); }});

}  // namespace
