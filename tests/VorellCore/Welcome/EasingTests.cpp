/*
 * Checks the easing curves against tables of the keyframe fixture: at a plain progress, at a time
 * within a window, and as an approach measured in half-lives. Each row is one parameterised test
 * that feeds its inputs to Easing and compares the result with the row's value, within the row's
 * tolerance. The two curve suites first turn the row's curve name into an Easing. The last test
 * needs no fixture and pins both ends of every curve.
 */
#include "VorellCore/Welcome/Easing.h"

#include "tests/Support/CaseName.h"
#include "tests/VorellCore/Welcome/WelcomeKeyframes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

using namespace Vorell;
using VorellTest::WelcomeKeyframes::Row;
using VorellTest::WelcomeKeyframes::toleranceOf;

namespace {

// An unknown name records a failure and still returns a curve, so the test runs on but cannot
// pass.
Easing easingNamed(const std::string& name) {
  static const std::array<std::pair<const char*, Easing>, 5> names{{{"linear", Easing::linear},
                                                                    {"easeIn", Easing::easeIn},
                                                                    {"easeOut", Easing::easeOut},
                                                                    {"easeInOut", Easing::easeInOut},
                                                                    {"overshoot", Easing::overshoot}}};
  for (const auto& [text, easing] : names) {
    if (name == text) return easing;
  }
  ADD_FAILURE() << "no curve named " << name;
  return Easing::linear;
}

class EasingCurves : public ::testing::TestWithParam<Row> {};

TEST_P(EasingCurves, GiveTheirValueAtAClampedProgress) {
  const auto& row = GetParam().values;

  const double value = easingNamed(row.at("curve")).value(row.at("progress").get<double>());

  EXPECT_NEAR(value, row.at("value").get<double>(), toleranceOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Fixture, EasingCurves, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("easing")),
                         VorellTest::CaseName());

class EasingWindows : public ::testing::TestWithParam<Row> {};

TEST_P(EasingWindows, RunTheCurveOverTheWindowOrStepAtAnEmptyOne) {
  const auto& row = GetParam().values;

  // Time, start and end are all doubles, so a swapped pair would compile; keep them in this order.
  const double value =
      easingNamed(row.at("curve"))
          .value(row.at("time").get<double>(), row.at("start").get<double>(), row.at("end").get<double>());

  EXPECT_NEAR(value, row.at("value").get<double>(), toleranceOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Fixture, EasingWindows,
                         ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("easingWindow")),
                         VorellTest::CaseName());

class EasingApproach : public ::testing::TestWithParam<Row> {};

TEST_P(EasingApproach, CoversHalfTheWayEveryHalfLife) {
  const auto& row = GetParam().values;

  // With each half-life the distance left is halved: from 0 towards 8, one leads to 4 and two lead
  // to 6.
  const double value = Easing::approach(row.at("current").get<double>(), row.at("target").get<double>(),
                                        row.at("elapsed").get<double>(), row.at("halfLife").get<double>());

  EXPECT_NEAR(value, row.at("value").get<double>(), toleranceOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Fixture, EasingApproach, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("approach")),
                         VorellTest::CaseName());

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtExactlyOne) {
  for (const Easing& easing : Easing::allCases) {
    // The start may be off by rounding, but the end is compared exactly, so a curve that merely
    // comes close to 1 fails.
    EXPECT_NEAR(easing.value(0), 0, 1e-12) << static_cast<int>(easing.curve());
    EXPECT_EQ(easing.value(1), 1) << static_cast<int>(easing.curve());
  }
}

}  // namespace
