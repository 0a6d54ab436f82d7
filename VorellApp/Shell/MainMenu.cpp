#include "VorellApp/Shell/MainMenu.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

#include <string>

namespace Vorell {

namespace {

QString productName() {
  return QString::fromUtf8(Product::name);
}

// Sends an action to the control that has the focus, else to the ones around it, up to
// the window in front: the first that has a slot of that name takes it.
void sendToFocusChain(const char* slot) {
  const QByteArray signature = QByteArray(slot) + "()";
  QObject* target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeWindow();
  for (; target != nullptr; target = target->parent()) {
    if (target->metaObject()->indexOfMethod(signature.constData()) >= 0) {
      QMetaObject::invokeMethod(target, slot);
      return;
    }
  }
}

QWidget* windowInFront() {
  return QApplication::activeWindow();
}

// The application's ordinary windows: the ones that carry a menu bar.
QList<QMainWindow*> ordinaryWindows() {
  QList<QMainWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget)) windows << window;
  }
  return windows;
}

QAction* addItem(QMenu* menu, const QString& title, const char* name, const QKeySequence& keys,
                 std::function<void()> does) {
  QAction* action = menu->addAction(title);
  action->setObjectName(QStringLiteral("MainMenu.") + QLatin1String(name));
  action->setShortcut(keys);
  // Window shortcuts: each window's own menu bar answers for it.
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, action, [does = std::move(does)] {
    if (does) does();
  });
  return action;
}

QAction* addToFocus(QMenu* menu, const QString& title, const char* slot, const QKeySequence& keys) {
  return addItem(menu, title, slot, keys, [slot] { sendToFocusChain(slot); });
}

QKeySequence shortcutKeys(const SettingsStore& settings, ShortcutAction action) {
  return menuKeySequence(settings.shortcut(action));
}

QMenu* addMenu(QMenuBar* bar, const QString& title, const char* name) {
  QMenu* menu = bar->addMenu(title);
  menu->setObjectName(QStringLiteral("MainMenu.") + QLatin1String(name));
  return menu;
}

}  // namespace

QKeySequence menuKeySequence(const KeyCombo& combo) {
  const QString character = QString::fromStdString(combo.keyEquivalent());
  if (character.size() != 1) return {};
  const char16_t code = character.front().unicode();
  int key = 0;
  switch (code) {
    case 0x0D:
      key = Qt::Key_Return;
      break;
    case 0x09:
      key = Qt::Key_Tab;
      break;
    case 0x20:
      key = Qt::Key_Space;
      break;
    case 0x08:
      key = Qt::Key_Backspace;
      break;
    case 0x1B:
      key = Qt::Key_Escape;
      break;
    case 0xF700:
      key = Qt::Key_Up;
      break;
    case 0xF701:
      key = Qt::Key_Down;
      break;
    case 0xF702:
      key = Qt::Key_Left;
      break;
    case 0xF703:
      key = Qt::Key_Right;
      break;
    default:
      if (code >= 0xF704 && code <= 0xF70F) {
        key = Qt::Key_F1 + (code - 0xF704);
      } else if (code >= 0x21 && code < 0x7F) {
        key = QChar(code).toUpper().unicode();
      }
  }
  if (key == 0) return {};
  using Modifiers = KeyCombo::Modifiers;
  Qt::KeyboardModifiers held;
  if (combo.modifiers.contains(Modifiers::command)) held |= Qt::ControlModifier;
  if (combo.modifiers.contains(Modifiers::option)) held |= Qt::AltModifier;
  if (combo.modifiers.contains(Modifiers::shift)) held |= Qt::ShiftModifier;
  if (combo.modifiers.contains(Modifiers::control)) held |= Qt::MetaModifier;
  return QKeySequence(QKeyCombination(held, static_cast<Qt::Key>(key)));
}

QMenuBar* buildMainMenu(const SettingsStore& settings, const MainMenuActions& actions) {
  auto* bar = new QMenuBar;
  bar->setObjectName(QStringLiteral("MainMenu"));
  const QString name = productName();

  QMenu* application = addMenu(bar, name, "application");
  addItem(application, phrased(u"關於 ", u"About ") + name, "showAbout", {}, actions.showAbout);
  application->addSeparator();
  addItem(application, phrased(u"設定…", u"Settings…"), "showSettings", QKeySequence(Qt::CTRL | Qt::Key_Comma),
          actions.showSettings);
  application->addSeparator();
  addItem(application, phrased(u"隱藏 ", u"Hide ") + name, "hide", QKeySequence(Qt::CTRL | Qt::Key_H), [] {
    for (QMainWindow* window : ordinaryWindows()) {
      if (window->isVisible()) window->showMinimized();
    }
  });
  addItem(application, phrased(u"顯示全部", u"Show All"), "unhideAllApplications", {}, [] {
    for (QMainWindow* window : ordinaryWindows()) {
      if (window->isMinimized()) window->showNormal();
    }
  });
  application->addSeparator();
  addItem(application, phrased(u"結束 Vorell", u"Quit Vorell"), "requestQuit", QKeySequence(Qt::CTRL | Qt::Key_Q),
          actions.requestQuit);

  QMenu* file = addMenu(bar, phrased(u"檔案", u"File"), "file");
  addItem(file, phrased(u"開啟…", u"Open…"), "openDocument", QKeySequence(Qt::CTRL | Qt::Key_O), actions.openDocument);
  addItem(file, phrased(u"擷取資料庫", u"Library"), "showLibrary", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
          actions.showLibrary);
  file->addSeparator();
  addToFocus(file, phrased(u"另存為…", u"Save As…"), "exportImage", QKeySequence(Qt::CTRL | Qt::Key_S));
  addItem(file, phrased(u"關閉視窗", u"Close Window"), "performClose", QKeySequence(Qt::CTRL | Qt::Key_W), [] {
    if (QWidget* window = windowInFront()) window->close();
  });

  QMenu* edit = addMenu(bar, phrased(u"編輯", u"Edit"), "edit");
  addToFocus(edit, phrased(u"復原", u"Undo"), "undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
  addToFocus(edit, phrased(u"重做", u"Redo"), "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  edit->addSeparator();
  addToFocus(edit, phrased(u"剪下", u"Cut"), "cut", QKeySequence(Qt::CTRL | Qt::Key_X));
  addToFocus(edit, phrased(u"拷貝", u"Copy"), "copy", QKeySequence(Qt::CTRL | Qt::Key_C));
  addToFocus(edit, phrased(u"貼上", u"Paste"), "paste", QKeySequence(Qt::CTRL | Qt::Key_V));
  addToFocus(edit, phrased(u"複製一份", u"Duplicate"), "duplicateSelection", QKeySequence(Qt::CTRL | Qt::Key_D));
  addToFocus(edit, phrased(u"刪除", u"Delete"), "deleteSelection", {});
  addToFocus(edit, phrased(u"全選", u"Select All"), "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A));
  edit->addSeparator();
  addToFocus(edit, phrased(u"辨識文字", u"Recognize Text"), "recognizeText",
             shortcutKeys(settings, ShortcutAction::recognizeText));

  QMenu* view = addMenu(bar, phrased(u"顯示方式", u"View"), "view");
  addToFocus(view, phrased(u"放大", u"Zoom In"), "zoomIn", shortcutKeys(settings, ShortcutAction::zoomIn));
  addToFocus(view, phrased(u"縮小", u"Zoom Out"), "zoomOut", shortcutKeys(settings, ShortcutAction::zoomOut));
  view->addSeparator();
  addToFocus(view, phrased(u"實際大小", u"Actual Size"), "zoomToActualSize",
             shortcutKeys(settings, ShortcutAction::actualSize));
  addToFocus(view, phrased(u"符合視窗", u"Zoom to Fit"), "zoomToFit",
             shortcutKeys(settings, ShortcutAction::zoomToFit));
  view->addSeparator();
  addToFocus(view, phrased(u"上一個擷取", u"Previous Capture"), "showPreviousCapture",
             shortcutKeys(settings, ShortcutAction::previousCapture));
  addToFocus(view, phrased(u"下一個擷取", u"Next Capture"), "showNextCapture",
             shortcutKeys(settings, ShortcutAction::nextCapture));
  view->addSeparator();
  QAction* fullScreen = addItem(view, phrased(u"進入全螢幕", u"Enter Full Screen"), "toggleFullScreen",
                                QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F), [] {
                                  QWidget* window = windowInFront();
                                  if (window == nullptr) return;
                                  window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
                                });
  // The wording follows the window in front each time the menu opens.
  QObject::connect(view, &QMenu::aboutToShow, fullScreen, [fullScreen] {
    const QWidget* window = windowInFront();
    const bool full = window != nullptr && window->isFullScreen();
    fullScreen->setText(full ? phrased(u"離開全螢幕", u"Exit Full Screen")
                             : phrased(u"進入全螢幕", u"Enter Full Screen"));
  });

  QMenu* windows = addMenu(bar, phrased(u"視窗", u"Window"), "window");
  addItem(windows, phrased(u"縮到最小", u"Minimize"), "performMiniaturize", QKeySequence(Qt::CTRL | Qt::Key_M), [] {
    if (QWidget* window = windowInFront()) window->showMinimized();
  });
  addItem(windows, phrased(u"縮放", u"Zoom"), "performZoom", {}, [] {
    QWidget* window = windowInFront();
    if (window == nullptr) return;
    if (window->isMaximized()) {
      window->showNormal();
    } else {
      window->showMaximized();
    }
  });
  windows->addSeparator();
  addItem(windows, phrased(u"將此程式所有視窗移至最前", u"Bring All to Front"), "arrangeInFront", {}, [] {
    for (QMainWindow* window : ordinaryWindows()) {
      if (window->isVisible()) window->raise();
    }
  });
  return bar;
}

void installMainMenu(QMainWindow* window, const SettingsStore& settings, const MainMenuActions& actions) {
  if (window == nullptr) return;
  // setMenuBar deletes the bar it replaces.
  window->setMenuBar(buildMainMenu(settings, actions));
}

void installMainMenu(const SettingsStore& settings, const MainMenuActions& actions) {
  for (QMainWindow* window : ordinaryWindows()) installMainMenu(window, settings, actions);
}

}  // namespace Vorell
