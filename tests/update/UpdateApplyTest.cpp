// The updater's file steps in a planted install folder: what an apply and a
// rollback move, and that a step that fails leaves the install as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ApplyRecord.h"
#include "FileHash.h"
#include "InstallLayout.h"
#include "StagedBinary.h"
#include "TempFolder.h"
#include "UpdateApply.h"
#include "UpdateHealth.h"
#include "Settings.h"
#include "UpdateSettings.h"

namespace {
ClientVersion V(uint16_t build) { return ClientVersion{{1, 1, 5, build}}; }

struct Install {
  TempFolder folder;
  std::wstring Exe() const { return folder / L"qe.exe"; }
  std::wstring Old() const { return folder / L"qe.old.exe"; }
  std::wstring Staged() const { return folder / L"update\\qe.exe"; }
  std::wstring Failed() const { return folder / L"update\\failed.exe"; }
  std::wstring Ini() const { return folder / L"static.ini"; }
  Install() { CreateDirectoryW((folder / L"update").c_str(), nullptr); }
};

// A file held open without delete sharing, as a scanner or a second reader
// would hold it: it can then be neither moved nor replaced.
class HeldOpen {
 public:
  explicit HeldOpen(const std::wstring& path)
      : m_file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  }
  bool Held() const { return m_file != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_file;
};
}  // namespace

TEST(ApplyStagedUpdate, MovesTheStagedBinaryInAndKeepsTheOldOne) {
  Install install;
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "running"));
  ASSERT_TRUE(WriteFileBytes(install.Old(), "older"));
  ASSERT_TRUE(WriteFileBytes(install.Staged(), "staged"));

  StagedBinary binary;
  ASSERT_TRUE(binary.Open(install.Staged()));
  ASSERT_TRUE(ApplyStagedUpdate(install.folder.Path(), V(1), V(2), binary));
  EXPECT_FALSE(binary.Held());
  EXPECT_EQ(ReadFileBytes(install.Exe()), "staged");
  EXPECT_EQ(ReadFileBytes(install.Old()), "running");  // the older one is replaced
  EXPECT_FALSE(FileExists(install.folder / L"update\\older.exe"));
  EXPECT_FALSE(FileExists(install.Staged()));
  EXPECT_EQ(ReadApplyRecord(install.folder.Path()), (ApplyRecord{V(2), V(1), false}));
}

TEST(ApplyStagedUpdate, AStepThatFailsLeavesTheRunningVersionInPlace) {
  struct Case {
    const char* what;
    bool stagedThere;
    bool holdExe;
  };
  const Case cases[] = {
      {"the staged binary is gone", false, false},
      {"qe.exe cannot be moved", true, true},
  };
  for (const Case& c : cases) {
    Install install;
    ASSERT_TRUE(WriteFileBytes(install.Exe(), "running"));
    ASSERT_TRUE(WriteFileBytes(install.Old(), "older"));
    if (c.stagedThere) {
      ASSERT_TRUE(WriteFileBytes(install.Staged(), "staged"));
    }
    std::optional<HeldOpen> held;
    if (c.holdExe) {
      held.emplace(install.Exe());
      ASSERT_TRUE(held->Held());
    }
    StagedBinary binary;
    EXPECT_EQ(binary.Open(install.Staged()), c.stagedThere) << c.what;
    EXPECT_FALSE(ApplyStagedUpdate(install.folder.Path(), V(1), V(2), binary)) << c.what;
    EXPECT_EQ(ReadFileBytes(install.Exe()), "running") << c.what;
    EXPECT_EQ(ReadFileBytes(install.Old()), "older") << c.what;
    EXPECT_FALSE(FileExists(install.folder / L"update\\older.exe")) << c.what;
    EXPECT_EQ(FileExists(install.Staged()), c.stagedThere) << c.what;
    bool recordThere = true;
    ReadApplyRecord(install.folder.Path(), &recordThere);
    EXPECT_FALSE(recordThere) << c.what;
  }
}

// From its check to its move the staged binary cannot be changed, replaced
// or moved away by anyone else: the bytes hashed are the bytes moved in.
TEST(StagedBinary, WhatIsCheckedIsWhatGoesIn) {
  Install install;
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "running"));
  ASSERT_TRUE(WriteFileBytes(install.Staged(), "staged"));
  StagedBinary binary;
  ASSERT_TRUE(binary.Open(install.Staged()));
  const std::optional<Sha256Digest> checked = binary.Sha256(1024);
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(binary.Size(), std::optional<uint64_t>(6));

  HANDLE writer = CreateFileW(install.Staged().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                              FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "written while held";
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(MoveFileExW(install.Staged().c_str(), (install.folder / L"update\aside.exe").c_str(), 0))
      << "moved away while held";
  EXPECT_FALSE(DeleteFileW(install.Staged().c_str())) << "deleted while held";
  // Read from the start again whatever was read before.
  EXPECT_EQ(binary.Sha256(1024), checked);
  EXPECT_EQ(binary.Sha256(5), std::nullopt);  // past the cap

  ASSERT_TRUE(ApplyStagedUpdate(install.folder.Path(), V(1), V(2), binary));
  EXPECT_EQ(Sha256OfFile(install.Exe(), 1024), checked);
  EXPECT_EQ(ReadFileBytes(install.Old()), "running");
}

TEST(RollBackUpdate, BringsTheOldVersionBackAndRemembersTheFailedOne) {
  Install install;
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "failing"));
  ASSERT_TRUE(WriteFileBytes(install.Old(), "previous"));

  ASSERT_TRUE(RollBackUpdate(install.folder.Path(), V(2)));
  EXPECT_EQ(ReadFileBytes(install.Exe()), "previous");
  EXPECT_FALSE(FileExists(install.Old()));
  EXPECT_EQ(ReadFileBytes(install.Failed()), "failing");
  EXPECT_EQ(FailedUpdateVersion(install.Ini()), V(2));
}

TEST(RollBackUpdate, WithoutThePreviousVersionNothingChanges) {
  Install install;
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "failing"));

  EXPECT_FALSE(RollBackUpdate(install.folder.Path(), V(2)));
  EXPECT_EQ(ReadFileBytes(install.Exe()), "failing");
  EXPECT_FALSE(FileExists(install.Failed()));
  EXPECT_EQ(FailedUpdateVersion(install.Ini()), std::nullopt);
}

// The start after an apply counts once; the first frame ends the record;
// another version's start or frame leaves it alone.
TEST(UpdateHealth, CountsTheFirstStartAndTheFirstFrameEndsTheRecord) {
  Install install;
  const std::wstring dir = install.folder.Path();
  ASSERT_TRUE(WriteApplyRecord(dir, ApplyRecord{V(2), V(1), false}));

  // Only the applied version's first start is watched for its first frame.
  EXPECT_EQ(NoteUpdateStart(dir, V(1)), std::nullopt);
  MarkUpdateHealthy(dir, V(1));
  EXPECT_EQ(ReadApplyRecord(dir), (ApplyRecord{V(2), V(1), false}));

  EXPECT_EQ(NoteUpdateStart(dir, V(2)), (ApplyRecord{V(2), V(1), true}));
  EXPECT_EQ(ReadApplyRecord(dir), (ApplyRecord{V(2), V(1), true}));
  EXPECT_EQ(NoteUpdateStart(dir, V(2)), std::nullopt);
  EXPECT_EQ(ReadApplyRecord(dir), (ApplyRecord{V(2), V(1), true}));

  MarkUpdateHealthy(dir, V(2));
  bool present = true;
  EXPECT_EQ(ReadApplyRecord(dir, &present), std::nullopt);
  EXPECT_FALSE(present);
}

// From the files to the plan: a record that was counted and never ended
// rolls back; a staged binary whose manifest does not check is removed.
TEST(CarryOutUpdatePlan, RollsBackOnceThenRunsOn) {
  Install install;
  const std::wstring dir = install.folder.Path();
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "failing"));
  ASSERT_TRUE(WriteFileBytes(install.Old(), "previous"));
  ASSERT_TRUE(WriteApplyRecord(dir, ApplyRecord{V(2), V(1), true}));

  StagedBinary binary;
  UpdateFiles files = ReadUpdateFiles(dir, V(2), binary);
  EXPECT_EQ(CarryOutUpdatePlan(dir, files, PlanUpdateAtStart(files), binary), StartStep::kStartInstalled);
  EXPECT_EQ(ReadFileBytes(install.Exe()), "previous");
  EXPECT_FALSE(FileExists(InstallLayout(dir).ApplyRecord()));
  // What the operator hears at the next check.
  EXPECT_EQ(ReadIniString(install.Ini(), L"UpdateLast", L""), L"rolled-back-crash,,1.1.5.2");

  files = ReadUpdateFiles(dir, V(1), binary);
  EXPECT_EQ(files.failedVersion, V(2));
  EXPECT_EQ(CarryOutUpdatePlan(dir, files, PlanUpdateAtStart(files), binary), StartStep::kRunOn);
  EXPECT_FALSE(FileExists(install.Failed()));
  EXPECT_EQ(ReadFileBytes(install.Exe()), "previous");
}

// Staged files that do not check go, unless the player has turned updates
// off: then nothing staged is touched (nor applied).
TEST(CarryOutUpdatePlan, StagedFilesThatDoNotCheckAreRemovedWhileUpdatesAreOn) {
  struct Case {
    const char* settings;
    bool updatesOn;
  };
  const Case cases[] = {
      {"", true},
      {"[qe]\r\nAutoUpdate=1\r\n", true},
      {"[qe]\r\nAutoUpdate=0\r\n", false},
  };
  for (const Case& c : cases) {
    Install install;
    const std::wstring dir = install.folder.Path();
    ASSERT_TRUE(WriteFileBytes(install.Exe(), "running"));
    ASSERT_TRUE(WriteFileBytes(install.Ini(), c.settings));
    ASSERT_TRUE(WriteFileBytes(install.folder / L"update\\manifest", "version=1.1.5.2\n"));
    ASSERT_TRUE(WriteFileBytes(install.Staged(), "staged"));

    StagedBinary binary;
    const UpdateFiles files = ReadUpdateFiles(dir, V(1), binary);
    EXPECT_EQ(files.updatesEnabled, c.updatesOn) << c.settings;
    EXPECT_TRUE(files.stagedPresent) << c.settings;
    EXPECT_EQ(files.staged, std::nullopt) << c.settings;
    EXPECT_EQ(CarryOutUpdatePlan(dir, files, PlanUpdateAtStart(files), binary), StartStep::kRunOn) << c.settings;
    EXPECT_EQ(ReadFileBytes(install.Exe()), "running") << c.settings;
    EXPECT_EQ(FileExists(install.Staged()), !c.updatesOn) << c.settings;
    EXPECT_EQ(FileExists(install.folder / L"update\\manifest"), !c.updatesOn) << c.settings;
  }
}

// A rollback whose files cannot move just now (a scanner holds the failed
// binary) keeps the record for the next start and has the previous version
// run this session; once the file is free the rollback completes.
TEST(CarryOutUpdatePlan, ARollBackThatCannotMoveTheFilesIsTriedAgain) {
  Install install;
  const std::wstring dir = install.folder.Path();
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "failing"));
  ASSERT_TRUE(WriteFileBytes(install.Old(), "previous"));
  ASSERT_TRUE(WriteApplyRecord(dir, ApplyRecord{V(2), V(1), true}));
  {
    HeldOpen scanner(install.Exe());
    ASSERT_TRUE(scanner.Held());
    StagedBinary binary;
    const UpdateFiles files = ReadUpdateFiles(dir, V(2), binary);
    EXPECT_EQ(CarryOutUpdatePlan(dir, files, PlanUpdateAtStart(files), binary), StartStep::kStartPrevious);
    EXPECT_EQ(ReadFileBytes(install.Exe()), "failing");
    EXPECT_EQ(ReadFileBytes(install.Old()), "previous");
    EXPECT_EQ(ReadApplyRecord(dir), (ApplyRecord{V(2), V(1), true}));
    // The previous version's update checks leave the failed one alone meanwhile.
    EXPECT_EQ(FailedUpdateVersion(install.Ini()), V(2));
  }
  StagedBinary binary;
  const UpdateFiles files = ReadUpdateFiles(dir, V(2), binary);
  EXPECT_EQ(CarryOutUpdatePlan(dir, files, PlanUpdateAtStart(files), binary), StartStep::kStartInstalled);
  EXPECT_EQ(ReadFileBytes(install.Exe()), "previous");
  EXPECT_FALSE(FileExists(install.Old()));
  EXPECT_FALSE(FileExists(InstallLayout(dir).ApplyRecord()));
}

// With nothing to go back to, a version that never came up is not started
// again: each start says so, and the record stays to say it next time.
TEST(CarryOutUpdatePlan, WithoutAPreviousVersionEachStartTellsThePlayer) {
  Install install;
  const std::wstring dir = install.folder.Path();
  ASSERT_TRUE(WriteFileBytes(install.Exe(), "failing"));
  ASSERT_TRUE(WriteApplyRecord(dir, ApplyRecord{V(2), V(1), true}));
  for (int start = 0; start < 2; ++start) {
    StagedBinary binary;
    const UpdateFiles files = ReadUpdateFiles(dir, V(2), binary);
    EXPECT_EQ(CarryOutUpdatePlan(dir, files, PlanUpdateAtStart(files), binary), StartStep::kTellNoWayBack);
    EXPECT_EQ(ReadFileBytes(install.Exe()), "failing");
    EXPECT_EQ(ReadApplyRecord(dir), (ApplyRecord{V(2), V(1), true}));
    EXPECT_EQ(FailedUpdateVersion(install.Ini()), V(2));
  }
}
