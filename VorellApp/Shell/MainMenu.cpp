/*
 * Builds the menu bar and puts it on the application's windows. An item either calls a function
 * handed in by the caller, acts on the application's windows, or sends a slot name up from the
 * control with the focus. Key combinations become Qt key sequences while the bar is built, so
 * changed shortcuts need a new installation. Main windows get the bar itself; other windows can
 * get a hidden bar whose actions are added to the window, and that bar's object name marks them
 * for later renewal.
 */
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

#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

namespace {

QString productName() {
  return QString::fromUtf8(Product::name);
}

// Sends an action to the control that has the focus, else to the ones around it, up to
// the window in front: the first that has a slot of that name takes it.
void sendToFocusChain(const char* slot) {
  // indexOfMethod looks for a whole signature, such as undo(), while invokeMethod takes the bare
  // name, so only a method that can be called without arguments matches.
  const QByteArray signature = QByteArray(slot) + "()";
  QObject* target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeWindow();
  // The walk follows QObject parents, so it can go on from a window to its owner. The nearest
  // match wins, and when nothing matches the item does nothing.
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
  // Hidden and minimized windows are in the list as well, so callers test the state they care
  // about.
  QList<QMainWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget)) windows << window;
  }
  return windows;
}

// The key text is kept on the action so that a title can be replaced later, as the full screen
// item does, without losing its keys.
constexpr const char* keysProperty = "vorellKeys";

// A menu shows an item's keys after a tab, in the words and order of every other text that
// names keys; left to Qt they would read "Meta+Ctrl+F". A menu bar the desktop draws itself (a
// global menu) is given the keys alone and shows them its own way.
void setItemText(QAction* action, const QString& title) {
  const QString keys = action->property(keysProperty).toString();
  action->setText(keys.isEmpty() ? title : title + QLatin1Char('\t') + keys);
}

// Ctrl, the other modifiers given, and the key of that name.
std::optional<KeyCombo> ctrlKeys(std::string_view keyName, KeyCombo::Modifiers others = {}) {
  // A name that is not in the table gives no combination, and the item is then built without a
  // shortcut.
  for (const auto& [keyCode, name] : KeyCombo::keyNames()) {
    if (name == keyName) return KeyCombo{keyCode, KeyCombo::Modifiers::ctrl | others};
  }
  return std::nullopt;
}

QAction* addItem(QMenu* menu, const QString& title, const char* name, const std::optional<KeyCombo>& keys,
                 std::function<void()> does) {
  QAction* action = menu->addAction(title);
  action->setObjectName(QStringLiteral("MainMenu.") + QLatin1String(name));
  const QKeySequence sequence = keys ? menuKeySequence(*keys) : QKeySequence();
  QList<QKeySequence> sequences{sequence};
  // "+" lies on the "=" key: pressed without Shift it means the same, as it does elsewhere.
  if (!sequence.isEmpty() && sequence[0].key() == Qt::Key_Plus) {
    sequences.append(QKeySequence(QKeyCombination(sequence[0].keyboardModifiers(), Qt::Key_Equal)));
  }
  action->setShortcuts(sequences);
  // The menu was made by the bar's addMenu, which makes the bar its parent; that is how an item
  // learns who draws it.
  const auto* bar = qobject_cast<const QMenuBar*>(menu->parent());
  if (!sequence.isEmpty() && !(bar && bar->isNativeMenuBar())) {
    action->setProperty(keysProperty, QString::fromStdString(keys->displayText()));
    setItemText(action, title);
  }
  // Window shortcuts: each window's own menu bar answers for it.
  action->setShortcutContext(Qt::WindowShortcut);
  // The function is moved into the connection, so the MainMenuActions may go away once the bar is
  // built. An empty function leaves the item without effect.
  QObject::connect(action, &QAction::triggered, action, [does = std::move(does)] {
    if (does) does();
  });
  return action;
}

// The one string serves as object name and as slot to call. The closure keeps only the pointer, so
// callers must pass text that outlives the action, as string literals do.
QAction* addToFocus(QMenu* menu, const QString& title, const char* slot, const std::optional<KeyCombo>& keys) {
  return addItem(menu, title, slot, keys, [slot] { sendToFocusChain(slot); });
}

QMenu* addMenu(QMenuBar* bar, const QString& title, const char* name) {
  QMenu* menu = bar->addMenu(title);
  menu->setObjectName(QStringLiteral("MainMenu.") + QLatin1String(name));
  return menu;
}

}  // namespace

// Turns the combination's menu character into a Qt key and joins the held modifiers to it. An
// unmapped character gives an empty sequence, which addItem takes as an item without keys.
QKeySequence menuKeySequence(const KeyCombo& combo) {
  const QString character = QString::fromStdString(combo.menuKey());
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
        // Qt numbers its function keys in a row, so 0xF704 gives F1 and 0xF70F, eleven further,
        // gives F12.
        key = Qt::Key_F1 + (code - 0xF704);
      } else if (code >= 0x21 && code < 0x7F) {
        // For printable ASCII the Qt key value equals the upper-case character: f (0x66) becomes
        // 0x46, Key_F, and a comma stays as it is.
        key = QChar(code).toUpper().unicode();
      }
  }
  if (key == 0) return {};
  using Modifiers = KeyCombo::Modifiers;
  Qt::KeyboardModifiers held;
  if (combo.modifiers.contains(Modifiers::ctrl)) held |= Qt::ControlModifier;
  if (combo.modifiers.contains(Modifiers::alt)) held |= Qt::AltModifier;
  if (combo.modifiers.contains(Modifiers::shift)) held |= Qt::ShiftModifier;
  if (combo.modifiers.contains(Modifiers::super)) held |= Qt::MetaModifier;
  return QKeySequence(QKeyCombination(held, static_cast<Qt::Key>(key)));
}

// The bar has no parent yet, so the caller must hand it to a window. The settings are read only
// during this call; no connected closure keeps the reference.
QMenuBar* buildMainMenu(const SettingsStore& settings, const MainMenuActions& actions) {
  auto* bar = new QMenuBar;
  bar->setObjectName(QStringLiteral("MainMenu"));
  const QString name = productName();
  using Modifiers = KeyCombo::Modifiers;
  const auto user = [&settings](ShortcutAction action) { return std::optional(settings.shortcut(action)); };

  QMenu* application = addMenu(bar, name, "application");
  // Whole texts, so that each language puts the name where it belongs.
  addItem(application, phrased(u"關於 Vorell", u"About Vorell"), "showAbout", {}, actions.showAbout);
  application->addSeparator();
  addItem(application, phrased(u"設定…", u"Settings…"), "showSettings", ctrlKeys(","), actions.showSettings);
  application->addSeparator();
  addItem(application, phrased(u"隱藏 Vorell", u"Hide Vorell"), "hide", ctrlKeys("H"), [] {
    for (QMainWindow* window : ordinaryWindows()) {
      // showMinimized would also bring up a window that is hidden, so only visible ones are
      // minimized.
      if (window->isVisible()) window->showMinimized();
    }
  });
  addItem(application, phrased(u"顯示全部", u"Show All"), "showAll", {}, [] {
    for (QMainWindow* window : ordinaryWindows()) {
      if (window->isMinimized()) window->showNormal();
    }
  });
  application->addSeparator();
  addItem(application, phrased(u"結束 Vorell", u"Quit Vorell"), "requestQuit", ctrlKeys("Q"), actions.requestQuit);

  QMenu* file = addMenu(bar, phrased(u"檔案", u"File"), "file");
  addItem(file, phrased(u"開啟…", u"Open…"), "openDocument", ctrlKeys("O"), actions.openDocument);
  addItem(file, phrased(u"擷取資料庫", u"Library"), "showLibrary", ctrlKeys("L", Modifiers::shift),
          actions.showLibrary);
  file->addSeparator();
  // Save As has no function in MainMenuActions: it reaches the nearest object around the focus
  // that has an exportImage method.
  addToFocus(file, phrased(u"另存為…", u"Save As…"), "exportImage", ctrlKeys("S"));
  addItem(file, phrased(u"關閉視窗", u"Close Window"), "closeWindow", ctrlKeys("W"), [] {
    // This is the active window of whatever kind, so a dialog in front is closed rather than the
    // main window behind it.
    if (QWidget* window = windowInFront()) window->close();
  });

  QMenu* edit = addMenu(bar, phrased(u"編輯", u"Edit"), "edit");
  addToFocus(edit, phrased(u"復原", u"Undo"), "undo", ctrlKeys("Z"));
  addToFocus(edit, phrased(u"重做", u"Redo"), "redo", ctrlKeys("Z", Modifiers::shift));
  edit->addSeparator();
  addToFocus(edit, phrased(u"剪下", u"Cut"), "cut", ctrlKeys("X"));
  addToFocus(edit, phrased(u"複製", u"Copy"), "copy", ctrlKeys("C"));
  addToFocus(edit, phrased(u"貼上", u"Paste"), "paste", ctrlKeys("V"));
  addToFocus(edit, phrased(u"複製一份", u"Duplicate"), "duplicateSelection", ctrlKeys("D"));
  addToFocus(edit, phrased(u"刪除", u"Delete"), "deleteSelection", {});
  addToFocus(edit, phrased(u"全選", u"Select All"), "selectAll", ctrlKeys("A"));
  edit->addSeparator();
  addToFocus(edit, phrased(u"辨識文字", u"Recognize Text"), "recognizeText", user(ShortcutAction::recognizeText));

  QMenu* view = addMenu(bar, phrased(u"檢視", u"View"), "view");
  addToFocus(view, phrased(u"放大", u"Zoom In"), "zoomIn", user(ShortcutAction::zoomIn));
  addToFocus(view, phrased(u"縮小", u"Zoom Out"), "zoomOut", user(ShortcutAction::zoomOut));
  view->addSeparator();
  addToFocus(view, phrased(u"實際大小", u"Actual Size"), "zoomToActualSize", user(ShortcutAction::actualSize));
  addToFocus(view, phrased(u"符合視窗", u"Zoom to Fit"), "zoomToFit", user(ShortcutAction::zoomToFit));
  view->addSeparator();
  addToFocus(view, phrased(u"上一個擷取", u"Previous Capture"), "showPreviousCapture",
             user(ShortcutAction::previousCapture));
  addToFocus(view, phrased(u"下一個擷取", u"Next Capture"), "showNextCapture", user(ShortcutAction::nextCapture));
  view->addSeparator();
  QAction* fullScreen = addItem(view, phrased(u"進入全螢幕", u"Enter Full Screen"), "toggleFullScreen",
                                ctrlKeys("F", Modifiers::super), [] {
                                  QWidget* window = windowInFront();
                                  if (window == nullptr) return;
                                  // Flipping the one bit leaves the others alone: a maximized
                                  // window goes to maximized and full screen, and back to
                                  // maximized the next time.
                                  window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
                                });
  // The wording follows the window in front each time the menu opens.
  QObject::connect(view, &QMenu::aboutToShow, fullScreen, [fullScreen] {
    const QWidget* window = windowInFront();
    const bool full = window != nullptr && window->isFullScreen();
    setItemText(fullScreen,
                full ? phrased(u"離開全螢幕", u"Exit Full Screen") : phrased(u"進入全螢幕", u"Enter Full Screen"));
  });

  QMenu* windows = addMenu(bar, phrased(u"視窗", u"Window"), "window");
  addItem(windows, phrased(u"最小化", u"Minimize"), "minimize", ctrlKeys("M"), [] {
    if (QWidget* window = windowInFront()) window->showMinimized();
  });
  addItem(windows, phrased(u"最大化", u"Maximize"), "maximize", {}, [] {
    QWidget* window = windowInFront();
    if (window == nullptr) return;
    if (window->isMaximized()) {
      window->showNormal();
    } else {
      window->showMaximized();
    }
  });
  windows->addSeparator();
  addItem(windows, phrased(u"將此程式所有視窗移至最前", u"Bring All to Front"), "bringAllToFront", {}, [] {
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

// Main windows are done first, then the windows that carry a hidden key bar, so both follow the
// present shortcuts. Another window without such a bar gets none here; installMenuKeys has to be
// called for it once.
void installMainMenu(const SettingsStore& settings, const MainMenuActions& actions) {
  for (QMainWindow* window : ordinaryWindows()) installMainMenu(window, settings, actions);
  // Found first: a new set of keys deletes the old one's menus, which are top-level widgets too.
  QList<QPointer<QWidget>> withKeys;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->findChild<QMenuBar*>(QStringLiteral("MainMenu.keys"), Qt::FindDirectChildrenOnly)) withKeys << window;
  }
  for (const QPointer<QWidget>& window : withKeys) {
    if (window) installMenuKeys(window, settings, actions);
  }
}

void installMenuKeys(QWidget* window, const SettingsStore& settings, const MainMenuActions& actions) {
  if (window == nullptr) return;
  // Deleting the old bar takes its menus and actions with it, and a destroyed action leaves the
  // window it was added to. Otherwise the old and new action would share a key, which Qt treats as
  // ambiguous, triggering neither.
  delete window->findChild<QMenuBar*>(QStringLiteral("MainMenu.keys"), Qt::FindDirectChildrenOnly);
  // The bar is never shown; its items answer their keys through the window they are added to.
  QMenuBar* bar = buildMainMenu(settings, actions);
  // The name is how the next call, and the installation for all windows, finds this bar again.
  bar->setObjectName(QStringLiteral("MainMenu.keys"));
  bar->setParent(window);
  bar->hide();
  // The search goes through the bar's menus too, since the actions are children of their menus.
  // Items without keys are passed over, and addAction leaves the ownership with the menu.
  for (QAction* action : bar->findChildren<QAction*>()) {
    if (!action->shortcuts().isEmpty() && !action->shortcuts().front().isEmpty()) window->addAction(action);
  }
}

}  // namespace Vorell
