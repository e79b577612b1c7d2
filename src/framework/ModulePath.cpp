#include "ModulePath.h"

namespace {
// The longest path the system's file functions accept, with its terminator.
constexpr DWORD kLongestPath = 32768;

bool HasRelativePart(const std::wstring& path) {
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = path.substr(start, end - start);
    if (part == L"." || part == L"..") return true;
    start = end + 1;
  }
  return false;
}
}  // namespace

std::wstring ModuleFileName(HMODULE module) {
  // The path is cut off and may lack its terminator when the buffer is too
  // small, so the buffer grows until the whole path fits with room to spare.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size() - 1) {
      path.resize(length);
      return path;
    }
    if (path.size() >= kLongestPath) return {};
    path.assign(path.size() * 2 > kLongestPath ? kLongestPath : path.size() * 2, L'\0');
  }
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
  if (HasRelativePart(path) || path.find(L'/') != std::wstring::npos) return path;
  const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
  if (drive) return L"\\\\?\\" + path;
  const bool unc = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
  if (unc) return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}
