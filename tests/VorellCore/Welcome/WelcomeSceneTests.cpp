/*
 * Checks how the welcome scene poses its cards and icon, how it leans with the pointer, and which
 * command each card stands for. The pose and lean suites take their inputs and expected results
 * from the keyframe fixture; the poses go through JSON and mismatches, while the lean is compared
 * directly. The card tests work on the scene's own list of cards.
 */
#include "VorellCore/Welcome/WelcomeScene.h"

#include "tests/Support/CaseName.h"
#include "tests/VorellCore/Welcome/WelcomeKeyframes.h"

#include <gtest/gtest.h>

using namespace Vorell;
using nlohmann::json;
using VorellTest::WelcomeKeyframes::Row;

namespace {

json poseJson(const WelcomeScene::Pose& pose) {
  return {{"x", pose.x},     {"y", pose.y},         {"z", pose.z},
          {"yaw", pose.yaw}, {"scale", pose.scale}, {"opacity", pose.opacity}};
}

// Whatever is not "playing" counts as opening, and just those rows need a "progress".
WelcomeScene::Act actOf(const json& values) {
  if (values.at("act") == "playing") return WelcomeScene::Act::playing();
  return WelcomeScene::Act::opening(values.at("progress").get<double>());
}

class WelcomeSceneFrames : public ::testing::TestWithParam<Row> {};

TEST_P(WelcomeSceneFrames, PoseTheCardsAndTheIcon) {
  const auto& values = GetParam().values;

  const auto frame = WelcomeScene::frame(actOf(values), values.at("still").get<bool>(), values.at("time").get<double>(),
                                         values.at("lean").at(0).get<double>(), values.at("lean").at(1).get<double>());

  json cards = json::array();
  // Cards are matched by position, so their order in the frame is part of the expectation.
  for (const auto& pose : frame.cards) cards.push_back(poseJson(pose));
  const json actual{{"cards", cards},
                    {"icon", poseJson(frame.icon)},
                    {"yaw", frame.yaw},
                    {"pitch", frame.pitch},
                    {"words", frame.words}};
  for (const auto& mismatch : VorellTest::WelcomeKeyframes::mismatches(
           values.at("expect"), actual, VorellTest::WelcomeKeyframes::toleranceOf(GetParam()))) {
    ADD_FAILURE() << mismatch;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixture, WelcomeSceneFrames, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("scene")),
                         VorellTest::CaseName());

class WelcomeSceneLean : public ::testing::TestWithParam<Row> {};

TEST_P(WelcomeSceneLean, FollowsThePointerWithinItsLimits) {
  const auto& values = GetParam().values;

  const auto lean = WelcomeScene::lean(values.at("x").get<double>(), values.at("y").get<double>());

  // Uses the narrow tolerance of EXPECT_DOUBLE_EQ, a few units in the last place, and not the
  // row's own.
  EXPECT_DOUBLE_EQ(lean.yaw, values.at("yaw").get<double>());
  EXPECT_DOUBLE_EQ(lean.pitch, values.at("pitch").get<double>());
}

INSTANTIATE_TEST_SUITE_P(Fixture, WelcomeSceneLean, ::testing::ValuesIn(VorellTest::WelcomeKeyframes::table("lean")),
                         VorellTest::CaseName());

TEST(WelcomeScene, EveryCardNamesACommand) {
  const std::array<Command, 5> expected{Command::delayed, Command::grabText, Command::capture, Command::markUp,
                                        Command::video};

  // The loop runs over the scene's cards and indexes `expected` alongside, so a card added there
  // needs its command added here, in the same position.
  for (std::size_t index = 0; index < WelcomeScene::cards.size(); ++index) {
    EXPECT_EQ(WelcomeScene::cardCommand(WelcomeScene::cards[index]), expected[index]) << index;
  }
}

TEST(WelcomeScene, ACardNamingNoCommandShowsCapture) {
  // A copy, so the scene's own card stays intact. It normally stands for grabText, so getting
  // capture shows the fallback at work: names are matched with their case, and "grabtext" is no
  // command.
  WelcomeScene::Card card = WelcomeScene::cards[1];

  card.command = "grabtext";

  EXPECT_EQ(WelcomeScene::cardCommand(card), Command::capture);
}

}  // namespace
