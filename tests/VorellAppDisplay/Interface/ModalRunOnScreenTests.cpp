#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Interface/ModalRun.h"
#include "tests/Support/TemporaryFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>

using namespace Vorell;

namespace {

// A generous limit for a broken run, not a measure of speed.
constexpr int modalPatience = 20000;

// Runs `does` on the next turn after each event of that type reaches the watched object.
class AfterEvent : public QObject {
public:
  AfterEvent(QObject* watched, QEvent::Type type, std::function<void()> does)
      : QObject(watched), type_(type), does_(std::move(does)) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) QTimer::singleShot(0, this, [this] { does_(); });
    return false;
  }

private:
  QEvent::Type type_;
  std::function<void()> does_;
};

// A window that counts the keys it is given.
class KeyCounter : public QWidget {
public:
  KeyCounter() : QWidget(nullptr) {
    setObjectName(QStringLiteral("keyCounterTestWindow"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(300, 200, 400, 300);
  }
  int keys = 0;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_X) ++keys;
  }
};

// A name typed in a panel's field opens its list of completions, which holds the keyboard, and
// Return in that list closes the panel. The list closes with the panel: a key pressed next goes to
// the window below, as soon as it is the active window again.
TEST(ModalRunOnScreen, TheKeysGoBackToTheWindowBelowWhenAPanelClosesFromItsCompletionList) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  KeyCounter below;
  below.show();
  below.activateWindow();
  ASSERT_TRUE(VorellTest::waitUntil([&] { return QApplication::activeWindow() == &below; }, modalPatience));

  const VorellTest::TemporaryFolder folder;
  for (const char* name : {"opened elsewhere.png", "other.png"}) std::ofstream(folder.path() / name) << name;
  QFileDialog panel(nullptr, QString(), QString::fromStdString(folder.path().string()));
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::ExistingFile);
  auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_TRUE(field && field->completer());
  QCompleter* completer = field->completer();
  // Typed as a user types, once the panel holds the keyboard; Return once the list shows.
  new AfterEvent(&panel, QEvent::WindowActivate, [field] {
    if (field->hasFocus() && field->text().isEmpty())
      VorellTest::xdotool({QStringLiteral("type"), QStringLiteral("opened elsewhere.png")});
  });
  bool listed = false;
  new AfterEvent(completer->popup(), QEvent::Show, [&listed] {
    listed = true;
    VorellTest::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
  });
  int response = -1;
  bool listShownAfter = true;

  // A broken run ends its panels (and any message they put up) rather than hang.
  QTimer brokenRun;
  QObject::connect(&brokenRun, &QTimer::timeout, [] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
  });
  brokenRun.start(modalPatience);
  runModalPanel(&panel, [&](int answer) {
    response = answer;
    listShownAfter = completer->popup()->isVisible() || QApplication::activePopupWidget() != nullptr;
  });
  ASSERT_TRUE(VorellTest::waitUntil([] { return !modalInProgress(); }, modalPatience));
  ASSERT_TRUE(listed);
  EXPECT_EQ(response, QDialog::Accepted);
  EXPECT_FALSE(listShownAfter);

  ASSERT_TRUE(VorellTest::waitUntil([&] { return QApplication::activeWindow() == &below; }, modalPatience));
  VorellTest::xdotool({QStringLiteral("key"), QStringLiteral("x")});
  EXPECT_TRUE(VorellTest::waitUntil([&] { return below.keys == 1; }, modalPatience)) << "the key went elsewhere";
}

}  // namespace
