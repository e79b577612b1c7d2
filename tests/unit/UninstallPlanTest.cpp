// Which uninstall items the uninstaller acts on, whatever the list says.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "UninstallPlan.h"
#include "UninstallReport.h"

using namespace std::string_literals;

namespace {
// Every path is built from these pieces, so the expected steps and refused names can be written
// from the same strings the planner sees.
const std::wstring kAppData = L"C:\\users\\player\\AppData\\Roaming";
const std::wstring kInstall = kAppData + L"\\velgame\\qe";
const std::wstring kStartMenu = L"C:\\users\\player\\Start Menu";
const std::wstring kPrograms = kStartMenu + L"\\Programs";
const std::wstring kProductMenu = kPrograms + L"\\Sablor";
// Where earlier installs made the product's folder.
const std::wstring kLegacyMenu = kStartMenu + L"\\程序\\Sablor";
const std::wstring kDesktop = L"C:\\users\\player\\Desktop";
// The fields are given in the order app data, install folder, start menu, desktop, programs. The
// four-value forms in the InstallFolder test leave the programs folder unset.
const InstallContext kContext{kAppData, kInstall, kStartMenu, kDesktop, kPrograms};

// An empty optional means refused. Showing it as a marker lets EXPECT_EQ print which input was
// accepted or refused instead of comparing optionals.
std::wstring Show(const std::optional<std::wstring>& value) { return value ? *value : L"<refused>"; }

// What every plan ends with: the updater's folder and previous version, the
// lock file a client left, then the install folder.
const std::vector<Step> kFinalSteps = {
    {StepKind::kDeleteTree, kInstall + L"\\update", kAppData},
    {StepKind::kDeleteFile, kInstall + L"\\qe.old.exe", kAppData},
    {StepKind::kDeleteFile, kInstall + L"\\qe.lock", kAppData},
    {StepKind::kDeleteInstallFolder, kInstall, kAppData},
};
}  // namespace

// Lets gtest print a Step in failure messages, with its kind as an integer and both paths quoted.
void PrintTo(const Step& step, std::ostream* out) {
  *out << "{kind " << static_cast<int>(step.kind) << ", " << ::testing::PrintToString(step.target) << ", "
       << ::testing::PrintToString(step.anchor) << "}";
}

TEST(CanonicalPath, ResolvesPlainLocalPaths) {
  // Trace for "C:/a/./b/../c": slashes become backslashes, "." is dropped and "b\.." cancels,
  // giving C:\a\c. The drive letter is upper-cased and a trailing separator removed, but the root
  // keeps its backslash. Names that only begin like device names, such as console or nullify, pass
  // unchanged.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\a\\b", L"C:\\a\\b"},
      {L"c:\\a\\b\\", L"C:\\a\\b"},
      {L"C:/a/./b/../c", L"C:\\a\\c"},
      {L"C:\\a\\\\b", L"C:\\a\\b"},
      {L"C:\\", L"C:\\"},
      {L"C:\\a\\..", L"C:\\"},
      {L"C:\\程序\\Sablor.lnk", L"C:\\程序\\Sablor.lnk"},
      {L"C:\\a\\.hidden\\b.c.d", L"C:\\a\\.hidden\\b.c.d"},
      {L"C:\\a\\console\\comics\\nullify", L"C:\\a\\console\\comics\\nullify"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Show(CanonicalPath(input)), expected) << input;
}

TEST(CanonicalPath, RefusesWhatIsNotAPlainLocalPath) {
  // Refused: relative, rooted-without-drive and drive-relative forms, network and device-namespace
  // paths, ".." climbing above the root, stream suffixes and reserved device names (even with an
  // extension or trailing spaces). Also refused: names ending in a dot or space, wildcard, quote
  // and tab characters, an embedded NUL, a digit as the drive, and overlong input of 300 letters
  // or 5000 separators.
  const std::wstring refused[] = {
      L"",
      L"..\\..\\x",
      L"a\\b",
      L"\\Windows\\x",
      L"C:x",
      L"C:",
      L"\\\\server\\share\\x",
      L"//server/share/x",
      L"\\\\?\\C:\\x",
      L"\\\\.\\C:\\x",
      L"\\\\.\\PhysicalDrive0",
      L"C:\\a\\..\\..\\x",
      L"C:\\..\\x",
      L"C:\\a\\file.txt:hidden",
      L"C:\\a\\file.txt::$DATA",
      L"C:\\a\\con",
      L"C:\\a\\NUL.txt",
      L"C:\\a\\com1",
      L"C:\\a\\LPT9.log",
      L"C:\\a\\aux  ",
      L"C:\\a\\b.",
      L"C:\\a\\b \\c",
      L"C:\\a\\...",
      L"C:\\a\\*",
      L"C:\\a\\b?",
      L"C:\\a\\\"b\"",
      L"C:\\a\\b\tc",
      L"C:\\a\\b"s + L'\0' + L"\\..\\..\\Windows",
      L"1:\\a",
      L"C:\\" + std::wstring(300, L'x'),
      L"C:\\" + std::wstring(5000, L'\\'),
  };
  for (const std::wstring& input : refused) EXPECT_EQ(Show(CanonicalPath(input)), L"<refused>") << input;
}

TEST(PlainName, AcceptsOneOrdinaryNameOnly) {
  // One component only: no separator, colon, wildcard or NUL; not "." or ".."; no reserved device
  // name with or without an extension; no trailing dot or space.
  const std::pair<std::wstring, bool> cases[] = {
      {L"qe", true},        {L"Sablor", true},       {L"卸载Sablor", true}, {L"a.b", true},
      {L"", false},         {L".", false},           {L"..", false},        {L"a\\b", false},
      {L"a/b", false},      {L"C:", false},          {L"a:b", false},       {L"..\\x", false},
      {L"a*", false},       {L"CON", false},         {L"nul.txt", false},   {L"qe.", false},
      {L"qe ", false},      {L"q"s + L'\0' + L"e", false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(IsPlainName(name), plain) << name;
}

TEST(PathRelations, InsideAndBetweenCompareWholeComponentsIgnoringCase) {
  EXPECT_TRUE(IsStrictlyInside(L"C:\\A\\B\\c", L"c:\\a\\b"));
  EXPECT_FALSE(IsStrictlyInside(L"C:\\a\\b", L"C:\\a\\b"));
  // Components are compared whole: C:\a\bc\d is not inside C:\a\b even though its text begins with
  // it. A path is not strictly inside itself, but every path below a drive root is inside that
  // root.
  EXPECT_FALSE(IsStrictlyInside(L"C:\\a\\bc\\d", L"C:\\a\\b"));
  EXPECT_TRUE(IsStrictlyInside(L"C:\\a", L"C:\\"));
  // Lists only the folders strictly between the root and the file, nearest the root first. The
  // list is empty when the file sits directly in the root or lies outside it.
  EXPECT_EQ(FoldersBetween(L"C:\\r", L"C:\\r\\a\\b\\file"), (std::vector<std::wstring>{L"C:\\r\\a", L"C:\\r\\a\\b"}));
  EXPECT_TRUE(FoldersBetween(L"C:\\r", L"C:\\r\\file").empty());
  EXPECT_TRUE(FoldersBetween(L"C:\\r", L"C:\\other\\file").empty());
}

TEST(InstallFolder, IsTheOwnFolderOnlyWhenItIsTheUsersInstallFolder) {
  EXPECT_EQ(Show(InstallFolderOf(kContext)), kInstall);
  // The install folder is accepted after canonical comparison, so case and a trailing backslash do
  // not matter, and the canonical form kInstall is returned.
  EXPECT_EQ(Show(InstallFolderOf({kAppData, L"c:\\USERS\\player\\appdata\\roaming\\VELGAME\\QE\\", kStartMenu,
                                  kDesktop})),
            kInstall);
  // Refused: the parent folder, a folder inside the install, a sibling whose name merely extends
  // it, the same name under another folder, a network path and an empty string.
  const std::wstring elsewhere[] = {
      L"C:\\build\\bin",
      kAppData + L"\\velgame",
      kAppData + L"\\velgame\\qe\\unist",
      kAppData + L"\\velgame\\qe2",
      kAppData + L"\\other\\qe",
      L"\\\\server\\share\\velgame\\qe",
      L"",
  };
  for (const std::wstring& own : elsewhere) {
    EXPECT_EQ(Show(InstallFolderOf({kAppData, own, kStartMenu, kDesktop})), L"<refused>") << own;
  }
  // Without an app data folder to anchor it, even the right install folder is refused.
  EXPECT_EQ(Show(InstallFolderOf({L"", kInstall, kStartMenu, kDesktop})), L"<refused>");
}

TEST(PlanUninstall, GenuineItemsBecomeStepsUnderTheirTrustedFolders) {
  struct Case {
    std::wstring name;
    int type;
    // Steps come with the folder each target must stay under: the programs folder for the product
    // menu, the start menu for the earlier menu, the desktop, or app data for install files.
    // Registry steps carry an empty anchor.
    std::vector<Step> steps;  // before the install folder step; none for the uid
  };
  // Types seen here: 3 deletes a file, 4 a folder tree, 5 a menu folder by name, 9 and 10 registry
  // keys. Types 7 and 8 plan nothing even for a name like "..\..\anything". A "sub\.." inside a
  // name is resolved before the step is made, and the uninstaller itself gets no step of its own.
  const std::vector<Case> cases = {
      {kProductMenu + L"\\Sablor\\Sablor.lnk", 3, {Step{StepKind::kDeleteFile, kProductMenu + L"\\Sablor\\Sablor.lnk", kPrograms}}},
      {kProductMenu + L"\\Sablor\\卸载Sablor.LNK", 3, {Step{StepKind::kDeleteFile, kProductMenu + L"\\Sablor\\卸载Sablor.LNK", kPrograms}}},
      {kLegacyMenu + L"\\Sablor\\Sablor.lnk", 3, {Step{StepKind::kDeleteFile, kLegacyMenu + L"\\Sablor\\Sablor.lnk", kStartMenu}}},
      {kDesktop + L"\\Sablor.lnk", 3, {Step{StepKind::kDeleteFile, kDesktop + L"\\Sablor.lnk", kDesktop}}},
      {kInstall + L"\\qe.exe", 3, {Step{StepKind::kDeleteFile, kInstall + L"\\qe.exe", kAppData}}},
      {kInstall + L"\\static.ini", 3, {Step{StepKind::kDeleteFile, kInstall + L"\\static.ini", kAppData}}},
      {kInstall + L"\\sub\\..\\KFCser_vg.dll", 3, {Step{StepKind::kDeleteFile, kInstall + L"\\KFCser_vg.dll", kAppData}}},
      {kInstall + L"\\unists.exe", 3, {}},  // goes with its folder
      {kInstall + L"\\unist", 4, {Step{StepKind::kDeleteTree, kInstall + L"\\unist", kAppData}}},
      // The programs folder's, then an earlier install's beside it.
      {L"Sablor", 5, {Step{StepKind::kDeleteStartMenuFolder, kProductMenu, kPrograms},
                      Step{StepKind::kDeleteStartMenuFolder, kLegacyMenu, kStartMenu}}},
      {L"qe", 7, {}},
      {L"QE", 7, {}},
      {L"12345", 8, {}},
      {L"..\\..\\anything", 8, {}},
      {L"qe", 9, {Step{StepKind::kDeleteUninstallKey, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qe", L""}}},
      {L"qe", 10, {Step{StepKind::kDeleteProductKey, L"Software\\velgame\\qe", L""}}},
      // Listed by a later installer: planned once, where the list puts them.
      {kInstall + L"\\update", 4, {Step{StepKind::kDeleteTree, kInstall + L"\\update", kAppData}}},
      {kInstall + L"\\QE.OLD.EXE", 3, {Step{StepKind::kDeleteFile, kInstall + L"\\QE.OLD.EXE", kAppData}}},
  };
  for (const Case& c : cases) {
    const UninstallPlan plan = PlanUninstall(kContext, {{c.name, c.type}});
    EXPECT_TRUE(plan.refused.empty()) << c.name << " type " << c.type;
    std::vector<Step> expected = c.steps;
    // The expected list is the case's steps followed by each final step not already listed,
    // matched by kind and SameName. The update folder case, for example, expects its tree step and
    // then the other three final steps.
    for (const Step& last : kFinalSteps) {  // always, and last, unless listed already
      const auto same = [&](const Step& step) {
        return step.kind == last.kind && SameName(step.target, last.target);
      };
      if (std::none_of(c.steps.begin(), c.steps.end(), same)) expected.push_back(last);
    }
    EXPECT_EQ(plan.steps, expected) << c.name << " type " << c.type;
  }
}

TEST(PlanUninstall, HostileItemsAreRefusedAndPlanNothing) {
  // Each of these must be refused by name and leave only the final steps. They include paths that
  // escape or alias the install folder, folders and files outside the product's own places, links
  // that are not the product's, a type applied to the wrong kind of path, registry names with
  // separators or reserved names, and types outside those accepted (0, 6, 11, -1, 99).
  const __UNISTINFO hostile[] = {
      {L"..\\..\\x", 3},
      {L"C:\\Windows\\x", 3},
      {L"C:\\Windows", 4},
      {L"\\\\server\\share", 3},
      {L"\\\\server\\share\\velgame\\qe\\qe.exe", 3},
      {L"\\\\?\\" + kInstall + L"\\qe.exe", 3},
      {L"\\\\.\\" + kInstall + L"\\qe.exe", 3},
      {kInstall, 4},
      {kInstall, 3},
      {kInstall + L"\\", 4},
      {kInstall + L"\\..\\..\\decoy", 4},
      {kInstall + L"\\..", 4},
      {kInstall + L"\\qe.exe:hidden", 3},
      {kInstall + L"\\con", 3},
      {kInstall + L"\\static.ini."s, 3},
      {kInstall + L"\\x"s + L'\0' + L"\\..\\..\\..\\decoy", 4},
      {kAppData + L"\\velgame", 4},
      {kAppData + L"\\velgame\\qe2\\x", 3},
      {kAppData + L"\\velgame\\qe2", 4},
      {kAppData + L"\\Zanduwd\\data.dat", 3},
      {kProductMenu + L"\\Sablor\\notes.txt", 3},
      {kProductMenu, 3},
      {kProductMenu + L"\\Sablor", 4},
      {kStartMenu + L"\\程序\\Other\\Other.lnk", 3},
      {kStartMenu + L"\\Sablor.lnk", 3},
      {kStartMenu + L"\\程序\\Sablor.lnk", 3},
      {kPrograms + L"\\Sablor.lnk", 3},
      {kPrograms + L"\\Other\\Other.lnk", 3},
      {kLegacyMenu + L"\\Sablor\\notes.txt", 3},
      {kPrograms, 5},
      {kDesktop + L"\\Other.lnk", 3},
      {kDesktop + L"\\sub\\Sablor.lnk", 3},
      {kDesktop + L"\\Sablor.lnk", 4},
      {kDesktop, 4},
      {L"Sablor.lnk", 3},
      {L"", 3},
      {L"Other", 5},
      {L"Sablor\\..\\..", 5},
      {L"..", 5},
      {L"", 5},
      {kProductMenu, 5},
      {L"C:\\Windows", 7},
      {L"qe\\..\\..", 7},
      {L"q"s + L'\0' + L"e", 7},
      {L"qe ", 7},
      {L"Sablor", 7},
      {L"", 9},
      {L"Run", 9},
      {L"qe\\..\\Run", 9},
      {L"..\\..\\Run", 9},
      {L"Software\\Microsoft", 10},
      {L"CON", 10},
      {L"velgame", 10},
      {kInstall + L"\\qe.exe", 0},
      {kInstall + L"\\qe.exe", 6},
      {L"qe", 11},
      {L"qe", -1},
      {L"qe", 99},
  };
  for (const __UNISTINFO& item : hostile) {
    const UninstallPlan plan = PlanUninstall(kContext, {item});
    // ASSERT stops the test on a wrong count, so refused[0] is only read when exactly one entry
    // exists.
    ASSERT_EQ(plan.refused.size(), 1u) << item.name << " type " << item.type;
    EXPECT_EQ(plan.refused[0].name, item.name);
    EXPECT_EQ(plan.steps, kFinalSteps)
        << item.name << " type " << item.type;
  }
}

TEST(PlanUninstall, OutsideAnInstallEverythingIsRefused) {
  // When the own folder is not an install, every item is refused and there are no steps at all,
  // not even the final ones; StandardItems gives nothing for such a context.
  const InstallContext elsewhere{kAppData, L"C:\\Downloads", kStartMenu, kDesktop, kPrograms};
  const std::vector<__UNISTINFO> items = StandardItems(kContext);
  const UninstallPlan plan = PlanUninstall(elsewhere, items);
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_EQ(plan.refused.size(), items.size());
  EXPECT_TRUE(StandardItems(elsewhere).empty());
}

TEST(PlanUninstall, StandardItemsAreAllAcceptedRepeatsAreDroppedAndTheFolderComesLast) {
  std::vector<__UNISTINFO> items = StandardItems(kContext);
  ASSERT_EQ(items.size(), 10u);
  const auto once = PlanUninstall(kContext, items);
  EXPECT_TRUE(once.refused.empty());
  std::vector<__UNISTINFO> twice = items;
  // The full list twice, plus qe.exe reached through "sub\.." in other case, must plan exactly
  // what one pass does: repeats are matched after canonical resolution and ignoring case.
  twice.insert(twice.end(), items.begin(), items.end());
  twice.push_back({kInstall + L"\\sub\\..\\QE.EXE", 3});
  const auto repeated = PlanUninstall(kContext, twice);
  EXPECT_EQ(repeated.steps, once.steps);
  // Three links, the uninstall key, two files, the list folder, the menu
  // folder and an earlier install's, the product key, the updater's folder
  // and previous version, the lock file, the install folder.
  ASSERT_EQ(once.steps.size(), 14u);
  // The first step is the product menu link, anchored at the programs folder; the install folder
  // step is always last.
  EXPECT_EQ(once.steps[0], (Step{StepKind::kDeleteFile, kProductMenu + L"\\Sablor\\Sablor.lnk", kPrograms}));
  EXPECT_EQ(once.steps.back().kind, StepKind::kDeleteInstallFolder);
}

TEST(UninstallCommand, OnlyThisInstallsUninstallerCounts) {
  const std::wstring own = kInstall + L"\\unists.exe";
  // Accepted with or without quotes, with surrounding spaces, and in any case. Refused: an
  // unmatched quote, any extra argument, another folder's uninstaller, empty input and empty
  // quotes.
  const std::pair<std::wstring, bool> cases[] = {
      {L"\"" + own + L"\"", true},
      {own, true},
      {L"  \"C:\\USERS\\player\\AppData\\Roaming\\velgame\\qe\\UNISTS.EXE\" ", true},
      {L"\"" + own, false},
      {L"\"" + own + L"\" /S", false},
      {L"\"C:\\other\\unists.exe\"", false},
      {L"", false},
      {L"\"\"", false},
  };
  for (const auto& [command, own_] : cases) EXPECT_EQ(IsOwnUninstallCommand(command, own), own_) << command;
}

TEST(ItemType, OnlyDecimalDigits) {
  EXPECT_EQ(ParseItemType(L"3"), 3);
  EXPECT_EQ(ParseItemType(L"10"), 10);
  EXPECT_EQ(ParseItemType(L"007"), 7);
  // Only unsigned decimal digits count: leading zeros are accepted ("007" gives 7), while signs,
  // spaces, hex, decimals and words are refused, and so is the ten-digit "1234567890".
  for (const wchar_t* text : {L"", L"-3", L"+3", L" 3", L"3 ", L"0x3", L"3.0", L"three", L"1234567890"}) {
    EXPECT_FALSE(ParseItemType(text).has_value()) << text;
  }
}

TEST(UninstallerArguments, SilentAndFinishSwitches) {
  struct Case {
    std::vector<std::wstring> arguments;
    bool silent;
    bool finishing;
    std::uintptr_t original;
  };
  // /S, /s and /SILENT set silent, but -s does not. /finish sets finishing only when it is
  // followed by a numeric value, which becomes original; otherwise finishing stays false and
  // original 0. Switch order does not matter.
  const Case cases[] = {
      {{}, false, false, 0},
      {{L"/S"}, true, false, 0},
      {{L"/s"}, true, false, 0},
      {{L"/SILENT"}, true, false, 0},
      {{L"-s"}, false, false, 0},
      {{L"/finish", L"124"}, false, true, 124},
      {{L"/finish", L"124", L"/S"}, true, true, 124},
      {{L"/finish"}, false, false, 0},
      {{L"/finish", L"x1"}, false, false, 0},
  };
  for (const Case& c : cases) {
    const UninstallerArguments parsed = ParseArguments(c.arguments);
    EXPECT_EQ(parsed.silent, c.silent);
    EXPECT_EQ(parsed.finishing, c.finishing);
    EXPECT_EQ(parsed.original, c.original);
  }
  std::vector<std::wstring> roundTrip;
  const std::wstring tail = FinisherArguments(4242, true);
  // Splits the finisher's argument tail on single spaces. Because start may equal the size, a
  // trailing space or an empty tail yields one empty argument, which ParseArguments must accept.
  for (std::size_t start = 0; start <= tail.size();) {
    const std::size_t space = std::min(tail.find(L' ', start), tail.size());
    roundTrip.push_back(tail.substr(start, space - start));
    start = space + 1;
  }
  const UninstallerArguments parsed = ParseArguments(roundTrip);
  EXPECT_TRUE(parsed.finishing && parsed.silent);
  EXPECT_EQ(parsed.original, 4242u);
}

TEST(UninstallReport, ExitCodeAndTextTellWhatIsLeft) {
  // An empty outcome means everything was removed. Any path left behind, any refused item or an
  // unreadable list makes the code kIncomplete.
  EXPECT_EQ(ExitCodeOf({}), kRemovedAll);
  EXPECT_EQ(ReportText({}), L"Sablor 已成功卸载。");
  EXPECT_EQ(ConfirmText(), L"确定要卸载 Sablor 吗？");
  EXPECT_EQ(CaptionText(), L"卸载 Sablor");

  UninstallOutcome outcome;
  outcome.notRemoved = {L"C:\\locked\\qe.exe"};
  outcome.refused = {L"C:\\Windows"s + L'\0' + L"x"};
  EXPECT_EQ(ExitCodeOf(outcome), kIncomplete);
  const std::wstring text = ReportText(outcome);
  EXPECT_NE(text.find(L"C:\\locked\\qe.exe"), std::wstring::npos) << text;
  // The NUL inside the refused name is shown as '?', so the report never holds a NUL that would
  // cut the text short.
  EXPECT_NE(text.find(L"C:\\Windows?x"), std::wstring::npos) << text;
  EXPECT_EQ(text.find(L'\0'), std::wstring::npos);

  UninstallOutcome many;
  for (int i = 0; i < 40; ++i) many.notRemoved.push_back(L"C:\\f" + std::to_wstring(i));
  const std::wstring cut = ReportText(many);
  // With 40 paths not removed, the report names the first twelve, C:\f0 to C:\f11, and counts the
  // other 28; C:\f12 must not appear.
  EXPECT_NE(cut.find(L"另有 28 项"), std::wstring::npos) << cut;
  EXPECT_EQ(cut.find(L"C:\\f12"), std::wstring::npos);

  UninstallOutcome damaged;
  damaged.listUnreadable = true;
  EXPECT_EQ(ExitCodeOf(damaged), kIncomplete);
  EXPECT_NE(ReportText(damaged).find(L"卸载列表已损坏"), std::wstring::npos);
}
