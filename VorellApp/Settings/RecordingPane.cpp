/*
 * Builds the settings window's Recording pane: three sections, for what a video contains, how it
 * is made and what happens to marks drawn during it. Each row pairs a text with a switch or a menu
 * made beforehand; recordingRow names both parts and recordingSection gathers the rows. Switches
 * are tied to SettingsStore through the controller, while menus start from the stored value and
 * write the choice back in their own action. Nothing waits for a confirming button.
 */
#include "VorellApp/Settings/RecordingPane.h"

#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QWidget>

#include <array>
#include <string>
#include <utility>

namespace Vorell {

namespace {

// The control must not be null, as it is named before the row is made. Control and row share one
// key and differ in the kind: the frame rate uses "menu" and "row" with "videoFrameRate". Changing
// a key therefore changes both names.
QWidget* recordingRow(const std::string& symbol, const NamedColor& color, const QString& title,
                      const std::optional<QString>& explanation, QWidget* control, const char* key,
                      const char* controlKind) {
  control->setObjectName(settingsObjectName(controlKind, key));
  QWidget* made = makeSettingRow(symbol, color, title, explanation, control);
  made->setObjectName(settingsObjectName("row", key));
  return made;
}

QWidget* recordingSection(const QString& title, const std::vector<QWidget*>& rows, const char* key) {
  QWidget* view = makeSettingsSection(title, rows, std::nullopt);
  view->setObjectName(QStringLiteral("vorell.settings.section.") + QLatin1String(key));
  return view;
}

// The shortcut is read from the settings while the text is built, so the explanation names the
// keys set at that time; a shortcut changed later appears once the pane is built again.
QString marksExplanation(const SettingsStore& settings) {
  const std::string keys = settings.shortcut(ShortcutAction::screenDraw).displayText();
  return QString::fromStdString(phrased(
      "錄影中按工具列的「畫筆」或 " + keys +
          "，就能直接在畫面上畫箭頭、框、筆跡、螢光筆和文字，畫的會錄進影片。畫筆開著時點不到畫面上的東西，關掉後筆畫還"
          "在。"
          "筆畫可以過幾秒自己消失（邊講邊指時不必回頭清），或一直留著等你按「清除」。",
      "While recording, press Draw on the bar, or " + keys +
          ", to draw arrows, frames, pen lines, highlights and text straight onto the screen; what is drawn is in the "
          "video. While drawing is on nothing on the screen can be clicked; once it is off the marks are still there. "
          "Marks can go by themselves after a few seconds, so there is no clearing up while talking, or stay until "
          "Clear is pressed."));
}

}  // namespace

std::vector<QWidget*> buildRecordingPane(SettingsWindowController& controller) {
  // The menus' actions copy this pointer and use it at each choice, so the store must outlive the
  // pane's widgets.
  SettingsStore* settings = &controller.settings();
  QWidget* contents = recordingSection(
      phrased(u"錄進影片的內容", u"What Goes into the Video"),
      {recordingRow(
           "vorell.pointer", paletteBlue(), phrased(u"游標", u"The pointer"), std::nullopt,
           controller.makeSettingSwitch(&SettingsStore::showsCursorInVideo, &SettingsStore::setShowsCursorInVideo),
           "showsCursorInVideo", "switch"),
       recordingRow(
           "vorell.sound", paletteGreen(), phrased(u"電腦播放的聲音", u"The computer's sound"), std::nullopt,
           controller.makeSettingSwitch(&SettingsStore::recordsSystemAudio, &SettingsStore::setRecordsSystemAudio),
           "recordsSystemAudio", "switch"),
       recordingRow(
           "vorell.mic", paletteOrange(), phrased(u"麥克風", u"The microphone"),
           phrased(u"這三項在錄影前的工具列上也能切換，兩邊是同一個設定。第一次錄麥克風時 Linux 會詢問是否允許。",
                   u"These three can also be switched on the bar shown before a recording; both are the same setting. "
                   u"The system asks for permission the first time the microphone is recorded."),
           controller.makeSettingSwitch(&SettingsStore::recordsMicrophone, &SettingsStore::setRecordsMicrophone),
           "recordsMicrophone", "switch")},
      "videoContents");

  // Each pair holds the value to store and the text to show, so 30 is stored while "30 fps" is
  // read. The number is the setting; the text can change freely.
  std::vector<std::pair<int, QString>> rates;
  // The same in every language.
  for (int rate : std::array{15, 30, 60}) rates.emplace_back(rate, QString::number(rate) + QStringLiteral(" fps"));
  ChoiceMenu* frameRate = makeChoiceMenu<int>(rates, settings->videoFrameRate(),
                                              [settings](const int& rate) { settings->setVideoFrameRate(rate); });
  // The enum value is what gets stored, so the wording and the order of the choices can change
  // without touching a saved setting.
  ChoiceMenu* afterRecording = makeChoiceMenu<AfterRecording>(
      {{AfterRecording::editor, phrased(u"開啟編輯器", u"Open the editor")},
       {AfterRecording::nothing, phrased(u"只存檔，什麼都不顯示", u"Only save, show nothing")}},
      settings->afterRecording(), [settings](const AfterRecording& choice) { settings->setAfterRecording(choice); });
  // The halving switch is keyed "downsamplesRetinaVideo" although its setting is
  // downsamplesHiDpiVideo; the key goes into the object names, so a search has to use that
  // spelling. As its explanation has it, an area of 800 by 600 points at double scale gives 800 by
  // 600 pixels when on and 1600 by 1200 when off.
  QWidget* video = recordingSection(
      phrased(u"影片", u"The Video"),
      {recordingRow(
           "vorell.timer", paletteIndigo(), phrased(u"開始前倒數 3 秒", u"3-second countdown"), std::nullopt,
           controller.makeSettingSwitch(&SettingsStore::showsVideoCountdown, &SettingsStore::setShowsVideoCountdown),
           "showsVideoCountdown", "switch"),
       recordingRow(
           "vorell.shrink", palettePurple(), phrased(u"HiDPI 縮成一半", u"Halve HiDPI size"),
           phrased(u"影片像素等於畫面上的點數，檔案較小。關閉則是兩倍像素，文字更銳利。",
                   u"The video has one pixel per screen point: smaller files. Off keeps every pixel: sharper text."),
           controller.makeSettingSwitch(&SettingsStore::downsamplesHiDpiVideo,
                                        &SettingsStore::setDownsamplesHiDpiVideo),
           "downsamplesRetinaVideo", "switch"),
       recordingRow("vorell.film", paletteBrown(), phrased(u"流暢度", u"Frame rate"), std::nullopt, frameRate,
                    "videoFrameRate", "menu"),
       recordingRow(
           "vorell.then", palettePink(), phrased(u"錄完後", u"After recording"),
           phrased(
               u"開啟編輯器：停止錄影後在編輯器裡打開，可以剪掉不要的段落。只存檔：存進擷取資料夾，底部說一聲錄好了，不"
               u"跳出"
               u"任何視窗，適合分享螢幕時錄影，或不想讓人注意到。",
               u"Open the editor: once the recording stops, it opens in the editor, where unwanted stretches can "
               u"be cut. Only save: it goes into the captures folder, a message at the bottom says it was recorded, "
               u"and no window appears; handy while sharing the screen, or when it should not draw attention."),
           afterRecording, "afterRecording", "menu")},
      "video");

  std::vector<std::pair<int, QString>> fades;
  // The choices come from SettingsStore, so a duration added there appears here without further
  // change.
  for (int seconds : SettingsStore::screenDrawFadeChoices) {
    const std::string number = std::to_string(seconds);
    // Zero does not mean vanishing at once: it stands for marks that stay until cleared, and so
    // has its own phrase. A choice of 5 would read "Go after 5 seconds".
    fades.emplace_back(seconds, seconds == 0 ? phrased(u"一直留著", u"Stay until cleared")
                                             : QString::fromStdString(
                                                   phrased(number + " 秒後消失", "Go after " + number + " seconds")));
  }
  ChoiceMenu* marks = makeChoiceMenu<int>(fades, settings->screenDrawFade(),
                                          [settings](const int& seconds) { settings->setScreenDrawFade(seconds); });
  // marksExplanation gets the settings by reference and uses them only during this call; the
  // menu's action is what keeps the pointer.
  QWidget* drawing = recordingSection(phrased(u"錄影時在畫面上畫", u"Drawing on the Screen while Recording"),
                                      {recordingRow("vorell.draw", paletteIndigo(), phrased(u"畫上去的筆畫", u"Marks"),
                                                    marksExplanation(*settings), marks, "screenDrawFade", "menu")},
                                      "drawingWhileRecording");
  // The order here is the order of the sections handed to the caller; the widgets have no parent
  // yet, so the caller has to take them over.
  return {contents, video, drawing};
}

}  // namespace Vorell
