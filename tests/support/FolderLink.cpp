#include "FolderLink.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "HostProgram.h"

namespace {
// Waits until `done` holds; host programs are not waited for reliably.
template <typename Condition>
bool WaitFor(Condition done) {
  for (int i = 0; i < 200 && !done(); ++i) Sleep(50);
  return done();
}

bool MakeMountPoint(const std::wstring& link, const std::wstring& target) {
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring substitute = L"\\??\\" + target;
  while (substitute.size() > 4 && substitute.back() == L'\\') substitute.pop_back();
  // Mount-point reparse data: tag, length, reserved, then the substitute
  // and print names (the print name left empty), each null-terminated.
  const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const WORD pathBufferBytes = static_cast<WORD>(substituteBytes + 2 * sizeof(wchar_t));
  const WORD dataBytes = static_cast<WORD>(4 * sizeof(WORD) + pathBufferBytes);
  std::vector<BYTE> buffer(8 + dataBytes);
  BYTE* p = buffer.data();
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD header[] = {dataBytes, 0, 0, substituteBytes, static_cast<WORD>(substituteBytes + sizeof(wchar_t)), 0};
  std::memcpy(p, &tag, sizeof(tag));
  std::memcpy(p + 4, header, sizeof(header));
  std::memcpy(p + 4 + sizeof(header), substitute.c_str(), substituteBytes);
  DWORD returned = 0;
  const BOOL ok = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  nullptr, 0, &returned, nullptr);
  CloseHandle(folder);
  return ok != 0;
}

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
}  // namespace

bool CreateFolderLink(const std::wstring& link, const std::wstring& target) {
  if (CreateDirectoryW(link.c_str(), nullptr) && MakeMountPoint(link, target)) return IsLink(link);
  RemoveDirectoryW(link.c_str());  // still the plain empty folder just made
  const std::wstring hostLink = HostPath(link);
  const std::wstring hostTarget = HostPath(target);
  if (hostLink.empty() || hostTarget.empty()) return false;
  RunHostProgram(L"/bin/ln -s \"" + hostTarget + L"\" \"" + hostLink + L"\"");
  return WaitFor([&] { return IsLink(link); });
}

bool RemoveFolderLink(const std::wstring& link) {
  const std::wstring hostLink = HostPath(link);
  if (!hostLink.empty()) {
    // Also a dangling link, which the system no longer sees; Wine would
    // delete through the link, and "rm" without "-r" leaves real folders.
    RunHostProgram(L"/bin/rm -f \"" + hostLink + L"\"");
  } else if (IsLink(link)) {
    RemoveDirectoryW(link.c_str());  // on Windows this removes a junction itself
  }
  return WaitFor([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}
