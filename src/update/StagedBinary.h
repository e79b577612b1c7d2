#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ClientVersion.h"
#include "FileHash.h"
#include "UniqueHandle.h"

// The staged qe.exe, held open from its check at start until it is moved
// into place. It is opened for reading and for its own rename and shares
// reading only: while it is held no other program can write it, replace it
// or move it away, so the bytes that were hashed are the bytes that go in.
// It is hashed, measured and read through this handle, and renamed through
// it, never by name.
class StagedBinary {
 public:
  StagedBinary() = default;
  ~StagedBinary() { Close(); }
  StagedBinary(const StagedBinary&) = delete;
  StagedBinary& operator=(const StagedBinary&) = delete;

  // False (nothing held, the reason in GetLastError) when it cannot be
  // opened so: missing, or open elsewhere for writing or deleting.
  bool Open(const std::wstring& path);
  bool Held() const { return static_cast<bool>(m_file); }
  void Close();

  std::optional<uint64_t> Size() const;
  std::optional<Sha256Digest> Sha256(uint64_t maxBytes) const;
  std::optional<ClientVersion> Version() const;

  // Renames the held file to `target` on the same volume; a file there
  // already is not replaced. It stays held under its new name. False with
  // the reason in GetLastError.
  bool MoveTo(const std::wstring& target);

 private:
  UniqueHandle m_file;
};
