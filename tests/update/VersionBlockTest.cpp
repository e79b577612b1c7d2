// Version blocks read from the files' own bytes: the same answer as the
// system's for the built programs, the file's own after the file under a
// loaded module's path was replaced, and nothing (never a fault) for files
// cut short or spoiled.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ClientVersion.h"
#include "TempFolder.h"
#include "Text.h"
#include "VersionBlock.h"

namespace {
// What the system's version calls say of a file no module of this process was loaded from.
std::optional<ClientVersion> SystemVersionOf(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) {
    return std::nullopt;
  }
  return ClientVersion{{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                        HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)}};
}

std::optional<ClientVersion> VersionOfBytes(const std::string& bytes) {
  return VersionOfImage([&](uint64_t offset, void* into, size_t size) {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(into, bytes.data() + offset, size);
    return true;
  });
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
}  // namespace

TEST(VersionBlock, ReadsWhatTheSystemReadsFromTheBuiltPrograms) {
  // The uninstaller has no version block: nothing, as the system says.
  for (const wchar_t* name : {L"qe.exe", L"qe_next.exe", L"unists.exe"}) {
    const std::wstring path = ProgramFolder() + name;
    EXPECT_EQ(FileVersionOf(path), SystemVersionOf(path)) << WideToUtf8(name);
  }
  ASSERT_TRUE(FileVersionOf(ProgramFolder() + L"qe.exe").has_value());
  EXPECT_NE(FileVersionOf(ProgramFolder() + L"qe.exe"), FileVersionOf(ProgramFolder() + L"qe_next.exe"));
  EXPECT_EQ(FileVersionOf(ProgramFolder() + L"no-such-program.exe"), std::nullopt);
}

// The path of a module this process has loaded now names another file, as
// qe.exe's does for a client that was started before an update went in.
TEST(VersionBlock, ReadsTheFileThatIsThereNotTheModuleThatWasLoaded) {
  TempFolder folder;
  const std::wstring path = folder / L"client.exe";
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), path.c_str(), FALSE));
  HMODULE loaded = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(MoveFileW(path.c_str(), (folder / L"client.old.exe").c_str()));
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe_next.exe").c_str(), path.c_str(), FALSE));
  EXPECT_EQ(FileVersionOf(path), FileVersionOf(ProgramFolder() + L"qe_next.exe"));
  EXPECT_EQ(FileVersionOf(folder / L"client.old.exe"), FileVersionOf(ProgramFolder() + L"qe.exe"));
  FreeLibrary(loaded);
}

TEST(VersionBlock, CutOrSpoiledFilesGiveNothing) {
  const std::string whole = ReadFileBytes(ProgramFolder() + L"qe.exe");
  ASSERT_GT(whole.size(), 4096u);
  const std::optional<ClientVersion> version = VersionOfBytes(whole);
  ASSERT_TRUE(version.has_value());
  // Cut anywhere: the version, or nothing once the block is cut off.
  for (size_t length = 0; length < whole.size(); length += 1 + length / 8) {
    const std::optional<ClientVersion> cut = VersionOfBytes(whole.substr(0, length));
    EXPECT_TRUE(!cut || cut == version) << "cut at " << length;
  }
  const size_t nt = Get32(whole, 0x3C);
  const size_t optional = nt + 24;
  const size_t resources = optional + (whole[optional] == 0x0B && whole[optional + 1] == 0x02 ? 112 : 96) + 16;
  struct Spoil {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Spoil spoils[] = {
      {"no MZ", 0, 0x00905A4E},
      {"headers past the end", 0x3C, 0xFFFFFFF0},
      {"no PE signature", nt, 0x00004551},
      {"no resource directory", resources, 0},
      {"a resource directory outside every section", resources, 0x7FFFFFF0},
  };
  for (const Spoil& spoil : spoils) {
    std::string bytes = whole;
    Put32(bytes, spoil.at, spoil.value);
    EXPECT_EQ(VersionOfBytes(bytes), std::nullopt) << spoil.what;
  }
  // Flipped bytes anywhere in the headers and the resource tree: a version or nothing, never a fault.
  for (size_t at = 0; at < 4096; at += 3) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0xA5);
    (void)VersionOfBytes(bytes);
  }
}

TEST(VersionBlock, ParsesOnlyAVersionResource) {
  // The fixed part of a block whose key is not "VS_VERSION_INFO", and one whose signature is wrong.
  std::string block(92, '\0');
  block[0] = 92;
  block[2] = 52;
  const char16_t key[] = u"VS_VERSION_INFO";
  std::memcpy(&block[6], key, sizeof(key));
  Put32(block, 40, 0xFEEF04BD);
  Put32(block, 48, 0x00010002);
  Put32(block, 52, 0x00030004);
  const auto parse = [](const std::string& b) {
    return ParseVersionResource(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  };
  EXPECT_EQ(parse(block), (ClientVersion{{1, 2, 3, 4}}));
  std::string otherKey = block;
  otherKey[6] = 'X';
  EXPECT_EQ(parse(otherKey), std::nullopt);
  std::string badSignature = block;
  Put32(badSignature, 40, 0xFEEF04BE);
  EXPECT_EQ(parse(badSignature), std::nullopt);
  EXPECT_EQ(parse(block.substr(0, 91)), std::nullopt);
}
