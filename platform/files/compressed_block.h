// The "ZF" block: one memory block packed with raw deflate behind a 12-byte
// header (magic "ZF", version 1, original size, stored size). Saves and the
// stored account keep their data in these blocks.
#pragma once

#include "host/base/win_types.h"

constexpr WORD kZFMagic = 0x465A;  // "ZF" read as a little-endian 16-bit number
constexpr WORD kZFVersion = 1;
constexpr DWORD kZFHeaderSize = 12;
// The largest original size a block may announce: nothing the program packs
// comes near it, and a damaged header must not ask for more.
constexpr DWORD kZFMaxOriginalSize = 256u << 20;

// Packs size bytes at data with the zlib level (-1 for the default). Returns a
// LocalAlloc block (freed with LocalFree) and its size in outSize, or null.
void* CompressZF(int level, const void* data, DWORD size, DWORD* outSize);

// Unpacks a block of blockSize bytes. The magic, the version and both sizes
// are checked against blockSize and the original size is capped; the data
// must inflate to exactly the original size. Returns a LocalAlloc block of the
// original bytes (size in outSize), or null with outSize 0 and a log line.
void* UncompressZF(const void* block, DWORD blockSize, DWORD* outSize);

// Unpacks only the first `count` bytes of a block, from as much of the block
// as `head` holds (the start of a file, say): the header is checked as
// UncompressZF checks it, except that the stored data may run past `head`.
// True when the block's original is at least `count` bytes and they came
// out; nothing is logged.
bool UncompressZFHead(const void* head, DWORD headSize, void* out, DWORD count);
