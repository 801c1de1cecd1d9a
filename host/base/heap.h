// How the program's heap grows and shrinks. A game allocates and frees the
// same large blocks frame after frame (decoded pictures, textures the
// software rasteriser clears, vertex arrays); handing that memory back to
// the kernel after each free means every next use faults its pages in again,
// which on a virtual machine costs more than the work done in them.
#pragma once

namespace host {

// Once per process, before the first device starts: freed memory stays in
// the heap (it is trimmed only above 128 MiB free at its top), and blocks up
// to 32 MiB come from the heap rather than fresh mappings.
void keep_heap();

}  // namespace host
