/*
 * Computes SHA-256 digests through the CNG table from Cng(). A private Sha256 object opens the
 * algorithm, sizes and creates a hash object, takes data in pieces and finishes. The public calls
 * feed it from memory in 1 MiB chunks or from a file read in 64 KiB blocks, giving nullopt on any
 * failure.
 */
#include "FileHash.h"

#include <windows.h>

#include <vector>

#include "Cng.h"
#include "ModulePath.h"
#include "UniqueHandle.h"

namespace {

// One SHA-256 computation; Ok() false when the system could not start one.
class Sha256 {
 public:
  Sha256() : m_cng(Cng()) {
    if (!m_cng) return;
    if (m_cng->openAlgorithm(&m_algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
      m_algorithm = nullptr;
      return;
    }
    // BCRYPT_OBJECT_LENGTH gives the bytes the provider needs for its hash state; m_object holds
    // them and must outlive m_hash, which holds because the destructor body destroys the hash
    // before members are freed.
    DWORD objectSize = 0, got = 0;
    if (m_cng->getProperty(m_algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectSize),
                          sizeof(objectSize), &got, 0) != 0) {
      // m_hash stays null, so Ok() is false; the opened algorithm is still closed by the
      // destructor.
      return;
    }
    m_object.resize(objectSize);
    if (m_cng->createHash(m_algorithm, &m_hash, m_object.data(), objectSize, nullptr, 0, 0) != 0) m_hash = nullptr;
  }
  ~Sha256() {
    if (m_hash) m_cng->destroyHash(m_hash);
    if (m_algorithm) m_cng->closeAlgorithm(m_algorithm, 0);
  }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  bool Ok() const { return m_hash != nullptr; }
  bool Add(const uint8_t* data, ULONG size) {
    return m_cng->hashData(m_hash, const_cast<PUCHAR>(data), size, 0) == 0;
  }
  std::optional<Sha256Digest> Finish() {
    Sha256Digest digest{};
    if (m_cng->finishHash(m_hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0) return std::nullopt;
    return digest;
  }

 private:
  const CngCalls* m_cng;
  BCRYPT_ALG_HANDLE m_algorithm = nullptr;
  BCRYPT_HASH_HANDLE m_hash = nullptr;
  std::vector<UCHAR> m_object;
};

}  // namespace

std::optional<Sha256Digest> Sha256Of(std::span<const uint8_t> bytes) {
  Sha256 hash;
  if (!hash.Ok()) return std::nullopt;
  constexpr size_t kChunk = 1u << 20;
  // Chunks keep each size within the ULONG that BCryptHashData takes; an empty span adds nothing
  // and yields the digest of no bytes.
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min(kChunk, bytes.size() - done);
    if (!hash.Add(bytes.data() + done, static_cast<ULONG>(n))) return std::nullopt;
    done += n;
  }
  return hash.Finish();
}

std::optional<Sha256Digest> Sha256OfOpenFile(HANDLE file, uint64_t maxBytes) {
  LARGE_INTEGER size{};
  LARGE_INTEGER start{};
  Sha256 hash;
  // The size check rejects a file already too large before any read; the seek makes the digest
  // cover the whole file whatever the handle's position.
  if (!GetFileSizeEx(file, &size) || static_cast<uint64_t>(size.QuadPart) > maxBytes || !hash.Ok() ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    return std::nullopt;
  }
  std::vector<uint8_t> buffer(64 * 1024);
  uint64_t total = 0;
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    total += got;
    // The file may grow while it is read.
    if (total > maxBytes || !hash.Add(buffer.data(), got)) return std::nullopt;
  }
  return hash.Finish();
}

std::optional<Sha256Digest> Sha256OfFile(const std::wstring& path, uint64_t maxBytes) {
  UniqueHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  const std::optional<Sha256Digest> result = Sha256OfOpenFile(file.Get(), maxBytes);
  return result;
}
