/*
 * Checks the widget that makePermissionRows builds for one permission: its words, colours, fonts
 * and button in each state, what pressing the button does, and that it keeps the state read when
 * it was made. Most tests pin the state with an override before building, then reach the pieces by
 * object name. The press tests also take over the notice presenter and watch the log, running
 * events to catch what is said after a delay. The last test renders the permissions in each state
 * to a light and a dark picture, saves both and searches them for the state colours.
 */
#include "VorellApp/Permissions/PermissionRows.h"

#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "tests/VorellApp/LogWatch.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

using State = Permission::State;

// The part reads its state while it is being made, so any override must be live before this call.
// The part has no parent, and the returned pointer owns it.
std::unique_ptr<QWidget> madeRows(Permission permission) {
  std::unique_ptr<QWidget> part(makePermissionRows(permission));
  // Shown, so that the layouts place every piece.
  part->show();
  part->adjustSize();
  return part;
}

// Looks for the part's own object name, a dot and the suffix, such as "permission.microphone.ask".
// The result is null when the name or the widget type does not match, and tests use that null to
// prove that a piece is absent.
template <typename Widget = QWidget>
Widget* piece(const QWidget* part, const char* name) {
  return part->findChild<Widget*>(part->objectName() + QLatin1Char('.') + QLatin1String(name));
}

using VorellTest::inkOf;

// Allows each channel to be off by 2, so 198 passes for 200 but 197 does not. Alpha is not
// compared.
void expectSameRgb(const QColor& seen, const QColor& expected, const char* what) {
  EXPECT_NEAR(seen.red(), expected.red(), 2) << what;
  EXPECT_NEAR(seen.green(), expected.green(), 2) << what;
  EXPECT_NEAR(seen.blue(), expected.blue(), 2) << what;
}

// Whether a rendered picture has a pixel near the colour.
bool showsColor(const QImage& picture, const QColor& color) {
  // Converted once to a plain format without premultiplied alpha, so the loop reads every pixel
  // the same way whatever format the picture came in.
  const QImage plain = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QColor here = plain.pixelColor(x, y);
      // Only nearly opaque pixels count, since a faint one says little about the colour drawn.
      // Each channel may be off by 6: a red of 100 is met by 94 to 106, not by 107.
      if (here.alpha() > 240 && std::abs(here.red() - color.red()) <= 6 &&
          std::abs(here.green() - color.green()) <= 6 && std::abs(here.blue() - color.blue()) <= 6) {
        return true;
      }
    }
  }
  return false;
}

using ColorOf = const NamedColor& (*)();

struct LookCase {
  const char* name;
  Permission permission;
  State state;
  QString objectName;
  QString stateName;
  // The words beside the state, none for a refused one.
  std::optional<QString> label;
  // A function rather than a colour, so that the colour is looked up while the test runs. It may
  // be null when there is no label, because it is called only once a label has been found.
  ColorOf labelColor;
  QFont::Weight labelWeight;
  // A case with a mark needs a label too, as the mark's place is compared with the label's.
  bool checkMark;
  // "ask" for a refused permission, the one button a part may have; none otherwise.
  const char* button;
  QString buttonText;
  // Expected twice, as the tooltip and as the accessible description.
  QString buttonTip;
  // Colours both the symbol and the words. Null without a button, where it is never called.
  ColorOf buttonColor;
  int iconSide;
};

class PermissionRowsLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(PermissionRowsLookTest, ShowsTheStateWithItsWordsColoursAndButton) {
  const LookCase& expected = GetParam();
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  // Both overrides come before the part is made, because its state and its words are settled at
  // that moment.
  PermissionStateOverride state(expected.permission, expected.state);

  auto part = madeRows(expected.permission);

  EXPECT_EQ(part->objectName(), expected.objectName);
  EXPECT_EQ(part->property("state").toString(), expected.stateName);

  auto* label = piece<QLabel>(part.get(), "label");
  // Checks presence in both directions: a missing label fails, and so does one that the case does
  // not expect.
  ASSERT_EQ(label != nullptr, expected.label.has_value());
  if (label) {
    EXPECT_EQ(label->text(), *expected.label);
    expectSameRgb(label->palette().color(QPalette::WindowText), expected.labelColor().current(), "label");
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_EQ(label->font().weight(), expected.labelWeight);
  }

  auto* mark = piece<QLabel>(part.get(), "symbol");
  ASSERT_EQ(mark != nullptr, expected.checkMark);
  if (mark) {
    // Measured in logical pixels, so the size holds at any pixel ratio: at a ratio of 2 the pixmap
    // itself is 34 by 34.
    EXPECT_EQ(mark->pixmap().deviceIndependentSize(), QSizeF(17, 17));
    expectSameRgb(inkOf(mark->pixmap().toImage()), successColor().current(), "check mark");
    // The right edge of a QRect is its last column inside, so a strict comparison is enough to
    // rule out overlap.
    EXPECT_LT(mark->geometry().right(), label->geometry().left()) << "the mark stands before its words";
  }

  // The system settings keep no page for these permissions here: a button to them opens nothing.
  EXPECT_EQ(piece(part.get(), "open"), nullptr);
  if (expected.button == nullptr) {
    EXPECT_EQ(piece(part.get(), "ask"), nullptr);
    // Searches by class as well, so a button under some other name would also fail.
    EXPECT_TRUE(part->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(part->layout()->spacing(), 10);
  } else {
    auto* button = piece<SymbolButton>(part.get(), expected.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), expected.buttonText);
    EXPECT_EQ(button->toolTip(), expected.buttonTip);
    EXPECT_EQ(button->accessibleDescription(), expected.buttonTip);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button->iconSize(), QSize(expected.iconSide, expected.iconSide));
    // Rendered at twice the size, so a side of 16 gives 32 pixels of symbol from which to read the
    // ink colour.
    expectSameRgb(inkOf(button->icon().pixmap(button->iconSize(), 2.0).toImage()), expected.buttonColor().current(),
                  "button symbol");
    expectSameRgb(button->palette().color(QPalette::ButtonText), expected.buttonColor().current(), "button words");
    EXPECT_EQ(button->font().pixelSize(), 12);
    EXPECT_EQ(button->font().weight(), QFont::Medium);
    // The button alone makes the part.
    EXPECT_EQ(part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{button});
  }
  // The part's own layout is held to a spacing of 10 above, so 4 here means that the mark sits
  // with its words in a widget of their own inside the part.
  if (mark) {
    EXPECT_EQ(mark->parentWidget()->layout()->spacing(), 4);
  }
}

// The leading space belongs to the button's text and is compared with it.
const QString askWords = QStringLiteral(" Allow in the system settings");
const QString askTip = QStringLiteral("Asks the desktop to allow it");

// The cases take three shapes: allowed gives a mark with words, refused gives the button alone,
// and not asked gives words alone. The first two are tried for all three permissions, the last
// only for the microphone.
INSTANTIATE_TEST_SUITE_P(States, PermissionRowsLookTest,
                         ::testing::Values(LookCase{"ScreenRecordingAllowed",
                                                    Permission::screenRecording,
                                                    State::allowed,
                                                    "permission.screenRecording",
                                                    "allowed",
                                                    QStringLiteral("Allowed"),
                                                    successColor,
                                                    QFont::Medium,
                                                    true,
                                                    nullptr,
                                                    {},
                                                    {},
                                                    nullptr,
                                                    0},
                                           LookCase{"AccessibilityAllowed",
                                                    Permission::accessibility,
                                                    State::allowed,
                                                    "permission.accessibility",
                                                    "allowed",
                                                    QStringLiteral("Allowed"),
                                                    successColor,
                                                    QFont::Medium,
                                                    true,
                                                    nullptr,
                                                    {},
                                                    {},
                                                    nullptr,
                                                    0},
                                           LookCase{"ScreenRecordingRefused", Permission::screenRecording,
                                                    State::refused, "permission.screenRecording", "refused",
                                                    std::nullopt, nullptr, QFont::Normal, false, "ask", askWords,
                                                    askTip, warningColor, 16},
                                           LookCase{"AccessibilityRefused", Permission::accessibility, State::refused,
                                                    "permission.accessibility", "refused", std::nullopt, nullptr,
                                                    QFont::Normal, false, "ask", askWords, askTip, warningColor, 16},
                                           LookCase{"MicrophoneRefused", Permission::microphone, State::refused,
                                                    "permission.microphone", "refused", std::nullopt, nullptr,
                                                    QFont::Normal, false, "ask", askWords, askTip, warningColor, 16},
                                           LookCase{"MicrophoneNotAsked",
                                                    Permission::microphone,
                                                    State::notAsked,
                                                    "permission.microphone",
                                                    "notAsked",
                                                    QStringLiteral("Asked when first needed"),
                                                    secondaryTextColor,
                                                    QFont::Normal,
                                                    false,
                                                    nullptr,
                                                    {},
                                                    {},
                                                    nullptr,
                                                    0},
                                           LookCase{"MicrophoneAllowed",
                                                    Permission::microphone,
                                                    State::allowed,
                                                    "permission.microphone",
                                                    "allowed",
                                                    QStringLiteral("Allowed"),
                                                    successColor,
                                                    QFont::Medium,
                                                    true,
                                                    nullptr,
                                                    {},
                                                    {},
                                                    nullptr,
                                                    0}),
                         VorellTest::CaseName());

struct WordsCase {
  const char* name;
  InterfaceLanguage language;
  QString allowed;
  QString notAsked;
  QString askWords;
  QString askTip;
};

class PermissionRowsWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(PermissionRowsWordsTest, SpeaksTheInterfaceLanguageInItsFont) {
  const WordsCase& expected = GetParam();
  InterfaceLanguageOverride language(expected.language);
  // Held in an optional so that the state can be changed in place: emplace ends the old override
  // before starting the next, so the three follow one another instead of nesting.
  std::optional<PermissionStateOverride> state(std::in_place, Permission::microphone, State::allowed);
  auto allowed = madeRows(Permission::microphone);
  state.emplace(Permission::microphone, State::notAsked);
  auto notAsked = madeRows(Permission::microphone);
  state.emplace(Permission::microphone, State::refused);
  // All three parts are now alive together, each still showing the state under which it was made.
  auto refused = madeRows(Permission::microphone);

  auto* allowedLabel = piece<QLabel>(allowed.get(), "label");
  auto* notAskedLabel = piece<QLabel>(notAsked.get(), "label");
  auto* ask = piece<SymbolButton>(refused.get(), "ask");
  // The checks below dereference all three pieces, so the test stops here if one is missing.
  ASSERT_TRUE(allowedLabel && notAskedLabel && ask);

  EXPECT_EQ(allowedLabel->text(), expected.allowed);
  EXPECT_EQ(notAskedLabel->text(), expected.notAsked);
  EXPECT_EQ(ask->text(), expected.askWords);
  EXPECT_EQ(ask->toolTip(), expected.askTip);
  // The allowed words and the button take weight 0.23, which the look test reads back as
  // QFont::Medium; the words for a state not yet asked take 0, read back as QFont::Normal.
  EXPECT_EQ(allowedLabel->font(), interfaceFont(false, expected.language, 12, 0.23));
  EXPECT_EQ(notAskedLabel->font(), interfaceFont(false, expected.language, 12, 0));
  EXPECT_EQ(ask->font(), interfaceFont(false, expected.language, 12, 0.23));
}

// The English row shares askWords and askTip with the look cases, so a change to those constants
// reaches both tables.
INSTANTIATE_TEST_SUITE_P(
    Languages, PermissionRowsWordsTest,
    ::testing::Values(WordsCase{"TraditionalChinese", InterfaceLanguage::traditionalChinese, QStringLiteral("已允許"),
                                QStringLiteral("用到時再詢問"), QStringLiteral(" 到系統設定開啟"),
                                QStringLiteral("請桌面允許")},
                      WordsCase{"English", InterfaceLanguage::english, QStringLiteral("Allowed"),
                                QStringLiteral("Asked when first needed"), askWords, askTip},
                      WordsCase{"German", InterfaceLanguage::german, QStringLiteral("Erlaubt"),
                                QStringLiteral("Wird beim ersten Bedarf erfragt"),
                                QStringLiteral(" In den Systemeinstellungen erlauben"),
                                QStringLiteral("Bittet den Schreibtisch um die Erlaubnis")},
                      WordsCase{"Japanese", InterfaceLanguage::japanese, QStringLiteral("許可済み"),
                                QStringLiteral("最初に必要になったときに確認"), QStringLiteral(" システム設定で許可"),
                                QStringLiteral("デスクトップに許可を求めます")}),
    VorellTest::CaseName());

struct PressCase {
  const char* name;
  Permission permission;
  State state;
  const char* button;
  // The English notices in the order in which they are presented; empty when the press must
  // present none.
  std::vector<std::string> notices;
  // None where the session decides what is said at once.
  std::optional<std::vector<std::string>> saidAtOnce;
  // What the log gains between the first reading and the end of the wait.
  std::vector<std::string> saidAfterTheQuestionsDelay;
};

class PermissionRowsPressTest : public ::testing::TestWithParam<PressCase> {
protected:
  // Filled by the presenter that SetUp installs, and new for each case.
  std::vector<std::string> notices;

  void SetUp() override {
    // Keeps only the second text, the English one, so these tests need no language override.
    setPermissionNoticePresenter(
        [this](const std::string&, const std::string& english) { notices.push_back(english); });
  }
  void TearDown() override {
    // The presenter installed above points at this fixture, so it must be replaced before the
    // fixture is destroyed, or a later notice would write to a dead object.
    setPermissionNoticePresenter([](const std::string&, const std::string&) {});
  }
};

TEST_P(PermissionRowsPressTest, AsksForARefusedPermission) {
  const PressCase& expected = GetParam();
  // Lives until the test ends, so the permission still reads as refused while the delayed work
  // runs.
  PermissionStateOverride state(expected.permission, expected.state);
  auto part = madeRows(expected.permission);
  auto* button = piece(part.get(), expected.button);
  ASSERT_NE(button, nullptr);
  // Started after the part is made, so that only the press and what follows it are watched.
  VorellTest::LogWatch log;

  VorellTest::clickOn(button);
  // Read even when the case does not compare it, because this reading takes the early lines out of
  // the later one.
  const auto atOnce = log.newLines();
  // The delayed lines appear only if events are run, and 1500 ms is long enough for them to come.
  VorellTest::runEventsFor(1500);
  const auto later = log.newLines();

  EXPECT_EQ(notices, expected.notices);
  if (expected.saidAtOnce) {
    EXPECT_EQ(atOnce, *expected.saidAtOnce);
  }
  EXPECT_EQ(later, expected.saidAfterTheQuestionsDelay);
}

// The three leading spaces are part of the log line, which is compared whole.
const std::string nothingToAsk = "   permission: the system has nothing to ask; showing the way to system settings";

// The microphone logs its settings line at once and nothing afterwards, while the other two log a
// pair of lines only after the wait. Screen recording alone presents a notice.
INSTANTIATE_TEST_SUITE_P(
    Presses, PermissionRowsPressTest,
    ::testing::Values(
        PressCase{"RefusedScreenRecordingAsksWithTheNotice",
                  Permission::screenRecording,
                  State::refused,
                  "ask",
                  {"Vorell can read the screen only in an X11 session: log in to one, then open Vorell again"},
                  std::vector<std::string>{},
                  {nothingToAsk,
                   "   permission: system settings have no page for screen recording here; nothing was opened"}},
        PressCase{
            "RefusedAccessibilityAsksTheSession",
            Permission::accessibility,
            State::refused,
            "ask",
            {},
            std::nullopt,
            {nothingToAsk, "   permission: system settings have no page for accessibility here; nothing was opened"}},
        PressCase{"RefusedMicrophoneIsDecidedSoOpensTheSettings",
                  Permission::microphone,
                  State::refused,
                  "ask",
                  {},
                  std::vector<std::string>{
                      "   permission: system settings have no page for the microphone here; nothing was opened"},
                  {}}),
    VorellTest::CaseName());

TEST(PermissionRowsTest, ShowsTheStateReadWhenMadeUntilMadeAgain) {
  // An optional again, so that the state can change between the two parts while the first one
  // stays alive.
  std::optional<PermissionStateOverride> state(std::in_place, Permission::accessibility, State::refused);
  auto before = madeRows(Permission::accessibility);

  state.emplace(Permission::accessibility, State::allowed);
  auto after = madeRows(Permission::accessibility);

  // Read after the override has moved to allowed: the older part must not follow it, neither in
  // its property nor in its pieces.
  EXPECT_EQ(before->property("state").toString(), QStringLiteral("refused"));
  EXPECT_NE(piece(before.get(), "ask"), nullptr);
  EXPECT_EQ(piece(before.get(), "label"), nullptr);
  EXPECT_EQ(after->property("state").toString(), QStringLiteral("allowed"));
  EXPECT_EQ(piece(after.get(), "ask"), nullptr);
  EXPECT_NE(piece(after.get(), "label"), nullptr);
}

// The application tests run offscreen, a session whose screen no one may read.
TEST(PermissionRowsTest, ReadsTheSessionWithoutAnOverride) {
  // No override is live in this test, so both parts show what the session itself reports.
  auto screen = madeRows(Permission::screenRecording);
  auto microphone = madeRows(Permission::microphone);

  EXPECT_EQ(screen->property("state").toString(), QStringLiteral("refused"));
  EXPECT_NE(piece(screen.get(), "ask"), nullptr);
  EXPECT_EQ(microphone->property("state").toString(), QStringLiteral("allowed"));
}

// Every state of every permission as rows of a card, for review by eye.
QImage reviewPicture(bool dark) {
  // Set before any colour is looked up, and left set on return, so that the caller's current()
  // colours belong to the same appearance as the picture.
  setDesktopAppearance(DesktopAppearance{dark, false});
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  QWidget sheet;
  // Leaves the sheet without an opaque ground, so the backdrop painted beneath it shows through.
  sheet.setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(&sheet);
  column->setContentsMargins(30, 30, 30, 30);
  column->setSpacing(14);
  // Both lists are indexed by enum value, so their order must follow the enumerators, and a new
  // permission or state needs a name here before the loop reaches it.
  const QStringList permissionNames{QStringLiteral("Screen recording"), QStringLiteral("Accessibility"),
                                    QStringLiteral("Microphone")};
  const QStringList stateNames{QStringLiteral("allowed"), QStringLiteral("refused"), QStringLiteral("not asked")};
  for (Permission permission : Permission::allCases()) {
    for (State state : {State::allowed, State::refused, State::notAsked}) {
      // Needed for this pass only: the part made below keeps its state after the override ends.
      PermissionStateOverride shown(permission, state);
      auto* row = new QHBoxLayout;
      auto* title = new QLabel(permissionNames[Permission::Value(permission)] + QStringLiteral(", ") +
                               stateNames[static_cast<int>(state)]);
      QPalette palette = title->palette();
      // The colour is fixed here, which is why the appearance has to be set first.
      palette.setColor(QPalette::WindowText, primaryTextColor().current());
      title->setPalette(palette);
      title->setFont(interfaceFont(false, InterfaceLanguage::english, 13, 0));
      row->addWidget(title);
      row->addStretch();
      row->addWidget(makePermissionRows(permission));
      // Hands the row and the widgets in it to the sheet, which deletes them when the function
      // returns.
      column->addLayout(row);
    }
  }
  // The width is fixed, while the height follows from the rows.
  sheet.resize(520, sheet.sizeHint().height());
  sheet.show();

  // Twice the sheet's size in pixels with a ratio of 2, so painting goes on in the sheet's own
  // units: 520 units across become 1040 pixels.
  QImage picture(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(2);
  // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  SoftBackdrop backdrop;
  backdrop.resize(sheet.size());
  // Painted before the sheet so that it lies beneath. Passing DrawChildren alone leaves out the
  // window background that render would otherwise fill in.
  backdrop.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  sheet.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  painter.end();
  return picture;
}

TEST(PermissionRowsTest, DrawsEachStateInItsColourInLightAndDark) {
  const QDir folder = VorellTest::reviewFolder(QStringLiteral("permission-rows-review"));

  for (bool dark : {false, true}) {
    const QImage picture = reviewPicture(dark);
    ASSERT_TRUE(picture.save(folder.filePath(dark ? QStringLiteral("permission-rows-dark.png")
                                                  : QStringLiteral("permission-rows-light.png"))));

    // The colours are looked up again on each pass, since they belong to the appearance that
    // reviewPicture has just set.
    EXPECT_TRUE(showsColor(picture, successColor().current())) << "dark " << dark;
    EXPECT_TRUE(showsColor(picture, warningColor().current())) << "dark " << dark;
  }
  // The appearance outlasts the pictures, so the default is put back for the tests that run after
  // this one.
  setDesktopAppearance(DesktopAppearance{});
}

}  // namespace
