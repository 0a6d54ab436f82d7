/*
 * Checks the prompt that asks what to do with unsaved edits: its wording, size, answers, late
 * updates and registry, then the name and the save dialog offered for a copy. A prompt test gets
 * its prompt from makePrompt(), which ties the answer callback to an Answers list, and drives it
 * by button clicks, finish(), a key event or closing a window. The list shows both which answer
 * came and how often. The tests run no event loop of their own, so an effect has to happen within
 * the call that causes it.
 */
#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorRecoveryInteraction.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

using Choice = EditorLeavePrompt::Choice;

// The callback from record() keeps a plain pointer to this object, so an Answers must outlive the
// prompts made with it. The tests declare it before the prompt, which destroys the two in the
// right order.
struct Answers {
  std::vector<Choice> given;
  EditorLeavePrompt::Answered record() {
    return [this](Choice choice) { given.push_back(choice); };
  }
};

std::shared_ptr<EditorLeavePrompt> makePrompt(Answers& answers, bool canSaveCopy = true, bool isVideo = false,
                                              const QString& name = QStringLiteral("a.png")) {
  return EditorLeavePrompt::make(name, QStringLiteral("The edit is held only here."), canSaveCopy, isVideo,
                                 answers.record());
}

class EditorLeavePromptTest : public ::testing::Test {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};
  EditorLeavePromptTest() {
    window.resize(800, 600);
    window.show();
  }
  QWidget window;
};

TEST_F(EditorLeavePromptTest, ShowsItsThreeAnswersAndNamesTheCapture) {
  Answers answers;

  auto prompt = makePrompt(answers);

  EXPECT_EQ(prompt->message(), QStringLiteral("The edits to “a.png” have not been saved"));
  EXPECT_EQ(prompt->button(Choice::saveCopy)->title().trimmed(), QStringLiteral("Save a Copy…"));
  EXPECT_EQ(prompt->button(Choice::discard)->title().trimmed(), QStringLiteral("Discard Unsaved Edits"));
  EXPECT_EQ(prompt->button(Choice::stay)->title().trimmed(), QStringLiteral("Stay Here"));
  EXPECT_GE(prompt->window()->width(), EditorLeavePrompt::leastWidth);
  EXPECT_FALSE(prompt->window()->isVisible());
  EXPECT_TRUE(answers.given.empty());
}

TEST_F(EditorLeavePromptTest, ThePicturesAndTheVideosStayButtonsDifferInChinese) {
  const InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);
  Answers answers;

  EXPECT_EQ(makePrompt(answers, true, false)->button(Choice::stay)->title().trimmed(), QStringLiteral("留在這張"));
  EXPECT_EQ(makePrompt(answers, true, true)->button(Choice::stay)->title().trimmed(), QStringLiteral("留在這支"));
}

TEST_F(EditorLeavePromptTest, ALongNameWrapsAndTheWindowGrowsToFitItsLabels) {
  Answers answers;
  // The repeated piece has 34 characters, so the name has 6 × 34 + 4 = 208, and it brings its own
  // curly quotes into a message that already puts the name in quotes.
  const QString longName = QString(QStringLiteral("a very long “quoted” capture name ")).repeated(6) + ".png";

  auto shortPrompt = makePrompt(answers);
  auto longPrompt = makePrompt(answers, true, false, longName);

  EXPECT_GE(longPrompt->window()->width(), EditorLeavePrompt::leastWidth);
  EXPECT_GT(longPrompt->window()->height(), shortPrompt->window()->height());
  auto* message = longPrompt->window()->findChild<QLabel*>(QStringLiteral("leavePromptMessage"));
  ASSERT_NE(message, nullptr);
  // heightForWidth() tells how tall the wrapped text must be at the width the label really got; a
  // lower label would cut off the last lines.
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

TEST_F(EditorLeavePromptTest, EachAnswerIsGivenOnceAndAsTheButtonSays) {
  struct Case {
    const char* name;
    bool canSaveCopy;
    Choice pressed;
    std::vector<Choice> expected;
  };
  // In the second case the click records nothing, so the finish(stay) that follows is the first
  // answer and the list is {stay}. In the others the click is recorded and finish() comes too
  // late.
  const Case cases[] = {
      {"save a copy", true, Choice::saveCopy, {Choice::saveCopy}},
      // The disabled button does nothing; the prompt still takes the next answer.
      {"save a copy while it cannot be saved", false, Choice::saveCopy, {Choice::stay}},
      {"discard", false, Choice::discard, {Choice::discard}},
      {"stay", true, Choice::stay, {Choice::stay}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Answers answers;
    auto prompt = makePrompt(answers, each.canSaveCopy);
    prompt->present(&window);
    ASSERT_TRUE(prompt->window()->isVisible());

    prompt->button(each.pressed)->click();
    // The second answer differs from the pressed one, so a prompt that let it through would end up
    // with a longer list than expected.
    prompt->finish(each.pressed == Choice::stay ? Choice::discard : Choice::stay);

    EXPECT_EQ(answers.given, each.expected);
    EXPECT_FALSE(prompt->window()->isVisible());
  }
}

TEST_F(EditorLeavePromptTest, EscapeOrAnyOtherEndingMeansStay) {
  struct Case {
    const char* name;
    std::function<void(EditorLeavePrompt&, QWidget&)> end;
  };
  const Case cases[] = {
      {"escape",
       [](EditorLeavePrompt& prompt, QWidget&) {
         // sendEvent() delivers the key straight to the prompt's window before it returns, so the
         // case depends on neither keyboard focus nor an event loop.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(prompt.window(), &escape);
       }},
      {"its window closed", [](EditorLeavePrompt& prompt, QWidget&) { prompt.window()->close(); }},
      {"the editor window closed", [](EditorLeavePrompt&, QWidget& parent) { parent.close(); }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // One of the endings closes the shared window, so each round shows it again and the cases can
    // stand in any order.
    window.show();
    Answers answers;
    auto prompt = makePrompt(answers);
    prompt->present(&window);

    each.end(*prompt, window);

    EXPECT_EQ(answers.given, std::vector<Choice>{Choice::stay});
    EXPECT_EQ(prompt->answer(), Choice::stay);
  }
}

TEST_F(EditorLeavePromptTest, UpdatesChangeTheReasonOnlyWhileUnanswered) {
  Answers answers;
  auto prompt = makePrompt(answers, false);
  prompt->present(&window);

  prompt->update(QStringLiteral("The folder is back."), true);
  EXPECT_EQ(prompt->reasonLabel()->text(), QStringLiteral("The folder is back."));
  EXPECT_TRUE(prompt->button(Choice::saveCopy)->isEnabled());
  prompt->finish(Choice::discard);
  prompt->update(QStringLiteral("Gone again."), false);
  prompt->update(QStringLiteral("And back."), true);

  EXPECT_EQ(prompt->reason(), QStringLiteral("The folder is back."));
  EXPECT_EQ(prompt->reasonLabel()->text(), QStringLiteral("The folder is back."));
  EXPECT_EQ(answers.given, std::vector<Choice>{Choice::discard});
}

TEST_F(EditorLeavePromptTest, TheRegistryKnowsWhichWindowHasAnOpenPrompt) {
  Answers answers;
  QWidget other;
  auto prompt = makePrompt(answers);

  prompt->registerWith(&window);
  prompt->registerWith(&window);
  // The registry is reached through the class and not through a window, so the test counts the
  // entries that lead to this prompt and ignores others. Two registrations for the same window
  // must leave one entry.
  const auto registered = std::count_if(EditorLeavePrompt::registry().begin(), EditorLeavePrompt::registry().end(),
                                        [&](const auto& reference) { return reference.lock() == prompt; });
  EXPECT_EQ(registered, 1);
  EXPECT_TRUE(EditorLeavePrompt::hasOpenPrompt(&window));
  EXPECT_FALSE(EditorLeavePrompt::hasOpenPrompt(&other));

  prompt->finish(Choice::stay);
  EXPECT_FALSE(EditorLeavePrompt::hasOpenPrompt(&window));

  auto dropped = makePrompt(answers);
  dropped->registerWith(&other);
  // The registry's references do not keep a prompt alive. Once the last owner is gone, the next
  // registration, here of a prompt already answered, must leave no expired entry behind.
  dropped.reset();
  prompt->registerWith(&window);
  EXPECT_FALSE(EditorLeavePrompt::hasOpenPrompt(&other));
  EXPECT_TRUE(std::none_of(EditorLeavePrompt::registry().begin(), EditorLeavePrompt::registry().end(),
                           [](const auto& reference) { return reference.expired(); }));
}

TEST(EditorRecoveryInteractionTest, ACopyIsProposedUnderTheCapturesNameWithItsSuffix) {
  struct Case {
    InterfaceLanguage language;
    bool isVideo;
    const char* expected;
  };
  const Case cases[] = {
      {InterfaceLanguage::english, false, "2026-01-02 03.04.05 annotated.png"},
      {InterfaceLanguage::traditionalChinese, false, "2026-01-02 03.04.05 標註.png"},
      {InterfaceLanguage::english, true, "2026-01-02 03.04.05 edited.mp4"},
      {InterfaceLanguage::traditionalChinese, true, "2026-01-02 03.04.05 剪輯.mp4"},
  };
  for (const Case& each : cases) {
    const InterfaceLanguageOverride language(each.language);
    // Only the last dot starts the extension, so the dots in the time stay in the name:
    // "2026-01-02 03.04.05" + " annotated" + ".png".
    const std::filesystem::path capture =
        each.isVideo ? "/captures/2026-01-02 03.04.05.mp4" : "/captures/2026-01-02 03.04.05.png";
    EXPECT_EQ(EditorRecoveryInteraction::proposedCopyName(capture, each.isVideo).toStdString(), each.expected);
  }
}

TEST(EditorRecoveryInteractionTest, TheStandardSaveDialogProposesTheNameAndACancelChoosesNothing) {
  const InterfaceLanguageOverride language(InterfaceLanguage::english);
  QWidget window;
  window.show();
  std::vector<std::optional<std::filesystem::path>> chosen;

  EditorRecoveryInteraction::standard().destination(
      "/tmp/b.png", false, &window, [&](const std::optional<std::filesystem::path>& url) { chosen.push_back(url); });
  // destination() returns while the dialog is still open, which is why the dialog can be found as
  // a child of the window and cancelled from here.
  auto* panel = window.findChild<QFileDialog*>(QStringLiteral("copyDestinationPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  // This is the object name of the line edit inside Qt's own file dialog, so the lookup needs the
  // widget dialog and not a native one of the platform.
  auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("b annotated.png"));
  panel->reject();

  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], std::nullopt);
}

}  // namespace
