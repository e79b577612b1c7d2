/*
 * Decides which listed uninstall items this uninstaller may act on, and turns them into Steps,
 * each with a target and an anchor folder. CanonicalPath and IsPlainName screen every name from
 * the list, SameName compares names case-insensitively, and IsStrictlyInside keeps file targets
 * inside the install folder or the product's shortcut places. PlanUninstall first requires the
 * uninstaller to run from the install folder derived from the application-data folder. It then
 * maps each item by type, drops repeats, and appends the updater's steps and finally the install
 * folder step.
 */
#include "UninstallPlan.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "InstallLayout.h"
#include "Product.h"

namespace {
constexpr wchar_t kForbiddenInPath[] = L"\"<>|?*";
constexpr std::size_t kMaxInputLength = 4096;

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Names the system maps to devices whatever folder they appear in, also
// with an extension ("nul.txt") or trailing spaces ("con  ").
bool IsDeviceName(std::wstring_view name) {
  // Only the text before the first dot counts, with trailing spaces dropped, so "nul.txt" and "con
  // " both reach a fixed device name.
  std::wstring_view base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 6> kFixed = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (std::wstring_view device : kFixed) {
    if (SameName(base, device)) return true;
  }
  // COM and LPT count only as four characters ending in a digit 0–9 or a superscript one, two or
  // three: "COM1.log" is a device, "COM10" is not.
  if (base.size() == 4 && (SameName(base.substr(0, 3), L"COM") || SameName(base.substr(0, 3), L"LPT"))) {
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}

// A component the system would not rewrite or reinterpret.
bool IsSafeComponent(std::wstring_view name) {
  if (name.empty() || name.size() > 255) return false;
  // A trailing dot or space is refused because the system drops it when opening, so "a." would
  // reach "a".
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsDeviceName(name);
}

// Adds a separator only when the folder lacks one: "C:\" and "x" give "C:\x", while "C:\a" and "x"
// give "C:\a\x".
std::wstring Join(std::wstring_view folder, std::wstring_view name) {
  std::wstring joined(folder);
  if (joined.empty() || joined.back() != L'\\') joined += L'\\';
  return joined.append(name);
}

// The same thing to do, however the list spelled its name.
bool SameStep(const Step& a, const Step& b) { return a.kind == b.kind && SameName(a.target, b.target); }

// With no backslash, npos + 1 wraps to 0 and the whole text is the name; the name must be longer
// than the suffix, so ".lnk" alone is not a shortcut.
bool EndsWithLink(std::wstring_view path) {
  const std::size_t slash = path.rfind(L'\\');
  const std::wstring_view name = path.substr(slash + 1);
  return name.size() > 4 && SameName(name.substr(name.size() - 4), L".lnk");
}
}  // namespace

// Lengths are compared first, so only equal-length names reach the ordinal case-insensitive
// comparison; two empty names are equal without it.
bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::optional<std::wstring> CanonicalPath(std::wstring_view path) {
  // Fewer than three characters cannot hold "X:\"; more than 4096 is refused before any work.
  if (path.size() < 3 || path.size() > kMaxInputLength) return std::nullopt;
  std::wstring text(path);
  std::replace(text.begin(), text.end(), L'/', L'\\');
  for (wchar_t c : text) {
    if (c < 0x20 || std::wstring_view(kForbiddenInPath).find(c) != std::wstring_view::npos) return std::nullopt;
  }
  // Only "X:\...": this rules out relative, rooted, UNC, "\\?\" and "\\.\" forms.
  if (!IsAsciiLetter(text[0]) || text[1] != L':' || text[2] != L'\\') return std::nullopt;
  // Any colon past the drive's, as in "C:\a.txt:s", names a stream and refuses the path.
  if (text.find(L':', 2) != std::wstring::npos) return std::nullopt;  // streams

  std::vector<std::wstring_view> parts;
  const std::wstring_view rest = std::wstring_view(text).substr(3);
  std::size_t start = 0;
  // Looping while start <= size also reads the part after the last separator; empty parts and "."
  // are skipped. Example: "c:/a//./b/../c/" yields the parts a and c, so "C:\a\c".
  while (start <= rest.size()) {
    std::size_t end = rest.find(L'\\', start);
    if (end == std::wstring_view::npos) end = rest.size();
    const std::wstring_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      // A ".." above the drive root refuses the whole path instead of stopping at the root.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    if (!IsSafeComponent(part)) return std::nullopt;
    parts.push_back(part);
  }
  // Only the drive letter is upper-cased; other components keep the list's spelling, so every
  // comparison goes through SameName.
  std::wstring canonical{static_cast<wchar_t>(towupper(text[0])), L':', L'\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) canonical += L'\\';
    canonical += parts[i];
  }
  // Results of MAX_PATH characters or more are refused, so a canonical path fits a MAX_PATH buffer
  // with its terminator.
  if (canonical.size() >= MAX_PATH) return std::nullopt;
  return canonical;
}

bool IsPlainName(std::wstring_view name) {
  if (name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    // Separators and colons are refused as well, so a name-typed item can never carry a path or a
    // stream.
    if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
  }
  return IsSafeComponent(name);
}

bool IsStrictlyInside(std::wstring_view path, std::wstring_view folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  // After the case-insensitive prefix match, the next character must be a separator, so "C:\ab" is
  // not inside "C:\a", unless the folder already ends in one, as "C:\" does.
  if (!SameName(path.substr(0, folder.size()), folder)) return false;
  return folder.back() == L'\\' || path[folder.size()] == L'\\';
}

std::vector<std::wstring> FoldersBetween(std::wstring_view anchor, std::wstring_view path) {
  std::vector<std::wstring> folders;
  if (!IsStrictlyInside(path, anchor)) return folders;
  for (std::size_t slash = path.find(L'\\', anchor.size() + 1); slash != std::wstring_view::npos;
       slash = path.find(L'\\', slash + 1)) {
    folders.emplace_back(path.substr(0, slash));
  }
  return folders;
}

std::optional<std::wstring> InstallFolderFor(std::wstring_view appData) {
  const auto folder = CanonicalPath(appData);
  if (!folder) return std::nullopt;
  return Join(Join(*folder, product::kVendorFolder), product::kKey);
}

std::optional<std::wstring> InstallFolderOf(const InstallContext& context) {
  const auto own = CanonicalPath(context.ownFolder);
  const auto expected = InstallFolderFor(context.appData);
  // Both sides are canonical, so slash, case and trailing-separator differences do not matter; the
  // uninstaller must sit directly in the install folder.
  if (!own || !expected || !SameName(*own, *expected)) return std::nullopt;
  return expected;
}

std::optional<int> ParseItemType(std::wstring_view text) {
  // At most nine digits keeps the value below 1,000,000,000, within int; signs, spaces and empty
  // text are refused.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  return value;
}

bool IsOwnUninstallCommand(std::wstring_view command, std::wstring_view ownExe) {
  while (!command.empty() && command.front() == L' ') command.remove_prefix(1);
  while (!command.empty() && command.back() == L' ') command.remove_suffix(1);
  if (!command.empty() && command.front() == L'"') {
    if (command.size() < 2 || command.back() != L'"') return false;
    command = command.substr(1, command.size() - 2);
  }
  const auto path = CanonicalPath(command);
  const auto own = CanonicalPath(ownExe);
  return path && own && SameName(*path, *own);
}

std::vector<__UNISTINFO> StandardItems(const InstallContext& context) {
  const auto install = InstallFolderOf(context);
  if (!install) return {};
  const std::wstring name = product::kDisplayName;
  // Built from the raw shell folders; PlanUninstall canonicalizes them again, so these items pass
  // the same checks as listed ones.
  const std::wstring linkFolder = Join(Join(context.programs, name), name);
  return {
      {Join(linkFolder, name + L".lnk"), kUnistFile},
      {Join(context.desktop, name + L".lnk"), kUnistFile},
      {Join(linkFolder, L"卸载" + name + L".lnk"), kUnistFile},
      {product::kKey, kUnistUninstallKey},
      {Join(*install, InstallLayout::kExeName), kUnistFile},
      {Join(*install, InstallLayout::kSettingsName), kUnistFile},
      {Join(*install, InstallLayout::kUninstallListFolderName), kUnistFolder},
      {name, kUnistStartMenuFolder},
      {product::kKey, kUnistInstallFolder},
      {product::kKey, kUnistProductKey},
  };
}

std::vector<Step> UpdaterSteps(std::wstring_view install, std::wstring_view appData) {
  // Each updater step is anchored at the application-data folder, so every folder from there down
  // is checked for links.
  return {Step{StepKind::kDeleteTree, Join(install, InstallLayout::kUpdateFolderName), std::wstring(appData)},
          Step{StepKind::kDeleteFile, Join(install, InstallLayout::kPreviousExeName), std::wstring(appData)},
          Step{StepKind::kDeleteFile, Join(install, InstallLayout::kInstallLockName), std::wstring(appData)}};
}

UninstallPlan PlanUninstall(const InstallContext& context, const std::vector<__UNISTINFO>& items) {
  UninstallPlan plan;
  const auto install = InstallFolderOf(context);
  if (!install) {
    // Outside an install, not even the install folder step is planned, and every item is refused.
    plan.refused = items;
    return plan;
  }
  // Cannot be empty: InstallFolderOf succeeded only because CanonicalPath of appData did.
  const std::wstring appData = *CanonicalPath(context.appData);
  const std::wstring ownExe = Join(*install, InstallLayout::kUninstallerName);
  const auto startMenu = CanonicalPath(context.startMenu);
  const auto desktop = CanonicalPath(context.desktop);
  const auto programs = CanonicalPath(context.programs);
  // The product's folder in the start menu's programs folder, and where
  // earlier installs put it: a folder named like that one inside the start menu.
  struct Menu {
    std::wstring folder, anchor;
  };
  std::vector<Menu> menus;
  if (programs) menus.push_back({Join(*programs, product::kDisplayName), *programs});
  if (startMenu) {
    // The legacy place is anchored at the start menu itself, so its extra folder level is also
    // checked for links.
    menus.push_back({Join(Join(*startMenu, product::kLegacyProgramsFolder), product::kDisplayName), *startMenu});
  }
  std::optional<std::wstring> desktopLink;
  if (desktop) desktopLink = Join(*desktop, std::wstring(product::kDisplayName) + L".lnk");
  const Step installStep{StepKind::kDeleteInstallFolder, *install, appData};

  for (const __UNISTINFO& item : items) {
    std::vector<Step> steps;
    bool nothingToDo = false;
    // A name-typed item must be a plain name equal to a fixed product name; a path there gets no
    // step and is refused.
    const bool ourName = IsPlainName(item.name);
    switch (item.type) {
      case kUnistFile:
        if (const auto path = CanonicalPath(item.name)) {
          // Listing the uninstaller maps to the install step, which the loop below skips, so the
          // item is neither planned twice nor refused.
          if (SameName(*path, ownExe)) {
            steps.push_back(installStep);  // this program goes with its folder
          } else if (IsStrictlyInside(*path, *install)) {
            steps.push_back(Step{StepKind::kDeleteFile, *path, appData});
          } else if (desktopLink && SameName(*path, *desktopLink)) {
            steps.push_back(Step{StepKind::kDeleteFile, *desktopLink, *desktop});
          } else if (EndsWithLink(*path)) {
            // Other shortcuts are accepted only inside one of the product's menu folders, with the
            // first matching menu's anchor.
            for (const Menu& menu : menus) {
              if (IsStrictlyInside(*path, menu.folder)) {
                steps.push_back(Step{StepKind::kDeleteFile, *path, menu.anchor});
                break;
              }
            }
          }
        }
        break;
      case kUnistFolder:
        // The install folder itself is not strictly inside itself, so it is never accepted here.
        if (const auto path = CanonicalPath(item.name); path && IsStrictlyInside(*path, *install)) {
          steps.push_back(Step{StepKind::kDeleteTree, *path, appData});
        }
        break;
      case kUnistStartMenuFolder:
        if (ourName && SameName(item.name, product::kDisplayName)) {
          for (const Menu& menu : menus) steps.push_back(Step{StepKind::kDeleteStartMenuFolder, menu.folder, menu.anchor});
        }
        break;
      case kUnistInstallFolder:
        if (ourName && SameName(item.name, product::kKey)) steps.push_back(installStep);
        break;
      case kUnistUid:
        nothingToDo = true;
        break;
      case kUnistUninstallKey:
        if (ourName && SameName(item.name, product::kKey)) {
          steps.push_back(Step{StepKind::kDeleteUninstallKey, std::wstring(product::kUninstallKeyRoot) + product::kKey, L""});
        }
        break;
      case kUnistProductKey:
        if (ourName && SameName(item.name, product::kKey)) {
          steps.push_back(Step{StepKind::kDeleteProductKey,
                               std::wstring(L"Software\\") + product::kVendorFolder + L"\\" + product::kKey, L""});
        }
        break;
      default:
        break;
    }
    for (const Step& step : steps) {
      const auto same = [&](const Step& planned) { return SameStep(planned, step); };
      // The install step waits for the end; other repeats match by kind and case-insensitive
      // target, and the first spelling is kept.
      if (!SameStep(step, installStep) && std::none_of(plan.steps.begin(), plan.steps.end(), same)) {
        plan.steps.push_back(step);
      }
    }
    // An item whose steps were all repeats still counts as handled.
    if (steps.empty() && !nothingToDo) {
      plan.refused.push_back(item);
    }
  }
  // The updater's files are nowhere in the list: the installer wrote it
  // before there were any.
  for (const Step& updater : UpdaterSteps(*install, appData)) {
    const auto same = [&](const Step& planned) { return SameStep(planned, updater); };
    if (std::none_of(plan.steps.begin(), plan.steps.end(), same)) plan.steps.push_back(updater);
  }
  // The install folder step always comes last, exactly once.
  plan.steps.push_back(installStep);
  return plan;
}
