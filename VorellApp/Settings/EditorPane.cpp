/*
 * Builds the one section of zoom settings: two menus and a switch, each starting from the stored
 * value and writing a change straight back to the settings store. The controls are made first,
 * then wrapped in rows, and the rows in a section. Nothing here applies the zoom or keeps a value
 * of its own.
 */
#include "VorellApp/Settings/EditorPane.h"

#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/ZoomScale.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QWidget>

#include <utility>

namespace Vorell {

QWidget* buildEditorPane(SettingsWindowController& controller) {
  // The menu callbacks keep this plain pointer, so the store must outlive the menus.
  SettingsStore* settings = &controller.settings();
  ChoiceMenu* wheelZoom = makeChoiceMenu<WheelZoom>(
      {{WheelZoom::alt, phrased(u"Alt＋滾輪", u"Alt + wheel")},
       {WheelZoom::ctrl, phrased(u"Ctrl＋滾輪", u"Ctrl + wheel")},
       {WheelZoom::always, phrased(u"直接滾輪", u"Wheel alone")}},
      settings->editorWheelZoom(), [settings](const WheelZoom& zoom) { settings->setEditorWheelZoom(zoom); });
  // Control and row share the key "editorWheelZoom" and differ only in kind, so the two can be
  // looked up separately. The other settings follow the same pattern.
  wheelZoom->setObjectName(settingsObjectName("menu", "editorWheelZoom"));
  std::vector<std::pair<int, QString>> steps;
  // The same in every language.
  for (int percent : ZoomScale::wheelSteps) steps.emplace_back(percent, QString::number(percent) + QLatin1Char('%'));
  ChoiceMenu* wheelStep = makeChoiceMenu<int>(
      steps, settings->editorWheelStep(), [settings](const int& percent) { settings->setEditorWheelStep(percent); });
  wheelStep->setObjectName(settingsObjectName("menu", "editorWheelStep"));
  // The getter and setter must belong to the same setting, since the switch is given both as a
  // pair.
  SettingSwitch* shrinks =
      controller.makeSettingSwitch(&SettingsStore::editorShrinksToFit, &SettingsStore::setEditorShrinksToFit);
  shrinks->setObjectName(settingsObjectName("switch", "editorShrinksToFit"));

  std::vector<QWidget*> rows{
      makeSettingRow(
          "vorell.zoom.in", paletteBlue(), phrased(u"滾輪縮放", u"Zoom with the wheel"),
          phrased(u"向下滾放大、向上滾縮小，以游標所在處為中心。選「直接滾輪」時，按住 Shift 才是捲動。觸控板兩指開合隨"
                  u"時可以縮放。放大後用選取工具（或按住空白鍵）拖曳可以移動圖片。",
                  u"Down zooms in and up zooms out, about the point under the pointer. With “Wheel alone”, "
                  u"hold Shift to scroll. Pinching on a trackpad always zooms. Once zoomed in, drag with the "
                  u"selection tool, or with Space held, to move the picture."),
          wheelZoom),
      makeSettingRow(
          "vorell.dial", paletteOrange(), phrased(u"滾輪每格縮放", u"Each click of the wheel"),
          phrased(u"滾輪每轉一格，圖片放大或縮小這麼多，不管轉得多快。觸控板則是連續變化，速度依這個值調整。",
                  u"Each click of the wheel makes the picture this much larger or smaller, however fast it "
                  u"is spun. On a trackpad the zoom changes smoothly, at a pace that follows this value."),
          wheelStep),
      makeSettingRow("vorell.zoom.fit", paletteGreen(), phrased(u"開啟時顯示整張", u"Shrink to fit when opened"),
                     phrased(u"太大的圖片開啟時縮小到整張都看得到。關閉則一律以實際大小開啟。",
                             u"A picture too large for the window opens reduced so that all of it shows. Off opens "
                             u"every picture at actual size."),
                     shrinks)};
  // These indexes follow the order of the list above. Moving, adding or removing a row there means
  // changing them too, or a row gets another setting's name.
  rows[0]->setObjectName(settingsObjectName("row", "editorWheelZoom"));
  rows[1]->setObjectName(settingsObjectName("row", "editorWheelStep"));
  rows[2]->setObjectName(settingsObjectName("row", "editorShrinksToFit"));
  QWidget* section = makeSettingsSection(phrased(u"縮放", u"Zooming"), rows, std::nullopt);
  section->setObjectName(QStringLiteral("vorell.settings.section.zooming"));
  return section;
}

}  // namespace Vorell
