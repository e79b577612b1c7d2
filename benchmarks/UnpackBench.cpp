// Unpacking the plugin package: our extraction layer against minizip's own
// miniunz, built with the same toolchain and the same minizip and zlib, in
// one run. Not a test: it prints times and their ratio.
//
//   scripts/wine-env.sh -- wine build/i686/bin/unpack_bench.exe [ROUNDS]
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "InstallLayout.h"
#include "PluginPackage.h"
#include "TempFolder.h"
#include "Text.h"
#include "ZipExtract.h"

extern "C" int miniunz_main(int argc, char* argv[]);

namespace {
// miniunz reports every file on standard output; that is not what is measured.
class QuietStdout {
 public:
  QuietStdout() {
    fflush(stdout);
    m_saved = _dup(1);
    const int nul = _open("NUL", _O_WRONLY);
    _dup2(nul, 1);
    _close(nul);
  }
  ~QuietStdout() {
    fflush(stdout);
    _dup2(m_saved, 1);
    _close(m_saved);
  }

 private:
  int m_saved;
};

double RunMiniunz(const std::wstring& archive, const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);  // miniunz only changes into it
  std::string zip = WideToAnsi(archive), dir = WideToAnsi(folder);
  char name[] = "miniunz", extract[] = "-x", overwrite[] = "-o", toDir[] = "-d";
  char* argv[] = {name, extract, overwrite, zip.data(), toDir, dir.data(), nullptr};
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  double elapsed;
  {
    QuietStdout quiet;
    const double start = Now();
    miniunz_main(6, argv);
    elapsed = Now() - start;
  }
  SetCurrentDirectoryW(current);
  return elapsed;
}

double RunOurs(const std::wstring& archive, const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  const double start = Now();
  ExtractZipToFolder(folder, archive);
  return Now() - start;
}
}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  TempFolder temp;
  const std::wstring archive = temp / L"main.zip";
  if (!WritePluginResource(archive)) {
    std::fprintf(stderr, "the plugin package is missing from the resources\n");
    return 1;
  }
  const std::string expected = ReadFileBytes(ProgramFolder() + InstallLayout::kPluginName);

  std::vector<double> ours, theirs;
  for (int i = 0; i < rounds; ++i) {
    const std::wstring mine = temp / FormatW(L"ours%d\\", i), other = temp / FormatW(L"miniunz%d\\", i);
    // Alternate who goes first, so that neither always meets a warm cache.
    if (i % 2) {
      theirs.push_back(RunMiniunz(archive, other));
      ours.push_back(RunOurs(archive, mine));
    } else {
      ours.push_back(RunOurs(archive, mine));
      theirs.push_back(RunMiniunz(archive, other));
    }
    if (ReadFileBytes(mine + InstallLayout::kPluginName) != expected || ReadFileBytes(other + InstallLayout::kPluginName) != expected) {
      std::fprintf(stderr, "round %d: an extraction did not give the plugin\n", i);
      return 1;
    }
    RemovePath(mine);
    RemovePath(other);
  }
  const double ourMedian = Median(ours), theirMedian = Median(theirs);
  std::printf("package: %zu bytes unpacked, %d rounds\n", expected.size(), rounds);
  std::printf("ours:    %.3f ms (median)\n", ourMedian);
  std::printf("miniunz: %.3f ms (median)\n", theirMedian);
  std::printf("ratio ours/miniunz: %.2f\n", ourMedian / theirMedian);
  return 0;
}
