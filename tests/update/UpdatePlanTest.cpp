// What a start of the installed copy decides about a staged update and an
// earlier apply, and the record an apply leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ApplyRecord.h"
#include "UpdatePlan.h"

namespace {
// Versions that differ only in the fourth part, so V(1) < V(2) < V(3).
ClientVersion V(uint16_t build) { return ClientVersion{{1, 1, 5, build}}; }

// The planner's input with a verified, newer, consistent staged update.
UpdateFiles StagedNewer() {
  // Any field not set here keeps UpdateFiles' default, and the cases change one field at a time
  // through With.
  UpdateFiles files;
  files.running = V(1);
  files.stagedPresent = true;
  files.staged = V(2);
  files.stagedExeVersion = V(2);
  return files;
}

// Models the start after an apply from V(1) to V(2): the running copy is the new version and the
// record names both versions. started becomes the record's started flag, and previousExe says
// whether the binary to roll back to is present.
UpdateFiles AfterApply(bool started, bool previousExe = true) {
  UpdateFiles files;
  files.running = V(2);
  files.recordPresent = true;
  files.record = ApplyRecord{V(2), V(1), started};
  files.previousExePresent = previousExe;
  return files;
}

// Takes files by value, so each case edits its own copy, and change may set any field.
template <typename Change>
UpdateFiles With(UpdateFiles files, Change change) {
  change(files);
  return files;
}

// Gives each action a name, so a failing EXPECT_STREQ prints which action came back; "?" covers
// any value outside the four.
const char* Name(UpdateAction action) {
  switch (action) {
    case UpdateAction::kNone: return "none";
    case UpdateAction::kApply: return "apply";
    case UpdateAction::kRollBack: return "roll back";
    case UpdateAction::kNoWayBack: return "no way back";
  }
  return "?";
}
}  // namespace

TEST(UpdatePlan, DecidesFromWhatTheInstallHolds) {
  struct Case {
    const char* what;
    UpdateFiles files;
    UpdateAction action;
    bool discardStaged;
    bool removeRecord;
  };
  // A staged update is applied only when it checks, is newer than the running version, is not the
  // failed version, carries the same version in its binary, updates are on and stagedHeld is set.
  // Otherwise it is discarded, except when updates are off, when stagedHeld is false, or on the
  // first start after an apply (running the recorded version, started unset); in those cases it is
  // kept. A started record for the running version means a rollback, whether updates are on or
  // off.
  const Case cases[] = {
      {"nothing there", UpdateFiles{V(1)}, UpdateAction::kNone, false, false},
      {"a newer staged update that checks", StagedNewer(), UpdateAction::kApply, true, false},
      {"staged files that do not check", With(StagedNewer(), [](auto& f) { f.staged.reset(); }), UpdateAction::kNone, true, false},
      {"only part of the staged files", With(UpdateFiles{V(1)}, [](auto& f) { f.stagedPresent = true; }), UpdateAction::kNone, true, false},
      {"the same version staged", With(StagedNewer(), [](auto& f) { f.staged = f.stagedExeVersion = V(1); }), UpdateAction::kNone, true, false},
      {"an older version staged", With(StagedNewer(), [](auto& f) { f.running = V(3); }), UpdateAction::kNone, true, false},
      {"a version that failed here before", With(StagedNewer(), [](auto& f) { f.failedVersion = V(2); }), UpdateAction::kNone, true, false},
      {"a later version than the failed one", With(StagedNewer(), [](auto& f) { f.failedVersion = V(0); }), UpdateAction::kApply, true, false},
      {"a binary of another version", With(StagedNewer(), [](auto& f) { f.stagedExeVersion = V(1); }), UpdateAction::kNone, true, false},
      {"a binary without a version block", With(StagedNewer(), [](auto& f) { f.stagedExeVersion.reset(); }), UpdateAction::kNone, true, false},
      {"updates turned off", With(StagedNewer(), [](auto& f) { f.updatesEnabled = false; }), UpdateAction::kNone, false, false},
      {"the first start after an apply", AfterApply(false), UpdateAction::kNone, false, false},
      {"the first start after an apply, something newer staged",
       With(AfterApply(false), [](auto& f) { f.stagedPresent = true; f.staged = f.stagedExeVersion = V(3); }),
       UpdateAction::kNone, false, false},
      {"started once, never up", AfterApply(true), UpdateAction::kRollBack, false, true},
      {"started once, never up, updates off", With(AfterApply(true), [](auto& f) { f.updatesEnabled = false; }), UpdateAction::kRollBack, false, true},
      // The record stays: every start says why it does not start that version.
      {"started once, never up, no previous version", AfterApply(true, false), UpdateAction::kNoWayBack, false, false},
      {"a record after the rollback", With(AfterApply(true), [](auto& f) { f.running = V(1); }), UpdateAction::kNone, false, true},
      {"a record of an apply that did not take, the update still staged",
       With(StagedNewer(), [](auto& f) { f.recordPresent = true; f.record = ApplyRecord{V(2), V(1), false}; }),
       UpdateAction::kApply, true, true},
      {"a staged binary that another program holds open", With(StagedNewer(), [](auto& f) { f.stagedHeld = false; }),
       UpdateAction::kNone, false, false},
      {"a record that cannot be read", With(UpdateFiles{V(2)}, [](auto& f) { f.recordPresent = true; }), UpdateAction::kNone, false, true},
  };
  for (const Case& c : cases) {
    const UpdatePlan plan = PlanUpdateAtStart(c.files);
    EXPECT_STREQ(Name(plan.action), Name(c.action)) << c.what;
    EXPECT_EQ(plan.discardStaged, c.discardStaged) << c.what;
    EXPECT_EQ(plan.removeRecord, c.removeRecord) << c.what;
    // Whatever goes without being applied is explained in the log.
    if (plan.discardStaged && plan.action != UpdateAction::kApply) {
      EXPECT_FALSE(plan.stagedWhy.empty()) << c.what;
    }
    if (plan.removeRecord) {
      EXPECT_FALSE(plan.recordWhy.empty()) << c.what;
    }
  }
}

TEST(UpdatePlan, TheFailedVersionsFileGoesWhateverElseHappens) {
  // Each UpdateFiles is copied into the loop variable, so setting failedExePresent does not touch
  // the builders' results.
  for (UpdateFiles files : {UpdateFiles{V(1)}, StagedNewer(), AfterApply(false), AfterApply(true)}) {
    files.failedExePresent = true;
    const UpdatePlan plan = PlanUpdateAtStart(files);
    EXPECT_TRUE(plan.removeFailedExe);
    files.failedExePresent = false;
    EXPECT_EQ(PlanUpdateAtStart(files).action, plan.action);  // and changes nothing else
  }
}

// A rollback is done once: the version it brings back finds the record
// (if it is still there) for another version and only removes it.
TEST(UpdatePlan, ARollBackIsNotRepeated) {
  UpdateFiles files = AfterApply(true);
  ASSERT_EQ(PlanUpdateAtStart(files).action, UpdateAction::kRollBack);
  // Models the start of the restored version: it runs record->previous, the previous binary is
  // gone and a failed binary is present. The running version no longer matches the record, so the
  // plan neither rolls back again nor reports no way back.
  files.running = files.record->previous;
  files.previousExePresent = false;
  files.failedExePresent = true;
  const UpdatePlan after = PlanUpdateAtStart(files);
  EXPECT_EQ(after.action, UpdateAction::kNone);
  EXPECT_TRUE(after.removeRecord);
}

TEST(ApplyRecord, ReadsOnlyWhatAnApplyWrites) {
  struct Case {
    const char* text;
    std::optional<ApplyRecord> record;
  };
  // The record's layout is looser than the manifest's: CRLF, blank lines, any order and no final
  // LF are all accepted. Its content is stricter: exactly the keys version, previous and started,
  // each once, with started only 0 or 1. Any other key rejects the whole record.
  const Case cases[] = {
      {"version=1.1.5.2\nprevious=1.1.5.1\nstarted=0\n", ApplyRecord{V(2), V(1), false}},
      {"started=1\r\nprevious=1.1.5.1\r\nversion=1.1.5.2", ApplyRecord{V(2), V(1), true}},
      {"version=1.1.5.2\n\nprevious=1.1.5.1\nstarted=1\n\n", ApplyRecord{V(2), V(1), true}},
      {"", std::nullopt},
      {"version=1.1.5.2\nprevious=1.1.5.1\n", std::nullopt},
      {"version=1.1.5.2\nstarted=0\n", std::nullopt},
      {"previous=1.1.5.1\nstarted=0\n", std::nullopt},
      {"version=1.1.5.2\nversion=1.1.5.3\nprevious=1.1.5.1\nstarted=0\n", std::nullopt},
      {"version=1.1.5.2\nprevious=1.1.5.1\nstarted=0\nstarted=1\n", std::nullopt},
      {"version=1.1.5.2\nprevious=1.1.5.1\nstarted=2\n", std::nullopt},
      {"version=1.1.5.2\nprevious=1.1.5.1\nstarted=\n", std::nullopt},
      {"version=1.1.5\nprevious=1.1.5.1\nstarted=0\n", std::nullopt},
      {"version=1.1.5.70000\nprevious=1.1.5.1\nstarted=0\n", std::nullopt},
      {"version=1.1.5.2\nprevious=1.1.5.1\nstarted=0\nextra=1\n", std::nullopt},
      {"version=1.1.5.2\nprevious=1.1.5.1\nstarted 0\n", std::nullopt},
      {"version =1.1.5.2\nprevious=1.1.5.1\nstarted=0\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseApplyRecord(c.text), c.record) << c.text;
  }
  // FormatApplyRecord's text must parse back to an equal record, including a part of 65535 and
  // started set.
  for (const ApplyRecord& record : {ApplyRecord{V(2), V(1), false}, ApplyRecord{{{65535, 0, 9, 10}}, V(1), true}}) {
    EXPECT_EQ(ParseApplyRecord(FormatApplyRecord(record)), record);
  }
}
