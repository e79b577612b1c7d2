/*
 * Checks how the last update outcome is kept as text and reported. FormatChannelOutcome writes the
 * event, reason and release version separated by commas. ParseChannelOutcome reads back only that
 * form and treats anything else as no outcome. ReportQuery turns the running version and the
 * outcome into query parameters, and WithQuery joins them to an address.
 */
#include "UpdateReport.h"

#include <gtest/gtest.h>

#include <string>

TEST(UpdateReport, TheLastOutcomeIsKeptAndReadBack) {
  const ClientVersion release{{1, 1, 6, 0}};
  struct Case {
    ChannelOutcome outcome;
    const wchar_t* kept;
  };
  // The empty outcome is kept as "none". The release field is left off when there is no version,
  // as in "refused,signature", while an empty reason still keeps its comma.
  const Case cases[] = {
      {{}, L"none"},
      {{ChannelEvent::kStaged, {}, release}, L"staged,,1.1.6.0"},
      {{ChannelEvent::kApplied, {}, release}, L"applied,,1.1.6.0"},
      {{ChannelEvent::kRolledBackCrash, {}, release}, L"rolled-back-crash,,1.1.6.0"},
      {{ChannelEvent::kRolledBackHang, {}, release}, L"rolled-back-hang,,1.1.6.0"},
      {{ChannelEvent::kRefused, "signature", std::nullopt}, L"refused,signature"},
      {{ChannelEvent::kRefused, "hash", release}, L"refused,hash,1.1.6.0"},
      {{ChannelEvent::kUnwritable, {}, release}, L"unwritable,,1.1.6.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatChannelOutcome(c.outcome), c.kept);
    EXPECT_EQ(ParseChannelOutcome(c.kept), c.outcome) << c.kept;
  }
}

TEST(UpdateReport, AnythingElseKeptReadsAsNone) {
  // An unknown event, a version of fewer than four parts, a fourth field, or a reason with upper
  // case, a space, ';', non-ASCII or 26 letters all read back as the empty outcome.
  for (const wchar_t* kept : {L"", L"installed", L"staged,,1.1", L"refused,Signature", L"refused,sig nature",
                              L"refused,a,1.1.6.0,x", L"refused,\u4e2d", L"refused,a;b",
                              L"refused,abcdefghijklmnopqrstuvwxyz"}) {
    EXPECT_EQ(ParseChannelOutcome(kept), ChannelOutcome{}) << kept;
  }
}

TEST(UpdateReport, TheQueryNamesVersionsAndOutcomesOnly) {
  const ClientVersion running{{1, 1, 5, 1}};
  // Only parameters that hold a value appear; reason and release are left out when the outcome has
  // none.
  EXPECT_EQ(ReportQuery(running, {}), L"running=1.1.5.1&outcome=none");
  EXPECT_EQ(ReportQuery(running, {ChannelEvent::kRefused, "expired", std::nullopt}),
            L"running=1.1.5.1&outcome=refused&reason=expired");
  EXPECT_EQ(ReportQuery(running, {ChannelEvent::kRolledBackHang, {}, ClientVersion{{1, 1, 6, 0}}}),
            L"running=1.1.5.1&outcome=rolled-back-hang&release=1.1.6.0");
}

TEST(UpdateReport, TheQueryJoinsTheAddress) {
  struct Case {
    const wchar_t* url;
    const wchar_t* joined;
  };
  // An existing query gets '&', a bare trailing '?' is reused, and a '#' fragment stays after the
  // added query.
  const Case cases[] = {
      {L"https://u.example.com/qe/manifest", L"https://u.example.com/qe/manifest?a=1"},
      {L"https://u.example.com/qe/manifest?channel=beta", L"https://u.example.com/qe/manifest?channel=beta&a=1"},
      {L"https://u.example.com/qe/manifest?", L"https://u.example.com/qe/manifest?a=1"},
      {L"https://u.example.com/m#top", L"https://u.example.com/m?a=1#top"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithQuery(c.url, L"a=1"), c.joined);
}
