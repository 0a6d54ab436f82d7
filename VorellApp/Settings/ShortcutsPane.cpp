/*
 * Builds the views of the shortcut settings and takes in what a recorder hands back. Starting a
 * recorder calls suspendHotkeys; its end goes through shortcutRecorded, which stores or refuses
 * the combination, calls applyHotkeys and shows the pane again on a later turn of the event loop.
 * The controls read the settings store while they are built, so a stored change reaches the reset
 * arrows by building the pane again. The callbacks hold the controller weakly, because a widget
 * may still call them when it is gone.
 */
#include "VorellApp/Settings/ShortcutsPane.h"

#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Settings/ResetButton.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Settings/ShortcutRecorder.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

namespace Vorell {

namespace {

// Splits everyAction() by position: entries 0 to 7 go to the global section, 8 to 14 to the
// editor's. An action added among the global ones needs this number raised, or the last global
// action slides into the editor section.
constexpr std::size_t globalCount = 8;

// Casts 0 to 14 to the enum, so the list is complete only while the enumerators run from zero
// without gaps and number fifteen. The array is static because buildShortcutsPane takes spans of
// it.
const std::array<ShortcutAction, 15>& everyAction() {
  static const std::array<ShortcutAction, 15> actions = [] {
    std::array<ShortcutAction, 15> all{};
    for (std::size_t index = 0; index < all.size(); ++index) all[index] = static_cast<ShortcutAction>(index);
    return all;
  }();
  return actions;
}

// Joins the kind and the action's name, so "reset" gives "vorell.settings.reset." and then the
// name. The name is looked up by the enumerator's number, so that table must keep the order of the
// enum, and it is read up to its terminating zero.
QString objectName(const char* kind, ShortcutAction action) {
  return QStringLiteral("vorell.settings.") + QLatin1String(kind) + QLatin1Char('.') +
         QString::fromUtf8(ChoiceNames<ShortcutAction>::names[static_cast<std::size_t>(action)].data());
}

QString explanation() {
  return phrased(
      u"按一下右邊的按鈕，再按下新的組合鍵（需含 Super、Alt 或 Ctrl）。按 Esc 取消。旁邊的箭頭恢復成預設。",
      u"Click the button on the right, then press the new combination (with Super, Alt or Ctrl). Esc cancels. "
      u"The arrow beside it restores the default.");
}

}  // namespace

// The switch has no default, which lets the compiler warn when an enumerator has no title. The
// empty string at the end is only for a value outside the listed cases.
QString shortcutRowTitle(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::imageCapture:
      return phrased(u"擷取圖片", u"Capture an image");
    case ShortcutAction::videoCapture:
      return phrased(u"錄製影片／停止", u"Record a video / stop");
    case ShortcutAction::recordToggle:
      return phrased(u"開始、暫停、繼續錄影", u"Start, pause, resume");
    case ShortcutAction::screenDraw:
      return phrased(u"錄影時開關畫筆", u"Draw on the screen while recording");
    case ShortcutAction::delayedCapture:
      return phrased(u"延遲擷取圖片", u"Capture an image after a delay");
    case ShortcutAction::grabText:
      return phrased(u"擷取文字", u"Grab text from the screen");
    case ShortcutAction::captureAndMarkUp:
      return phrased(u"擷取並就地標註", u"Capture and mark up in place");
    case ShortcutAction::toggleLauncher:
      return phrased(u"顯示／隱藏浮動工具列", u"Show or hide the floating bar");
    case ShortcutAction::zoomIn:
      return phrased(u"放大", u"Zoom in");
    case ShortcutAction::zoomOut:
      return phrased(u"縮小", u"Zoom out");
    case ShortcutAction::actualSize:
      return phrased(u"實際大小", u"Actual size");
    case ShortcutAction::zoomToFit:
      return phrased(u"符合視窗", u"Zoom to fit");
    case ShortcutAction::previousCapture:
      return phrased(u"上一個擷取", u"Previous capture");
    case ShortcutAction::nextCapture:
      return phrased(u"下一個擷取", u"Next capture");
    case ShortcutAction::recognizeText:
      return phrased(u"辨識圖片裡的文字", u"Recognize text in the picture");
  }
  return {};
}

// The result holds its colour by reference, so the palette functions must hand out colours that
// outlive the call, not temporaries. Symbols need not be unique: grabText and recognizeText share
// both symbol and colour.
ShortcutRowIcon shortcutRowIcon(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::imageCapture:
      return {"vorell.capture", paletteOrange()};
    case ShortcutAction::videoCapture:
      return {"vorell.record", paletteRed()};
    case ShortcutAction::recordToggle:
      return {"vorell.playpause", palettePink()};
    case ShortcutAction::screenDraw:
      return {"vorell.draw", paletteIndigo()};
    case ShortcutAction::delayedCapture:
      return {"vorell.delay", paletteOrange()};
    case ShortcutAction::grabText:
      return {"vorell.text", paletteCyan()};
    case ShortcutAction::captureAndMarkUp:
      return {"vorell.markup", palettePink()};
    case ShortcutAction::toggleLauncher:
      return {"vorell.bar", palettePurple()};
    case ShortcutAction::zoomIn:
      return {"vorell.zoom.in", paletteBlue()};
    case ShortcutAction::zoomOut:
      return {"vorell.zoom.out", paletteBlue()};
    case ShortcutAction::actualSize:
      return {"vorell.zoom.actual", paletteCyan()};
    case ShortcutAction::zoomToFit:
      return {"vorell.zoom.fit", paletteGreen()};
    case ShortcutAction::previousCapture:
      return {"vorell.up", palettePurple()};
    case ShortcutAction::nextCapture:
      return {"vorell.down", palettePurple()};
    case ShortcutAction::recognizeText:
      return {"vorell.text", paletteCyan()};
  }
  // The reference member rules out an empty answer like the title's, so a value outside the cases
  // gets the badge of imageCapture.
  return {"vorell.capture", paletteOrange()};
}

std::vector<QWidget*> buildShortcutsPane(SettingsWindowController& controller) {
  // With fifteen actions, first(8) covers entries 0 to 7 and subspan(8) the other seven, so none
  // is left out or shown twice.
  const std::span<const ShortcutAction> all(everyAction());
  std::vector<QWidget*> views;
  views.push_back(makeSettingsSection(phrased(u"全域（在任何 app 裡都有效）", u"Global (work in any application)"),
                                      buildShortcutRows(all.first(globalCount), controller), explanation()));
  views.back()->setObjectName(QStringLiteral("vorell.settings.section.global"));
  views.push_back(makeSettingsSection(phrased(u"編輯器", u"Editor"),
                                      buildShortcutRows(all.subspan(globalCount), controller), explanation()));
  views.back()->setObjectName(QStringLiteral("vorell.settings.section.editor"));

  QPointer<SettingsWindowController> weak(&controller);
  auto* restoreAll =
      new GlassButton(phrased(u"把所有快捷鍵恢復成預設", u"Put every shortcut back to its default"), [weak] {
        if (weak) weak->restoreAllShortcuts();
      });
  restoreAll->setObjectName(QStringLiteral("vorell.settings.restoreAll"));
  restoreAll->configure("vorell.revert", std::nullopt, phrased(u"全部恢復預設", u"Restore All Defaults"), std::nullopt,
                        warningColor(), false, false);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The stretch takes up the free width and pushes the button to the far end of the row.
  layout->addStretch(1);
  layout->addWidget(restoreAll->glass());
  views.push_back(row);
  return views;
}

// Keeps the order of the given actions. Each row is named after its action, so it can be found
// again after the pane has been rebuilt.
std::vector<QWidget*> buildShortcutRows(std::span<const ShortcutAction> actions, SettingsWindowController& controller) {
  std::vector<QWidget*> rows;
  for (ShortcutAction action : actions) {
    const ShortcutRowIcon icon = shortcutRowIcon(action);
    QWidget* row = makeSettingRow(icon.symbol, icon.color, shortcutRowTitle(action), std::nullopt,
                                  buildShortcutControls(action, controller));
    row->setObjectName(objectName("shortcut", action));
    rows.push_back(row);
  }
  return rows;
}

// Pairs a recorder with its reset arrow. Both act on the same action but do not know of each
// other: what one changes reaches the other through the settings store and the next building of
// the pane.
QWidget* buildShortcutControls(ShortcutAction action, SettingsWindowController& controller) {
  SettingsStore& settings = controller.settings();
  QPointer<SettingsWindowController> weak(&controller);

  auto* recorder = new ShortcutRecorder(settings.shortcut(action));
  recorder->setObjectName(objectName("recorder", action));
  // With Vorell's own global combinations let go, pressing one of them can reach the recorder
  // instead of running its action. The end of recording, cancelled or not, registers them again
  // through shortcutRecorded.
  recorder->onBegin = [weak] {
    if (weak && weak->suspendHotkeys) weak->suspendHotkeys();
  };
  // The store is captured by plain reference and is read even when the controller is gone, so it
  // must outlive the recorder.
  recorder->onEnd = [weak, action, &settings](std::optional<KeyCombo> combo) {
    if (!weak) return settings.shortcut(action);
    return shortcutRecorded(*weak, action, combo);
  };

  const std::string defaultText = defaultCombo(action).displayText();
  auto* reset = new ResetButton(
      action, QString::fromStdString(phrased("恢復預設：" + defaultText, "Restore the default: " + defaultText)),
      [weak, action] {
        if (weak) weak->restoreShortcut(action);
      });
  reset->setObjectName(objectName("reset", action));
  // Decided once, while building: the arrow is enabled only if the action's combination differs
  // from its default.
  reset->setEnabled(!settings.isDefaultShortcut(action));

  auto* controls = new QWidget;
  auto* layout = new QHBoxLayout(controls);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(recorder);
  layout->addWidget(reset);
  return controls;
}

// A cancelled recording, or one that repeats the action's present combination, stores nothing but
// still registers the shortcuts and shows the pane again. The answer is read back from the store
// at the end, so after a clash the recorder shows the old combination and after a success the new
// one.
KeyCombo shortcutRecorded(SettingsWindowController& controller, ShortcutAction action, std::optional<KeyCombo> combo) {
  SettingsStore& settings = controller.settings();
  if (combo && *combo != settings.shortcut(action)) {
    // The other action keeps its combination; the notice names it by its row title so the user
    // knows which one to change first.
    if (const auto clash = settings.shortcutClash(*combo, action)) {
      systemBeep();
      const std::string keys = combo->displayText();
      const std::string other = shortcutRowTitle(*clash).toStdString();
      showNotice(QString::fromStdString(phrased(keys + " 已經是「" + other + "」的快捷鍵",
                                                keys + " is already the shortcut for “" + other + "”")),
                 NoticeKind::warning, MessagePlace::bottom(), 3);
    } else {
      settings.setShortcut(*combo, action);
    }
  }
  // Also puts back what the start of recording took off.
  if (controller.applyHotkeys) controller.applyHotkeys();
  QPointer<SettingsWindowController> weak(&controller);
  // This runs inside the recorder's own call to onEnd, and showing the pane again can replace that
  // recorder, so it waits for the event loop. With the controller as context, the call is dropped
  // if the controller is destroyed first.
  QTimer::singleShot(0, &controller, [weak] {
    using Pane = SettingsWindowController::Pane;
    // The user may have moved to another pane by now; showing this one would pull them back.
    if (!weak || weak->pane() != Pane::shortcuts) return;
    // A press on another recorder ended this one; that recorder is left to start.
    if (QWidget* view = weak->paneView()) {
      // Say recorder B is pressed while A records. A loses the focus and ends with none, and this
      // timer can fire while B is still down and not yet recording, which is why both states are
      // checked. Rebuilding then would take B away before its click; the pane is shown again when
      // B ends instead.
      for (const ShortcutRecorder* other : view->findChildren<ShortcutRecorder*>()) {
        if (other->isDown() || other->isRecording()) return;
      }
    }
    weak->showSettingsPane(Pane::shortcuts);
  });
  return settings.shortcut(action);
}

}  // namespace Vorell
