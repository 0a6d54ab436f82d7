/*
 * Drives the toolbar shown for a recording directly through its own methods and reads back its
 * texts, colours, visibility and the settings it writes; no recorder takes part. The fixture
 * builds the toolbar over settings in a temporary folder, with an action that collects the sizes
 * sent. Sizes typed in the fields and sizes picked from the menu end up in that same list, so a
 * refused size shows as an empty list. Tests that need another starting state change the settings
 * first and then build a new toolbar.
 */
#include "VorellApp/Recording/RecordingToolbar.h"

#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Recording/BarButton.h"
#include "VorellApp/Recording/BarPanel.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;

namespace {

class RecordingToolbarTest : public ::testing::Test {
public:
  // Declared first, so English is in force before the toolbar is built and until it is gone; the
  // tests compare English words.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  std::vector<PixelSize> entered;
  // The microphone setting as the toggle's action found it.
  std::optional<bool> microphoneWhenTold;
  // Declared last so that it is destroyed first, while the settings it was given and the list its
  // action writes to still exist.
  std::unique_ptr<RecordingToolbar> toolbar;

  void SetUp() override {
    RecordingToolbar::Actions actions;
    actions.sizeEntered = [this](PixelSize size) { entered.push_back(size); };
    toolbar = std::make_unique<RecordingToolbar>(settings, std::move(actions));
  }

  // Types both sides and presses Return in the width field.
  void type(const char* width, const char* height) {
    // The signal is emitted by hand instead of sending a key, so the toolbar needs neither to be
    // shown nor to have the focus.
    toolbar->widthField()->setText(QString::fromUtf8(width));
    toolbar->heightField()->setText(QString::fromUtf8(height));
    emit toolbar->widthField()->returnPressed();
  }
};

struct TypedCase {
  const char* name;
  const char* width;
  const char* height;
  // The size expected to be sent; none means that a beep is expected in its place.
  std::optional<PixelSize> sent;
};

class TypedSizeFieldTest : public RecordingToolbarTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedSizeFieldTest, SendsAPositiveSizeOrBeepsAndSendsNothing) {
  const TypedCase& row = GetParam();
  // The count is not set back to zero here, so the test looks at the difference.
  const auto beepsBefore = systemBeepCount();

  type(row.width, row.height);

  if (row.sent) {
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered.front(), *row.sent);
    EXPECT_EQ(systemBeepCount(), beepsBefore);
  } else {
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(systemBeepCount(), beepsBefore + 1);
    EXPECT_EQ(toolbar->widthField()->text(), QString::fromUtf8(row.width)) << "the fields keep what was typed";
  }
}

// A leading plus is accepted, but a leading space or a unit is not. 9223372036854775808 is 2^63,
// one more than a signed 64-bit number holds, and must be refused rather than wrap round.
INSTANTIATE_TEST_SUITE_P(Cases, TypedSizeFieldTest,
                         ::testing::Values(TypedCase{"plain", "640", "480", PixelSize{640, 480}},
                                           TypedCase{"plus", "+640", "480", PixelSize{640, 480}},
                                           TypedCase{"leadingSpace", " 640", "480", std::nullopt},
                                           TypedCase{"unit", "640px", "480", std::nullopt},
                                           TypedCase{"zero", "0", "480", std::nullopt},
                                           TypedCase{"negative", "-5", "480", std::nullopt},
                                           TypedCase{"empty", "", "480", std::nullopt},
                                           TypedCase{"emptyHeight", "640", "", std::nullopt},
                                           TypedCase{"pastSixtyFourBits", "9223372036854775808", "480", std::nullopt}),
                         VorellTest::CaseName{});

TEST_F(RecordingToolbarTest, OffersTheStandardSizesThatFitAndSendsTheOneChosen) {
  // One call fills the menu, writes the current size into both fields and brings up the ready bar.
  toolbar->standardSizesMenu(1280, 720, {VideoSize{1280, 720, "720p"}, VideoSize{640, 480, "480p"}});

  EXPECT_EQ(toolbar->sizeMenuTitles(),
            (QStringList{QStringLiteral("Standard sizes"), QStringLiteral("1280 × 720（720p）"),
                         QStringLiteral("640 × 480（480p）")}));
  EXPECT_EQ(toolbar->widthField()->text(), QStringLiteral("1280"));
  EXPECT_EQ(toolbar->heightField()->text(), QStringLiteral("720"));
  // isHidden() reports a bar's own state, so it can be read although the toolbar was never shown
  // on the screen.
  EXPECT_FALSE(toolbar->readyBar()->isHidden());
  EXPECT_TRUE(toolbar->recordingBar()->isHidden());

  // The menu's title has index 0 and the last size index 2. Neither the title nor 3, one past the
  // end, sends anything, so 640 × 480 is the single entry.
  toolbar->applyChosenPreset(0);
  toolbar->applyChosenPreset(3);
  toolbar->applyChosenPreset(2);

  EXPECT_EQ(entered, (std::vector<PixelSize>{{640, 480}}));
}

TEST_F(RecordingToolbarTest, AToggleFlipsBeforeItsSettingIsWritten) {
  settings.setRecordsMicrophone(false);
  // Built again after the setting is written, so that the toggle starts from off.
  toolbar = std::make_unique<RecordingToolbar>(settings, RecordingToolbar::Actions{});
  BarButton* microphone = toolbar->microphoneToggle();
  ASSERT_FALSE(microphone->isOn);
  EXPECT_EQ(microphone->role, BarButton::Role::optionOff);

  microphone->click();

  EXPECT_TRUE(microphone->isOn);
  EXPECT_EQ(microphone->role, BarButton::Role::optionOn);
  EXPECT_EQ(microphone->symbol, "vorell.mic");
  EXPECT_EQ(microphone->symbolShown(), std::optional<std::string>("vorell.mic"));
  EXPECT_EQ(microphone->contentTintColor(), successColor().current());
  EXPECT_TRUE(settings.recordsMicrophone());

  microphone->click();

  EXPECT_FALSE(settings.recordsMicrophone());
  EXPECT_EQ(microphone->symbol, "vorell.mic.off");
}

TEST_F(RecordingToolbarTest, StartingHidesTheRecordingButtonsUntilRecordingBegins) {
  toolbar->showStarting();

  EXPECT_TRUE(toolbar->readyBar()->isHidden());
  EXPECT_FALSE(toolbar->recordingBar()->isHidden());
  EXPECT_EQ(toolbar->timeLabel()->text(), QStringLiteral("Starting…"));
  EXPECT_EQ(toolbar->indicator(), RecordingToolbar::Indicator::waiting);
  for (BarButton* button : {toolbar->pauseButton(), toolbar->stopButton(), toolbar->drawButton()}) {
    // What hides is the piece of glass that belongs to a button, so that is what is asked.
    EXPECT_TRUE(button->glass()->isHidden()) << button->objectName().toStdString();
  }

  // Drawing is switched on beforehand to show that a recording still begins with the button
  // reading "Draw".
  toolbar->setDrawing(true);
  toolbar->showRecordingBar();

  for (BarButton* button : {toolbar->pauseButton(), toolbar->stopButton(), toolbar->drawButton()}) {
    EXPECT_FALSE(button->glass()->isHidden()) << button->objectName().toStdString();
  }
  EXPECT_EQ(toolbar->drawButton()->label, QStringLiteral("Draw"));
  EXPECT_EQ(toolbar->timeLabel()->text(), QStringLiteral("0:00"));
  EXPECT_EQ(toolbar->indicator(), RecordingToolbar::Indicator::live);
}

TEST_F(RecordingToolbarTest, TheClockChangesThePauseButtonOnlyWhenThePausedStateFlips) {
  toolbar->showRecordingBar();
  // While recording, the indicator goes by the fraction of the second: .4 gives full alpha and .6
  // gives 0.35. Paused, it is full at .6 too.
  toolbar->showRecordingTime(false, 0.4);
  EXPECT_EQ(toolbar->indicatorAlpha(), 1.0);
  // A label the toolbar would not write itself: if the clock refreshed the button, this word would
  // be lost.
  toolbar->pauseButton()->label = QStringLiteral("marked");

  toolbar->showRecordingTime(false, 3725.6);

  // 3725.6 s is 62 × 60 + 5.6: minutes run on past 59 with no hours, and the fraction is dropped.
  EXPECT_EQ(toolbar->timeLabel()->text(), QStringLiteral("62:05"));
  EXPECT_EQ(toolbar->indicatorAlpha(), 0.35);
  EXPECT_EQ(toolbar->pauseButton()->label, QStringLiteral("marked")) << "the same state leaves the button";

  toolbar->showRecordingTime(true, 3725.6);

  EXPECT_EQ(toolbar->indicator(), RecordingToolbar::Indicator::paused);
  EXPECT_EQ(toolbar->indicatorAlpha(), 1.0);
  EXPECT_EQ(toolbar->pauseButton()->role, BarButton::Role::resume);
  EXPECT_EQ(toolbar->pauseButton()->symbol, "vorell.play");
  EXPECT_EQ(toolbar->pauseButton()->label, QStringLiteral("Resume"));
}

TEST_F(RecordingToolbarTest, NoFieldKeepsTheKeyboardWhenABarShows) {
  toolbar->panel()->show();
  toolbar->panel()->typeInto(toolbar->widthField());
  // Without this check, the expectations below could pass although the panel had never held the
  // keyboard.
  ASSERT_TRUE(toolbar->panel()->takesKeyboard());

  toolbar->standardSizesMenu(640, 480, {});

  EXPECT_FALSE(toolbar->panel()->takesKeyboard());
  EXPECT_FALSE(toolbar->widthField()->hasFocus());
}

}  // namespace

namespace {

TEST_F(RecordingToolbarTest, NamesItsKeysInThisDesktopsWords) {
  QString tips;
  for (BarButton* button :
       {toolbar->recordButton(), toolbar->pauseButton(), toolbar->stopButton(), toolbar->drawButton()}) {
    // A button with no tip adds nothing. The record button comes first, so its tip begins the
    // joined text.
    tips += button->hoverTip().value_or(QString());
  }

  EXPECT_TRUE(tips.startsWith(QStringLiteral("Start recording ("))) << tips.toStdString();
  for (const QString& glyph : {QStringLiteral("⌘"), QStringLiteral("⌥"), QStringLiteral("⌃"), QStringLiteral("⇧")}) {
    EXPECT_FALSE(tips.contains(glyph)) << tips.toStdString();
  }
  EXPECT_TRUE(tips.contains(QString::fromStdString(settings.shortcut(ShortcutAction::recordToggle).displayText())));
  EXPECT_TRUE(tips.contains(QStringLiteral("Alt+"))) << tips.toStdString();
}

}  // namespace
