#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "VorellApp/Interface/Notices.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppDelegate.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using namespace Vorell;

namespace {

using VorellTest::DelegateFixture;

const std::string accessibilityNotice =
    "Allow Accessibility to pick out part of a window, such as a sidebar. Capturing works without it too.";

class CaptureReactionsTest : public ::testing::Test {
protected:
  DelegateFixture fixture;
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  bool trusted = false;
  int prompts = 0;

  void SetUp() override {
    fixture.delegate->setAccessibilityTrust({[this] { return trusted; }, [this] { ++prompts; }});
    showNotice(QStringLiteral("reaction test: mark"), NoticeKind::info, MessagePlace::bottom(), 1);
  }
  static std::string lastNotice() { return NoticeCenter::shared().lastNoticeText()->toStdString(); }
};

struct OwnWindowsCase {
  const char* name;
  bool capturesOwnWindows;
  bool hiddenDuringCapture;
  friend void PrintTo(const OwnWindowsCase& row, std::ostream* out) { *out << row.name; }
};

class OwnWindowsDuringCaptureTest : public CaptureReactionsTest,
                                    public ::testing::WithParamInterface<OwnWindowsCase> {};

TEST_P(OwnWindowsDuringCaptureTest, StepAsideOnlyWhenKeptOutOfCaptures) {
  const OwnWindowsCase& row = GetParam();
  fixture.settings.setCapturesOwnWindows(row.capturesOwnWindows);
  QWidget window;
  window.setObjectName(QStringLiteral("reactionWindow"));
  window.show();
  trusted = true;

  fixture.parts->state.captureBusy = true;
  fixture.delegate->busyChanged();
  const bool visibleDuringCapture = window.isVisible();
  fixture.delegate->busyChanged();
  const bool visibleAfterSecondReport = window.isVisible();
  fixture.parts->state.captureBusy = false;
  fixture.delegate->busyChanged();

  EXPECT_EQ(visibleDuringCapture, !row.hiddenDuringCapture);
  EXPECT_EQ(visibleAfterSecondReport, !row.hiddenDuringCapture);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(fixture.delegate->aside().holdsWindows());
}

INSTANTIATE_TEST_SUITE_P(Table, OwnWindowsDuringCaptureTest,
                         ::testing::Values(OwnWindowsCase{"keptOut", false, true},
                                           OwnWindowsCase{"letIn", true, false}),
                         VorellTest::CaseName{});

// A recording holds the windows aside after the capture has ended.
TEST_F(CaptureReactionsTest, WindowsComeBackOnlyWhenAllWorkHasEnded) {
  QWidget window;
  window.show();
  trusted = true;

  fixture.parts->state.captureBusy = true;
  fixture.delegate->busyChanged();
  fixture.parts->state = CommandState{false, true, false, false};
  fixture.delegate->busyChanged();
  const bool visibleWhileRecording = window.isVisible();
  fixture.parts->state = CommandState{};
  fixture.delegate->busyChanged();

  EXPECT_FALSE(visibleWhileRecording);
  EXPECT_TRUE(window.isVisible());
}

struct OfferCase {
  const char* name;
  bool trusted;
  bool askedBefore;
  bool detectsWindowParts;
  bool offered;
  friend void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.name; }
};

class AccessibilityOfferTest : public CaptureReactionsTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(AccessibilityOfferTest, OffersOncePerUserWhenWindowPartsNeedIt) {
  const OfferCase& row = GetParam();
  trusted = row.trusted;
  fixture.settings.setAskedForAccessibility(row.askedBefore);
  fixture.settings.setDetectsWindowParts(row.detectsWindowParts);

  // The end of a capture is where the offer comes.
  fixture.delegate->busyChanged();
  const std::string noticeAfterFirst = lastNotice();
  fixture.delegate->busyChanged();

  EXPECT_EQ(prompts, row.offered ? 1 : 0);
  EXPECT_EQ(noticeAfterFirst, row.offered ? accessibilityNotice : "reaction test: mark");
  EXPECT_EQ(fixture.settings.askedForAccessibility(), row.askedBefore || row.offered);
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityOfferTest,
                         ::testing::Values(OfferCase{"firstTime", false, false, true, true},
                                           OfferCase{"alreadyTrusted", true, false, true, false},
                                           OfferCase{"askedBefore", false, true, true, false},
                                           OfferCase{"windowPartsOff", false, false, false, false}),
                         VorellTest::CaseName{});

TEST_F(CaptureReactionsTest, TheOfferSpeaksTheInterfaceLanguage) {
  InterfaceLanguageOverride language(InterfaceLanguage::traditionalChinese);

  fixture.delegate->offerAccessibility();

  EXPECT_EQ(lastNotice(), "允許「輔助使用」後，就能只選視窗裡的一塊，例如側邊欄。不允許也能照常擷取。");
}

TEST_F(CaptureReactionsTest, ASavedImageOpensNothingAndSaysWhy) {
  const auto windowsBefore = QApplication::topLevelWidgets().size();

  fixture.delegate->imageSaved("/tmp/captures/2026-01-02 03.04.05.png");

  EXPECT_EQ(recentLogLines().back().substr(8),
            "   capture: 2026-01-02 03.04.05.png is not opened; the editor is not in this build yet");
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

}  // namespace
