#include "StagedBinary.h"

#include <cstddef>
#include <vector>

#include "ModulePath.h"
#include "VersionBlock.h"

namespace {
// NtSetInformationFile's rename through a handle, given the target as a
// path of the native namespace: the form every Windows from 7 on takes the
// same way, with no conversion of the path left to the system.
constexpr int kFileRenameInformation = 10;
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;  // bytes, without a terminator
  WCHAR fileName[1];
};
struct IoStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using SetInformationFileCall = LONG(NTAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, int);
using StatusToErrorCall = ULONG(NTAPI*)(LONG);

// Looks up an ntdll export at run time rather than linking to it; null when the module or the name
// is not found.
template <typename Call>
Call NtCall(const char* name) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

// C:\a\b -> \??\C:\a\b, \\server\share\b -> \??\UNC\server\share\b,
// \\?\C:\a\b -> \??\C:\a\b.
std::wstring NativePath(const std::wstring& path) {
  const std::wstring extended = ExtendedLengthPath(path);  // absolute, "\\?\" or "\\?\UNC\"
  DWORD size = GetFullPathNameW(extended.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::vector<wchar_t> full(size);
  size = GetFullPathNameW(extended.c_str(), size, full.data(), nullptr);
  std::wstring absolute(full.data(), size);
  if (absolute.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + absolute.substr(4);
  if (absolute.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + absolute.substr(2);
  return L"\\??\\" + absolute;
}
}  // namespace

bool StagedBinary::Open(const std::wstring& path) {
  // Closing first means a failed open leaves nothing held, not the file held before.
  Close();
  // DELETE access is what the later rename through this handle needs.
  m_file.Reset(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return Held();
}

void StagedBinary::Close() {
  m_file.Reset();
}

std::optional<uint64_t> StagedBinary::Size() const {
  LARGE_INTEGER size{};
  if (!Held() || !GetFileSizeEx(m_file.Get(), &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

std::optional<Sha256Digest> StagedBinary::Sha256(uint64_t maxBytes) const {
  return Held() ? Sha256OfOpenFile(m_file.Get(), maxBytes) : std::nullopt;
}

std::optional<ClientVersion> StagedBinary::Version() const {
  return Held() ? VersionOfOpenFile(m_file.Get()) : std::nullopt;
}

bool StagedBinary::MoveTo(const std::wstring& target) {
  if (!Held()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Looked up once, at the first move, and kept for the process.
  static const auto setInformation = NtCall<SetInformationFileCall>("NtSetInformationFile");
  static const auto toError = NtCall<StatusToErrorCall>("RtlNtStatusToDosError");
  const std::wstring name = NativePath(target);
  if (!setInformation || !toError || name.empty()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  const size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(offsetof(RenameInformation, fileName) + nameBytes + sizeof(wchar_t));
  auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->replaceIfExists = FALSE;
  rename->rootDirectory = nullptr;
  rename->fileNameLength = static_cast<ULONG>(nameBytes);
  std::copy(name.begin(), name.end(), rename->fileName);
  IoStatusBlock io{};
  const LONG status =
      setInformation(m_file.Get(), &io, buffer.data(), static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  // A negative NTSTATUS is an error, as when a file already sits at the target; it is turned into
  // a Win32 code so callers read it through GetLastError.
  if (status < 0) {
    SetLastError(toError(status));
    return false;
  }
  return true;
}
