/*
 * Compares the welcome's ending with the keyframe fixture: the frames in which words and colours
 * fade, the icon's flight, and the bow of its path. The first two suites rewrite a result as JSON
 * under the fixture's key names and let mismatches compare it, so one run reports every field that
 * departs. The bow suite instead works back from a single halfway position to the curve's control
 * point.
 */
#include "VorellCore/Welcome/WelcomeEnding.h"

#include "tests/Support/CaseName.h"
#include "tests/VorellCore/Welcome/WelcomeKeyframes.h"

#include <gtest/gtest.h>

using namespace Vorell;
using nlohmann::json;
using VorellTest::WelcomeKeyframes::point;
using VorellTest::WelcomeKeyframes::Row;

namespace {

// Each mismatch is a failure of its own that does not stop the test.
void expectMatches(const Row& row, const json& actual) {
  for (const auto& mismatch : VorellTest::WelcomeKeyframes::mismatches(
           row.values.at("expect"), actual, VorellTest::WelcomeKeyframes::toleranceOf(row))) {
    ADD_FAILURE() << mismatch;
  }
}

// A null landing means that the icon has nowhere to land; a row without the key throws instead.
// The optional is spelled out because nullopt and a QPointF have no common type for the
// conditional.
std::optional<QPointF> landingOf(const json& values) {
  return values.at("landing").is_null() ? std::nullopt : std::optional<QPointF>(point(values.at("landing")));
}

class WelcomeEndingFrames : public ::testing::TestWithParam<Row> {};

TEST_P(WelcomeEndingFrames, FadeTheWordsAndBringTheIconToTheCentre) {
  const auto& values = GetParam().values;

  const auto frame =
      WelcomeEnding::frame(values.at("time").get<double>(), point(values.at("start")), values.at("side").get<double>());

  expectMatches(
      GetParam(),
      {{"words", frame.words},
       {"colours", frame.colours},
       {"mark",
        {{"x", frame.mark.x}, {"y", frame.mark.y}, {"side", frame.mark.side}, {"opacity", frame.mark.opacity}}}});
}

INSTANTIATE_TEST_SUITE_P(Fixture, WelcomeEndingFrames,
                         ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("ending")), VorellTest::CaseName());

class WelcomeFlight : public ::testing::TestWithParam<Row> {};

TEST_P(WelcomeFlight, CarriesTheIconToItsLanding) {
  const auto& values = GetParam().values;

  const auto flying = WelcomeEnding::flying(
      values.at("time").get<double>(), point(values.at("from")), values.at("fromSide").get<double>(), landingOf(values),
      values.at("intoHandle").get<bool>(), values.at("landingSide").get<double>());

  expectMatches(GetParam(), {{"x", flying.x},
                             {"y", flying.y},
                             {"side", flying.side},
                             {"round", flying.round},
                             {"handle", flying.handle},
                             {"opacity", flying.opacity}});
}

INSTANTIATE_TEST_SUITE_P(Fixture, WelcomeFlight, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("flight")),
                         VorellTest::CaseName());

class WelcomeFlightBow : public ::testing::TestWithParam<Row> {};

// Halfway in time is halfway along the curve, where a quadratic Bézier stands midway between
// the middle of its ends and its control point: the control point follows from there.
TEST_P(WelcomeFlightBow, BowsUpwardsByAFifthOfTheWay) {
  const auto& values = GetParam().values;
  const QPointF from = point(values.at("from"));
  const QPointF landing = point(values.at("landing"));

  // Just the position is read from this frame, so both sides are simply 1.
  const auto halfway = WelcomeEnding::flying(WelcomeEnding::flightLength / 2, from, 1, landing, false, 1);

  // At half time the curve is at (from + 2 * control + landing) / 4, solved here for the control
  // point. From (0, 0) to (100, 0) with (50, -10) halfway, this gives (50, -20), which lies a
  // fifth of the 100 off the straight line.
  const QPointF bow = 2 * QPointF(halfway.x, halfway.y) - (from + landing) / 2;
  EXPECT_NEAR(bow.x(), values.at("bow").at(0).get<double>(), 1e-9);
  EXPECT_NEAR(bow.y(), values.at("bow").at(1).get<double>(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Fixture, WelcomeFlightBow, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("bow")),
                         VorellTest::CaseName());

}  // namespace
