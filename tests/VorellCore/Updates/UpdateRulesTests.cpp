/*
 * Checks the rules behind updating: which version text is shown and remembered, when a failed look
 * is repeated and after what wait, how long an update is held back, when a coming forward counts
 * as one's own, and which signing keys are usable. Tables of named rows feed the parameterised
 * tests. For the types that keep state, a row is a script of steps run on a fresh object, whose
 * answers or final fields are then compared. Moments are plain numbers passed in by the test, so
 * nothing here waits on a clock.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Shell/OwnComingForward.h"
#include "VorellCore/Updates/LookAnew.h"
#include "VorellCore/Updates/UpdateHeldBack.h"
#include "VorellCore/Updates/UpdateKnown.h"
#include "VorellCore/Updates/UpdatePolicy.h"
#include "VorellCore/Updates/UpdateSigningKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// display and build are raw text, blanks included. An expected text of nullopt means there is
// nothing to show at all, which differs from an empty text.
struct VersionTextCase {
  const char* name;
  const char* display;
  const char* build;
  const char* running;
  std::optional<const char*> text;
  // gtest finds this by argument-dependent lookup and prints a failing row by its name instead of
  // dumping its bytes.
  friend void PrintTo(const VersionTextCase& row, std::ostream* out) { *out << row.name; }
};

class VersionTextTest : public ::testing::TestWithParam<VersionTextCase> {};

TEST_P(VersionTextTest, TrimsAndAddsTheBuildOnlyWhenTheVersionReadsTheSame) {
  const auto& row = GetParam();

  // display and build are trimmed, but running is compared as it stands. With display "2.1" and
  // build "310", a running "2.1" gives "2.1 (310)", while a running "2.1 " with its trailing blank
  // counts as another version and gives plain "2.1".
  const std::optional<QString> text = UpdateKnown::versionText(row.display, row.build, row.running);

  if (row.text) {
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString::fromUtf8(*row.text));
  } else {
    // The streamed part is evaluated only when the check fails, which is just when text holds a
    // value to dereference.
    EXPECT_FALSE(text.has_value()) << text->toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTextTest,
    ::testing::Values(VersionTextCase{"newer", "2.1", "310", "2.0", "2.1"},
                      VersionTextCase{"sameVersionShowsBuild", "2.1", "310", "2.1", "2.1 (310)"},
                      VersionTextCase{"trimmedOnBothSides", " 2.1\n", "\t310 ", "2.1", "2.1 (310)"},
                      VersionTextCase{"blankDisplayGivesBuildAlone", "  ", " 310 ", "2.0", "310"},
                      VersionTextCase{"bothBlank", "  ", "\n", "2.0", std::nullopt},
                      VersionTextCase{"sameVersionNoBuild", "2.1", " ", "2.1", "2.1"},
                      VersionTextCase{"runningWithTrailingBlankIsNotTrimmed", "2.1", "310", "2.1 ", "2.1"}),
    VorellTest::CaseName{});

// record and both ways of forgetting answer whether they changed what is known, so each returns
// false when there was nothing to do. The lines build on one another and their order matters.
TEST(UpdateKnownTest, RecordsForgetsAndForgetsOnlyTheSameText) {
  UpdateKnown known;

  EXPECT_FALSE(known.forget());
  EXPECT_FALSE(known.forgetIfSame("2.1", "310", "2.0"));
  EXPECT_FALSE(known.record(" ", "", "2.0"));
  EXPECT_TRUE(known.record("2.1", "310", "2.0"));
  // Not a change: 2.1 is not the running version, so the build stays out of the text, and "2.1 "
  // with build 311 trims to the "2.1" already known.
  EXPECT_FALSE(known.record("2.1 ", "311", "2.0"));
  EXPECT_FALSE(known.forgetIfSame("2.2", "320", "2.0"));
  EXPECT_EQ(known.version, QStringLiteral("2.1"));
  // Blank input gives no text, and that must not match the known 2.1, which stays for the next
  // line to forget.
  EXPECT_FALSE(known.forgetIfSame(" ", " ", "2.0"));
  // Build 999 still matches, because it is the resulting texts that are compared and the build is
  // not part of this one.
  EXPECT_TRUE(known.forgetIfSame("2.1", "999", "2.0"));
  EXPECT_FALSE(known.version.has_value());
  EXPECT_TRUE(known.record("2.2", "320", "2.0"));
  EXPECT_TRUE(known.forget());
  EXPECT_EQ(known, UpdateKnown{});
}

// The four inputs stand in the order shouldLookAgain takes them; a row that swaps two of them
// still compiles.
struct PolicyCase {
  const char* name;
  bool underWay, automatic, endedCleanly, nothingFound;
  bool lookAgain;
  friend void PrintTo(const PolicyCase& row, std::ostream* out) { *out << row.name; }
};

class UpdatePolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(UpdatePolicyTest, LooksAgainOnlyAfterAFailedAutomaticLook) {
  const auto& row = GetParam();

  EXPECT_EQ(UpdatePolicy::shouldLookAgain(row.underWay, row.automatic, row.endedCleanly, row.nothingFound),
            row.lookAgain);
}

// The first row is the one that looks again. Each later row flips a single input of it, so a
// failing row names the condition that is no longer respected.
INSTANTIATE_TEST_SUITE_P(Cases, UpdatePolicyTest,
                         ::testing::Values(PolicyCase{"failed", true, true, false, false, true},
                                           PolicyCase{"notUnderWay", false, true, false, false, false},
                                           PolicyCase{"automaticOff", true, false, false, false, false},
                                           PolicyCase{"endedCleanly", true, true, true, false, false},
                                           PolicyCase{"nothingFound", true, true, false, true, false}),
                         VorellTest::CaseName{});

// The table above runs under the suite name Cases/UpdatePolicyTest, so this plain test can share
// the bare name without gtest seeing two fixtures in one suite.
TEST(UpdatePolicyTest, MayLookAnewOnlyWhenAutomaticAndIdle) {
  EXPECT_TRUE(UpdatePolicy::mayLookAnew(true, false));
  EXPECT_FALSE(UpdatePolicy::mayLookAnew(true, true));
  EXPECT_FALSE(UpdatePolicy::mayLookAnew(false, false));
}

TEST(LookAnewTest, ClimbsTheLadderOnceThenStopsUntilReset) {
  LookAnew ladder;
  std::vector<std::optional<double>> waits;

  // Two calls more than there are waits: the first two give 600 and 3600, the others give nothing
  // and are not counted, which leaves failures at 2.
  for (int call = 0; call < 4; ++call) waits.push_back(ladder.nextWait());

  EXPECT_EQ(waits, (std::vector<std::optional<double>>{600.0, 3600.0, std::nullopt, std::nullopt}));
  EXPECT_EQ(ladder.failures, 2);
  ladder.reset();
  EXPECT_EQ(ladder.nextWait(), 600.0);
  // The constructor takes the number of failures already behind it: 1 skips the wait of 600, and a
  // negative number is raised to 0.
  EXPECT_EQ(LookAnew(1).nextWait(), 3600.0);
  EXPECT_EQ(LookAnew(-3).failures, 0);
}

// The release steps differ in the two flags handed to release (fits, vetoed), and the due steps in
// whether a capture is running.
enum class HoldStep { hold, releaseFitting, releaseUnfit, releaseVetoed, dueFree, dueCapturing, clear };

// answers holds one entry per step, in order; isHeld and dueAt describe the object after the last
// step. Release and clear steps ignore their moment, so rows give 0 there.
struct HeldBackCase {
  const char* name;
  std::vector<std::pair<HoldStep, double>> steps;  // each step at its moment
  std::vector<bool> answers;
  bool isHeld;
  std::optional<double> dueAt;
  friend void PrintTo(const HeldBackCase& row, std::ostream* out) { *out << row.name; }
};

class UpdateHeldBackTest : public ::testing::TestWithParam<HeldBackCase> {};

TEST_P(UpdateHeldBackTest, HoldsADayAndMovesOnWhenDue) {
  const auto& row = GetParam();
  UpdateHeldBack held;
  std::vector<bool> answers;

  for (const auto& [step, at] : row.steps) {
    switch (step) {
      case HoldStep::hold:
        answers.push_back(held.hold(at));
        break;
      case HoldStep::releaseFitting:
        answers.push_back(held.release(true, false));
        break;
      case HoldStep::releaseUnfit:
        answers.push_back(held.release(false, false));
        break;
      case HoldStep::releaseVetoed:
        answers.push_back(held.release(true, true));
        break;
      case HoldStep::dueFree:
        answers.push_back(held.isDue(at, false));
        break;
      case HoldStep::dueCapturing:
        answers.push_back(held.isDue(at, true));
        break;
      // What clear does shows only in the final fields. The true pushed here keeps answers at one
      // entry per step.
      case HoldStep::clear:
        held.clear();
        answers.push_back(true);
        break;
    }
  }

  EXPECT_EQ(answers, row.answers);
  EXPECT_EQ(held.isHeld, row.isHeld);
  EXPECT_EQ(held.dueAt, row.dueAt);
}

// Rows express due moments through holdTime, so they follow the constant when it changes.
constexpr double day = UpdateHeldBack::holdTime;

// A hold made at t is due at t + day, and a second hold neither moves that nor answers true. Once
// due, the next moment counts from the time of asking, not from the old due moment: held at 0 and
// asked at day + 5, it moves to 2 * day + 5. It moves even while capturing, when the answer is
// false.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateHeldBackTest,
    ::testing::Values(
        HeldBackCase{
            "holdTwiceKeepsFirstDue", {{HoldStep::hold, 100}, {HoldStep::hold, 500}}, {true, false}, true, 100 + day},
        HeldBackCase{"dueExactlyAtDueAt", {{HoldStep::hold, 0}, {HoldStep::dueFree, day}}, {true, true}, true, 2 * day},
        HeldBackCase{
            "notDueJustBefore", {{HoldStep::hold, 0}, {HoldStep::dueFree, day - 0.001}}, {true, false}, true, day},
        HeldBackCase{"dueWhileCapturingIsSilentButMovesOn",
                     {{HoldStep::hold, 0}, {HoldStep::dueCapturing, day + 5}},
                     {true, false},
                     true,
                     2 * day + 5},
        HeldBackCase{"notHeldIsNeverDue", {{HoldStep::dueFree, 10 * day}}, {false}, false, std::nullopt},
        HeldBackCase{"releaseWhileNotHeld", {{HoldStep::releaseFitting, 0}}, {false}, false, std::nullopt},
        HeldBackCase{"releaseNeedsFitAndNoVeto",
                     {{HoldStep::hold, 0}, {HoldStep::releaseUnfit, 0}, {HoldStep::releaseVetoed, 0}},
                     {true, false, false},
                     true,
                     day},
        HeldBackCase{"releaseEndsTheHold",
                     {{HoldStep::hold, 0}, {HoldStep::releaseFitting, 0}, {HoldStep::hold, 7}},
                     {true, true, true},
                     true,
                     7 + day},
        HeldBackCase{
            "clearEndsTheHold", {{HoldStep::hold, 0}, {HoldStep::clear, 0}}, {true, true}, false, std::nullopt}),
    VorellTest::CaseName{});

enum class ForwardStep { askWhileActive, askWhileAway, clearAway };

// now is the moment isOwn is asked about; the moments in steps are those of the askings. clearAway
// ignores its moment.
struct ComingForwardCase {
  const char* name;
  std::vector<std::pair<ForwardStep, double>> steps;
  double now;
  bool whileAway;
  std::optional<double> askedAt;
  bool isOwn;
  friend void PrintTo(const ComingForwardCase& row, std::ostream* out) { *out << row.name; }
};

class OwnComingForwardTest : public ::testing::TestWithParam<ComingForwardCase> {};

TEST_P(OwnComingForwardTest, NotesAskingAndLeavingAndTellsItsOwn) {
  const auto& row = GetParam();
  OwnComingForward record;

  for (const auto& [step, at] : row.steps) {
    switch (step) {
      case ForwardStep::askWhileActive:
        record.noteAsked(true, at);
        break;
      case ForwardStep::askWhileAway:
        record.noteAsked(false, at);
        break;
      case ForwardStep::clearAway:
        record.clearAway();
        break;
    }
  }

  EXPECT_EQ(record.whileAway, row.whileAway);
  EXPECT_EQ(record.askedAt, row.askedAt);
  EXPECT_EQ(record.isOwn(row.now), row.isOwn);
}

// An asking counts for two seconds, both ends included: asked at 100, 102 is still its own and
// 102.001 is not. A now before the asking also counts. An asking made while away holds without
// limit until clearAway, which drops the flag but keeps askedAt, so at 5000 the asking at 100 is
// long past.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnComingForwardTest,
    ::testing::Values(
        ComingForwardCase{"nothing", {}, 0, false, std::nullopt, false},
        ComingForwardCase{"exactlyTwoSecondsAfter", {{ForwardStep::askWhileActive, 100}}, 102, false, 100, true},
        ComingForwardCase{"justPastTheWindow", {{ForwardStep::askWhileActive, 100}}, 102.001, false, 100, false},
        ComingForwardCase{"clockSetBack", {{ForwardStep::askWhileActive, 100}}, 99, false, 100, true},
        ComingForwardCase{"awayHoldsLongAfter", {{ForwardStep::askWhileAway, 100}}, 5000, true, 100, true},
        ComingForwardCase{
            "awayThenLeft", {{ForwardStep::askWhileAway, 100}, {ForwardStep::clearAway, 0}}, 5000, false, 100, false},
        ComingForwardCase{"askingWhileActiveKeepsAway",
                          {{ForwardStep::askWhileAway, 100}, {ForwardStep::askWhileActive, 200}},
                          5000,
                          true,
                          200,
                          true},
        ComingForwardCase{"latestAskingCounts",
                          {{ForwardStep::askWhileActive, 100}, {ForwardStep::askWhileActive, 200}},
                          201,
                          false,
                          200,
                          true}),
    VorellTest::CaseName{});

struct SigningKeyCase {
  const char* name;
  const char* text;
  bool usable;
  friend void PrintTo(const SigningKeyCase& row, std::ostream* out) { *out << row.name; }
};

class UpdateSigningKeyTest : public ::testing::TestWithParam<SigningKeyCase> {};

// fault returns the reason a key is refused, and nothing for a usable one, hence the negation. The
// reason is printed if a good key is refused.
TEST_P(UpdateSigningKeyTest, TakesOnlyFortyFourBase64CharactersOfThirtyTwoBytes) {
  const std::optional<QString> fault = UpdateSigningKey::fault(QString::fromLatin1(GetParam().text));

  EXPECT_EQ(!fault.has_value(), GetParam().usable) << fault.value_or(QString()).toStdString();
}

// Thirty-two bytes take 44 Base64 characters, the last one a pad. Length alone is not enough:
// replacing the pad with a letter keeps 44 characters but yields 33 bytes, and five pads at the
// end also keep 44 but yield too few.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateSigningKeyTest,
    ::testing::Values(SigningKeyCase{"rawKey", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=", true},
                      SigningKeyCase{"oneShort", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo", false},
                      SigningKeyCase{"notBase64", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHU*o=", false},
                      SigningKeyCase{"urlAlphabet", "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo=", false},
                      SigningKeyCase{"thirtyThreeBytes", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURoA", false},
                      SigningKeyCase{"padWithinText", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPc=====", false},
                      SigningKeyCase{"spaces", "                                            ", false}),
    VorellTest::CaseName{});

}  // namespace
