/*
 * Checks the pair of buttons that choose between blurring and blocking out. The buttons only
 * report a press through onChoose; which one looks chosen changes when the owner calls markChosen,
 * and that call also enables or disables both and renews their words. The last test covers who
 * frees the view once it has been placed in a window.
 */
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HidingChoice.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// The index is that of the button expected to be tinted, and is empty when neither should be.
struct MarkCase {
  const char* name;
  Annotation::Hiding hiding;
  bool enabled;
  std::optional<std::size_t> chosenIndex;
};

class HidingChoiceMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(HidingChoiceMarkTest, TintsOnlyTheChosenEnabledButton) {
  HidingChoice choice;
  choice.markChosen(GetParam().hiding, GetParam().enabled);
  ASSERT_EQ(choice.buttons().size(), 2u);
  for (std::size_t index = 0; index < 2; ++index) {
    GlassButton* button = choice.buttons()[index];
    // An empty optional equals no index, so the disabled row expects both buttons untinted and in
    // cyan, although it names a kind.
    const bool chosen = GetParam().chosenIndex == index;
    EXPECT_EQ(button->isEnabled(), GetParam().enabled);
    EXPECT_EQ(button->tint().has_value(), chosen) << index;
    EXPECT_EQ(button->contentTintColor(), (chosen ? onColorForeground() : paletteCyan()).current()) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HidingChoiceMarkTest,
                         ::testing::Values(MarkCase{"blurChosen", Annotation::Hiding::blur, true, 0},
                                           MarkCase{"blockChosen", Annotation::Hiding::block, true, 1},
                                           MarkCase{"blockDisabled", Annotation::Hiding::block, false, std::nullopt}),
                         VorellTest::CaseName());

TEST(HidingChoiceTest, StartsWithBlurChosenInTheOrderOfTheKinds) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  HidingChoice choice;
  ASSERT_EQ(choice.buttons().size(), 2u);
  // The glass button sets its words apart from the symbol with a space.
  EXPECT_EQ(choice.buttons()[0]->title(), QStringLiteral(" Blur"));
  EXPECT_EQ(choice.buttons()[1]->title(), QStringLiteral(" Block"));
  EXPECT_EQ(choice.buttons()[0]->symbolShown(), std::optional<std::string>("vorell.tool.blur"));
  EXPECT_TRUE(choice.buttons()[0]->tint());
  EXPECT_FALSE(choice.buttons()[1]->tint());
  EXPECT_EQ(choice.buttons()[1]->toolTip(),
            QStringLiteral("Solid color, the color in use: nothing under it can be read"));
}

TEST(HidingChoiceTest, PressReportsTheKindAndLeavesTheLookToTheOwner) {
  HidingChoice choice;
  choice.view()->show();
  std::vector<Annotation::Hiding> chosen;
  VorellTest::clickOn(choice.buttons()[1]);  // no closure: nothing happens
  choice.onChoose = [&](Annotation::Hiding hiding) { chosen.push_back(hiding); };
  VorellTest::clickOn(choice.buttons()[1]);
  EXPECT_EQ(chosen, std::vector<Annotation::Hiding>{Annotation::Hiding::block});
  // The press was reported, but the tint stays on the first button until markChosen is called.
  EXPECT_TRUE(choice.buttons()[0]->tint());
  EXPECT_FALSE(choice.buttons()[1]->tint());

  choice.markChosen(Annotation::Hiding::block, false);
  // Disabled buttons ignore clicks, so the list keeps its single entry.
  VorellTest::clickOn(choice.buttons()[0]);
  EXPECT_EQ(chosen.size(), 1u);
}

TEST(HidingChoiceTest, NextMarkShowsLabelsInTheNewLanguage) {
  // Held in an optional so that English can end in the middle of the test, after the buttons were
  // built with English words.
  std::optional<InterfaceLanguageOverride> language(std::in_place, InterfaceLanguage::english);
  HidingChoice choice;
  language.reset();
  InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);
  // Nothing tells the buttons that the language changed; they pick up the new words when they are
  // marked again.
  choice.markChosen(Annotation::Hiding::blur, true);
  EXPECT_EQ(choice.buttons()[0]->title(), QString::fromUtf8(" 模糊"));
  EXPECT_EQ(choice.buttons()[0]->toolTip(), QStringLiteral("Coarse blocks of the picture: its outline still shows"));
}

}  // namespace

namespace {

// Adding the view to the layout makes it a child of the window, which deletes it on reset. The
// choice must notice this and give null from then on, or its own destruction would free the view a
// second time. The window therefore has to go first.
TEST(HidingChoiceTest, AViewFreedByItsPlacerIsNotFreedAgain) {
  auto choice = std::make_unique<HidingChoice>();
  auto window = std::make_unique<QWidget>();
  auto* row = new QHBoxLayout(window.get());
  row->addWidget(choice->view());

  window.reset();

  EXPECT_EQ(choice->view(), nullptr);
  choice.reset();
}

}  // namespace
