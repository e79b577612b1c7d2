#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "ClientVersion.h"

// A program's version block read from the bytes of its file, never through
// the system's loader: a path that names a module this process has loaded
// may be answered with that module's block, and after an update the path
// of a running program names another file than the one it runs.

// The file version of a VS_VERSIONINFO resource; nothing unless the block
// is one (its key, its fixed part, the fixed part's signature).
std::optional<ClientVersion> ParseVersionResource(std::span<const uint8_t> block);

// Reads `size` bytes at `offset` of the file; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* into, size_t size)>;
// The version block of a PE file (32 or 64 bit), walked from its headers
// through its resource directory. Anything malformed, truncated or out of
// bounds is nothing, never a read outside what `read` allows.
std::optional<ClientVersion> VersionOfImage(const ReadAt& read);

// The same through an open file handle (read access), at any file position.
std::optional<ClientVersion> VersionOfOpenFile(HANDLE file);

// The version block of the program this process runs, from its loaded image.
std::optional<ClientVersion> RunningImageVersion();
