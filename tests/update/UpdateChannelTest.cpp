/*
 * Checks the update channel's pure rules one function at a time: reading UTC times, reading a
 * manifest's channel keys, judging a manifest's freshness, sorting installs into rollout buckets
 * and deciding whether a taken manifest goes before the staged one. Each test runs a table of
 * cases through one function and compares results. The tests share only the two constants below.
 */
#include "UpdateChannel.h"

#include <gtest/gtest.h>

#include <string>

#include "UpdateManifest.h"
#include "UtcTime.h"

namespace {

const std::string kHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// A manifest with just the base keys, which parses on its own. Tests append a channel key to it,
// so a refusal is caused by the appended line.
const std::string kBase = "version=1.1.5.2\nsize=1234\nsha256=" + kHash + "\nurl=qe-1.1.5.2.exe\n";

}  // namespace

TEST(UtcTime, ReadsOnlyTheOneForm) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  // Only the exact form YYYY-MM-DDTHH:MM:SSZ at or after the epoch is read. For example,
  // 2000-02-29T12:00:00Z is 946684800 for 2000-01-01, plus 59 days (5097600), plus 12 hours
  // (43200), giving 951825600.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-12-13T23:05:09Z", 1797203109},
      {"2000-02-29T12:00:00Z", 951825600},  // a leap day of a year divisible by 400
      {"2024-02-29T00:00:00Z", 1709164800},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"2100-02-29T00:00:00Z", std::nullopt},  // not a leap year
      {"2026-02-30T00:00:00Z", std::nullopt},
      {"2026-04-31T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-00-01T00:00:00Z", std::nullopt},
      {"2026-01-00T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T00:60:00Z", std::nullopt},
      {"2026-01-01T00:00:60Z", std::nullopt},
      {"1969-12-31T23:59:59Z", std::nullopt},
      {"2026-01-01T00:00:00", std::nullopt},        // no zone
      {"2026-01-01T00:00:00+00:00", std::nullopt},  // another zone form
      {"2026-01-01 00:00:00Z", std::nullopt},
      {"2026-1-01T00:00:00Z", std::nullopt},
      {"+026-01-01T00:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUtcTime(c.text), c.seconds) << c.text;
}

TEST(UtcTime, TheClockIsThisCentury) {
  const int64_t now = UtcNowSeconds();
  // Keeping the clock between these two times catches a reading that is zero or in milliseconds,
  // since either would fall outside them.
  EXPECT_GT(now, *ParseUtcTime("2024-01-01T00:00:00Z"));
  EXPECT_LT(now, *ParseUtcTime("2100-01-01T00:00:00Z"));
}

TEST(UpdateManifest, ReadsTheChannelsKeys) {
  const auto manifest = ParseUpdateManifest(
      kBase + "serial=1797203109\nexpires=2027-01-12T23:05:09Z\nrollout=25\nkey=0123456789abcdef\n"
              "next-key=" + std::string(128, 'a') + "\nretire=fedcba9876543210,0000000000000001\n");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->serial, 1797203109u);
  EXPECT_EQ(manifest->expires, ParseUtcTime("2027-01-12T23:05:09Z"));
  EXPECT_EQ(manifest->rollout, 25);
  EXPECT_EQ(manifest->keyId, "0123456789abcdef");
  ASSERT_TRUE(manifest->nextKey);
  // The 128 'a' hex digits decode to 64 bytes of 0xaa, so index 63 is the last byte.
  EXPECT_EQ((*manifest->nextKey)[63], 0xaa);
  EXPECT_EQ(manifest->retire, (std::vector<std::string>{"fedcba9876543210", "0000000000000001"}));

  // Without them: no serial, no expiry, out to everyone, no key named.
  const auto plain = ParseUpdateManifest(kBase);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->serial);
  EXPECT_FALSE(plain->expires);
  // A missing rollout defaults to 100, and a rollout of 100 takes every bucket from 0 to 99.
  EXPECT_EQ(plain->rollout, 100);
  EXPECT_TRUE(plain->keyId.empty());
}

TEST(UpdateManifest, RejectsChannelKeysOutOfForm) {
  const char* const lines[] = {
      "serial=",
      "serial=-1",
      "serial=1234567890123456789",  // 19 digits
      "serial=12a",
      "expires=2027-01-12",
      "expires=2027-01-12T23:05:09+01:00",
      "rollout=101",
      "rollout=-5",
      "rollout=1000",
      "rollout=",
      "key=0123456789ABCDEF",  // upper case
      "key=0123456789abcde",
      "next-key=abc",
      "retire=",
      "retire=0123456789abcdef,",
      "retire=0123456789abcdef,0123456789abcdef,0123456789abcdef,0123456789abcdef,0123456789abcdef",
  };
  // Each bad line is appended alone to the valid base, so it must be the cause of the rejection.
  for (const char* line : lines) EXPECT_FALSE(ParseUpdateManifest(kBase + line + "\n")) << line;
  // Each at most once.
  EXPECT_FALSE(ParseUpdateManifest(kBase + "serial=1\nserial=2\n"));
  EXPECT_FALSE(ParseUpdateManifest(kBase + "rollout=10\nrollout=10\n"));
  EXPECT_FALSE(ParseUpdateManifest(kBase + "key=0123456789abcdef\nkey=0123456789abcdef\n"));
}

TEST(UpdateChannel, TakesOnlyFreshManifestsInOrder) {
  const int64_t now = *ParseUtcTime("2026-12-13T23:00:00Z");
  struct Case {
    const char* what;
    std::optional<uint64_t> serial;
    std::optional<int64_t> expires;
    uint64_t highest;
    std::optional<Refusal> refusal;
  };
  // Freshness rules: a serial equal to the highest taken passes; a highest of 0 means nothing was
  // taken before; expiry exactly kExpiryGraceSeconds ago still passes, and one second more is
  // refused. A missing serial or expiry is a manifest refusal.
  const Case cases[] = {
      {"fresh, higher serial", 20, now + 86400, 10, std::nullopt},
      {"the same serial again", 10, now + 86400, 10, std::nullopt},
      {"nothing taken before", 1, now + 60, 0, std::nullopt},
      {"expired within the grace", 20, now - kExpiryGraceSeconds, 10, std::nullopt},
      {"expired past the grace", 20, now - kExpiryGraceSeconds - 1, 10, Refusal::kExpired},
      {"expired long ago", 20, now - 40 * 86400, 0, Refusal::kExpired},
      {"a lower serial", 9, now + 86400, 10, Refusal::kSerial},
      {"no serial", std::nullopt, now + 86400, 0, Refusal::kManifest},
      {"no expiry", 20, std::nullopt, 0, Refusal::kManifest},
  };
  for (const Case& c : cases) {
    UpdateManifest manifest;
    manifest.serial = c.serial;
    manifest.expires = c.expires;
    const auto refusal = JudgeFreshness(manifest, now, c.highest);
    // Whether a refusal happens is checked first; the names are compared only when both the result
    // and the case refuse.
    EXPECT_EQ(refusal.has_value(), c.refusal.has_value()) << c.what;
    if (refusal && c.refusal) {
      EXPECT_STREQ(RefusalName(*refusal), RefusalName(*c.refusal)) << c.what;
    }
  }
}

TEST(UpdateChannel, RolloutTakesTheBucketsBelowIt) {
  struct Case {
    int bucket, rollout;
    bool in;
  };
  // A bucket is in when it is below the rollout. So 49 is in at 50 and 50 is not, rollout 0 takes
  // no bucket, and 100 takes all of them.
  const Case cases[] = {{0, 0, false},  {99, 0, false},   {0, 1, true},    {1, 1, false},  {49, 50, true},
                        {50, 50, false}, {99, 100, true}, {0, 100, true}, {99, 99, false}};
  for (const Case& c : cases) EXPECT_EQ(InRollout(c.bucket, c.rollout), c.in) << c.bucket << " of " << c.rollout;
}

TEST(UpdateChannel, BucketsAreEvenOverTheRandomRange) {
  EXPECT_EQ(BucketFromRandom(0), 0);
  EXPECT_EQ(BucketFromRandom(199), 99);
  // 4294967200 is 42949672 whole hundreds. The 96 values from there up to 4294967295 give no
  // bucket, so no bucket gets an extra value.
  EXPECT_EQ(BucketFromRandom(4294967199u), 99);  // the last value of the last whole hundred
  EXPECT_EQ(BucketFromRandom(4294967200u), std::nullopt);
  EXPECT_EQ(BucketFromRandom(4294967295u), std::nullopt);
  // Every bucket is hit by as many values of the taken range.
  int counts[100] = {};
  // These 100000 consecutive values below the cutoff must give exactly 1000 to each of the 100
  // buckets.
  for (uint32_t r = 4294967200u - 100000; r < 4294967200u; ++r) ++counts[*BucketFromRandom(r)];
  for (int count : counts) EXPECT_EQ(count, 1000);
}

TEST(UpdateChannel, OnlyAHigherSerialGoesBeforeWhatIsStaged) {
  UpdateManifest staged, taken;
  staged.serial = 10;
  staged.version = ClientVersion{{1, 1, 7, 0}};
  taken.version = ClientVersion{{1, 1, 6, 0}};  // a release pulled for an older one
  taken.serial = 11;
  // Only the serial decides: serial 11 goes first even with an older version, an equal serial does
  // not, and serial 9 does not even with a newer version.
  EXPECT_TRUE(NewerWordThanStaged(taken, staged));
  taken.serial = 10;
  EXPECT_FALSE(NewerWordThanStaged(taken, staged));
  taken.serial = 9;
  taken.version = ClientVersion{{1, 1, 8, 0}};
  EXPECT_FALSE(NewerWordThanStaged(taken, staged));
}
