/*
 * Builds the sections of switches and menus that govern capturing, and writes what is chosen into
 * the settings store. Rows pass through one helper that names both the row and its control from a
 * single key, and sections through another that names the group. Most controls go straight to the
 * store; the delay goes through captureDelayChosen, because the shortcuts have to be applied again
 * after it changes. The widgets are made from the values at the moment of building, and the
 * callbacks carry later choices back.
 */
#include "VorellApp/Settings/CapturePane.h"

#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>

namespace Vorell {

namespace {

// The key ends the section's object name and is not shown to the user: "afterCapture" gives
// "vorell.settings.section.afterCapture". The section gets no closing text.
QWidget* captureSection(const QString& title, const std::vector<QWidget*>& rows, const char* key) {
  QWidget* view = makeSettingsSection(title, rows, std::nullopt);
  view->setObjectName(QStringLiteral("vorell.settings.section.") + QLatin1String(key));
  return view;
}

// One key serves two object names, told apart by their kind: "captureDelay" is used with "menu"
// for the control and with "row" for the row around it. A key therefore has to be unique among the
// rows, or two widgets would answer to one name.
QWidget* captureRow(const std::string& symbol, const NamedColor& color, const QString& title,
                    const QString& explanation, QWidget* control, const char* key, const char* controlKind) {
  control->setObjectName(settingsObjectName(controlKind, key));
  QWidget* made = makeSettingRow(symbol, color, title, explanation, control);
  made->setObjectName(settingsObjectName("row", key));
  return made;
}

ChoiceMenu* makeDelayMenu(SettingsWindowController& controller) {
  std::vector<std::pair<int, QString>> choices;
  // The choices come from the store's own list, so a delay added there appears here without a
  // change. The number is kept beside its words: 5 would be paired with "5 seconds", and it is the
  // 5, not the text, that the callback receives.
  for (int seconds : SettingsStore::captureDelayChoices) {
    const std::string number = std::to_string(seconds);
    choices.emplace_back(seconds, QString::fromStdString(phrased(number + " 秒", number + " seconds")));
  }
  // The menu keeps its callback for as long as it lives, so the controller is held by a guarded
  // pointer and a choice made after it has gone does nothing.
  QPointer<SettingsWindowController> weak(&controller);
  // The delay in force when the menu is built is the one it starts with. A choice goes through
  // captureDelayChosen instead of the setter alone, so the shortcuts follow it.
  return makeChoiceMenu<int>(choices, controller.settings().captureDelay(), [weak](const int& seconds) {
    if (weak) captureDelayChosen(*weak, seconds);
  });
}

}  // namespace

// The order matters: the delay is stored first, so whatever applyHotkeys reads from the settings
// is already the new value. The hook may be unset, and then the delay is stored and nothing more
// happens.
void captureDelayChosen(SettingsWindowController& controller, int seconds) {
  controller.settings().setCaptureDelay(seconds);
  if (controller.applyHotkeys) controller.applyHotkeys();
}

QWidget* buildAfterCaptureSection(SettingsWindowController& controller) {
  // The menu's callback below keeps this plain pointer to the store, not the controller, so the
  // store has to outlive the menu.
  SettingsStore* settings = &controller.settings();
  // Not the order of the choice's cases: the editor comes first.
  ChoiceMenu* then = makeChoiceMenu<AfterCapture>(
      {{AfterCapture::editor, phrased(u"開啟編輯器", u"Open the editor")},
       {AfterCapture::nothing, phrased(u"只存檔，什麼都不顯示", u"Only save, show nothing")},
       {AfterCapture::markUp, phrased(u"就地標註", u"Mark up in place")}},
      settings->afterCapture(), [settings](const AfterCapture& choice) { settings->setAfterCapture(choice); });
  // The menu made above is handed to its row here. The two switches need no callback of their own:
  // each is given the store's reader and writer for one setting as member pointers, and these must
  // belong to the same setting.
  return captureSection(
      phrased(u"擷取圖片之後", u"After Capturing an Image"),
      {captureRow(
           "vorell.then", palettePink(), phrased(u"擷取後", u"Then"),
           phrased(
               u"開啟編輯器：在編輯器視窗裡編輯。只存檔：不跳出任何視窗，適合連續截圖，或不想讓人注意到。就地標註：擷取"
               u"的圖"
               u"留在原位變成畫布，旁邊出現工具列，適合當場講解；不管這裡選什麼，都可以用「擷取並就地標註」的快捷鍵直接"
               u"進畫"
               u"布。",
               u"Open the editor: edit in the editor window. Only save: no window appears; handy for several "
               u"captures in a row, or when it should not draw attention. Mark up in place: the capture stays where "
               u"it was taken and becomes a canvas with a bar of tools, good for explaining something on the spot; "
               u"whatever is chosen here, the “Capture and Mark Up” shortcut goes straight to the canvas."),
           then, "afterCapture", "menu"),
       captureRow(
           "vorell.clipboard", paletteGreen(), phrased(u"自動複製到剪貼簿", u"Copy to the clipboard"),
           phrased(u"用在「開啟編輯器」和「只存檔」。就地標註時，按「複製」才會複製。",
                   u"For “Open the editor” and “Only save”. When marking up in place, the capture is copied when Copy "
                   u"is pressed."),
           controller.makeSettingSwitch(&SettingsStore::autoCopyToClipboard, &SettingsStore::setAutoCopyToClipboard),
           "autoCopyToClipboard", "switch"),
       captureRow(
           "vorell.sound", paletteIndigo(), phrased(u"擷取時的聲音", u"Sound when capturing"),
           phrased(
               u"擷取的那一刻，剪刀「喀嚓」一聲；歡迎畫面的開場短片也聽得到。一開始是關的，打開時會先響一聲給你聽。",
               u"A scissors snip each time a capture is taken, and in the welcome's opening film. Off at first; you "
               u"hear it once when you turn it on."),
           controller.makeSettingSwitch(&SettingsStore::playsSounds, &SettingsStore::setPlaysSounds), "playsSounds",
           "switch")},
      "afterCapture");
}

// The sections are made in a different order from the one they are shown in; moving a block in
// this function changes nothing on screen, while the list returned at the end does.
std::vector<QWidget*> buildCapturePane(SettingsWindowController& controller) {
  QWidget* delayed = captureSection(
      phrased(u"延遲擷取", u"Delayed Capture"),
      {captureRow(
          "vorell.timer", paletteOrange(), phrased(u"等待時間", u"Wait"),
          phrased(u"用來擷取要按著才會出現的東西，例如展開的選單。開始後右下角倒數，這段時間把選單打開；時間一到畫面會"
                  u"定格，"
                  u"再照平常的方式選範圍。倒數時再按一次快捷鍵、按 Esc 或點倒數的方塊就取消。",
                  u"For things that only show while they are held open, such as a menu. A countdown runs in the "
                  u"bottom-right corner: open the menu meanwhile. When it ends the screen is frozen, and the area is "
                  u"chosen as usual. Pressing the shortcut again, Esc, or a click on the countdown calls it off."),
          makeDelayMenu(controller), "captureDelay", "menu")},
      "delayedCapture");
  // Both switches take effect through the store alone; nothing here has to be told when they
  // change.
  QWidget* selecting = captureSection(
      phrased(u"選取範圍時", u"While Selecting"),
      {captureRow(
           "vorell.parts", paletteCyan(), phrased(u"辨識視窗區塊", u"Detect window parts"),
           phrased(u"滑過視窗時框出其中的區塊，例如側邊欄。需要「輔助使用」權限。",
                   u"Outlines the part of a window under the pointer, such as a sidebar. Needs the Accessibility "
                   u"permission."),
           controller.makeSettingSwitch(&SettingsStore::detectsWindowParts, &SettingsStore::setDetectsWindowParts),
           "detectsWindowParts", "switch"),
       captureRow(
           "vorell.zoom.in", paletteBlue(), phrased(u"游標旁顯示放大鏡", u"Magnifier beside the pointer"),
           phrased(u"放大游標附近的畫面，方便對準像素。選取時按 M 也可以開關。",
                   u"Enlarges the screen around the pointer, for placing an edge to the pixel. M switches it while "
                   u"selecting, too."),
           controller.makeSettingSwitch(&SettingsStore::showsMagnifier, &SettingsStore::setShowsMagnifier),
           "showsMagnifier", "switch")},
      "whileSelecting");
  QWidget* ownWindows = captureSection(
      phrased(u"Vorell 自己的視窗", u"Vorell's Own Windows"),
      {captureRow(
          "vorell.windows", palettePurple(), phrased(u"擷取時把它們也拍進去", u"Have them in what is captured"),
          phrased(u"關閉（預設）：開始擷取或錄影時，編輯器、設定、資料庫這些 Vorell "
                  u"的視窗和浮動工具列會先讓開，你看到的就是"
                  u"會被拍到的；結束後回到原位。開啟：它們留在原位，也會被拍進去，可以點選它們當作擷取的視窗，適合要截 "
                  u"Vorell "
                  u"自己的畫面時。選取時的暗幕、錄影的框和工具列、底部的訊息，無論如何都不會入鏡。",
                  u"Off, as it is to begin with: when a capture or a recording starts, Vorell's windows (the editor, "
                  u"the settings, the library) and its floating bar step aside, so that what you see is what is "
                  u"captured; afterwards they are back where they were. On: they stay where they are and are captured "
                  u"too, and can be clicked as the window to capture, for a picture of Vorell itself. The dimmed "
                  u"selection, the frame and bar of a recording and the messages at the bottom are never in the "
                  u"picture."),
          controller.makeSettingSwitch(&SettingsStore::capturesOwnWindows, &SettingsStore::setCapturesOwnWindows),
          "capturesOwnWindows", "switch")},
      "ownWindows");
  // This list sets the order from top to bottom: after the capture, while selecting, the delay,
  // then Vorell's own windows. A section left out of it would be built without ever reaching the
  // pane.
  return {buildAfterCaptureSection(controller), selecting, delayed, ownWindows};
}

}  // namespace Vorell
