#pragma once

// Which uninstall items this uninstaller may act on, decided from what it
// knows for itself (its own folder, the user's shell folders, the product's
// fixed names), never from what the list claims. Pure functions only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UninstallItems.h"

// Folders the uninstaller learns from the system, not from the list.
struct InstallContext {
  std::wstring appData;    // the user's roaming application-data folder
  std::wstring ownFolder;  // folder of the running uninstaller
  std::wstring startMenu;  // the user's start-menu folder
  std::wstring desktop;    // the user's desktop folder
  std::wstring programs;   // the start menu's programs folder (the known folder)
};

enum class StepKind {
  kDeleteFile,             // one file or shortcut
  kDeleteTree,             // a folder with everything in it
  kDeleteStartMenuFolder,  // the product's start-menu folder, then its parent if empty and not the anchor
  kDeleteUninstallKey,     // a key under HKEY_CURRENT_USER
  kDeleteProductKey,       // a key under HKEY_CURRENT_USER
  kDeleteInstallFolder,    // the install folder and its parent if empty; done last
};

struct Step {
  StepKind kind = StepKind::kDeleteFile;
  std::wstring target;  // a canonical path, or a registry sub-key of HKEY_CURRENT_USER
  std::wstring anchor;  // a trusted folder above target: nothing between them may be a link
  bool operator==(const Step&) const = default;
};

struct UninstallPlan {
  std::vector<Step> steps;           // in list order, no repeats; the install folder last
  std::vector<__UNISTINFO> refused;  // items naming something that is not this install's
};

// The canonical form "X:\a\b" of a plain local absolute path: '/' read as
// '\', "." and ".." resolved, doubled and trailing separators dropped.
// Nothing for relative, drive-relative, rooted, UNC, "\\?\" or device
// paths, alternate streams, wildcards, control characters, reserved device
// names, components ending in a dot or space, ".." above the root, or
// overlong text.
std::optional<std::wstring> CanonicalPath(std::wstring_view path);

// One plain file-system name: none of "\ / :", not "." or "..", no
// wildcards or control characters, not a device name, no trailing dot or space.
bool IsPlainName(std::wstring_view name);

// Case-insensitive comparison, as the file system and registry compare names.
bool SameName(std::wstring_view a, std::wstring_view b);
// `path` lies below `folder` (both canonical), not `folder` itself.
bool IsStrictlyInside(std::wstring_view path, std::wstring_view folder);
// The folders strictly between `anchor` and `path`, top first (both canonical,
// path inside anchor): each of them must be a real folder, not a link.
std::vector<std::wstring> FoldersBetween(std::wstring_view anchor, std::wstring_view path);

// Where an install for this application-data folder lives: "<appData>\velgame\qe".
std::optional<std::wstring> InstallFolderFor(std::wstring_view appData);
// The install folder, "<appData>\velgame\qe", when the uninstaller runs
// from it; nothing otherwise.
std::optional<std::wstring> InstallFolderOf(const InstallContext& context);

// A type written in the list ("%d"): decimal digits only.
std::optional<int> ParseItemType(std::wstring_view text);

// Whether the uninstall entry's command ("UninstallString", quoted or
// not) starts this very uninstaller.
bool IsOwnUninstallCommand(std::wstring_view command, std::wstring_view ownExe);

// The list the installer writes, for when the stored one cannot be read.
std::vector<__UNISTINFO> StandardItems(const InstallContext& context);

// What the running client and the updater may have left in the install
// (`install` and `appData` canonical): its folder of staged files and
// records, the version an update replaced, and the lock file of a client
// that did not end by itself.
std::vector<Step> UpdaterSteps(std::wstring_view install, std::wstring_view appData);

// The steps for the listed items. The updater's steps and then the install
// folder step are always planned, last; an uninstaller outside an install
// plans nothing and refuses all.
UninstallPlan PlanUninstall(const InstallContext& context, const std::vector<__UNISTINFO>& items);
