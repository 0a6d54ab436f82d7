/*
 * Builds the section that lists the permissions and reads their present states. For each
 * permission, permissionRow supplies the fixed texts and look, and makePermissionRows the control
 * beside them. The states are read once more at the end and left in the controller.
 */
#include "VorellApp/Settings/PermissionsSection.h"

#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Permissions/PermissionRows.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QWidget>

#include <string>

namespace Vorell {

namespace {

struct PermissionRow {
  std::string symbol;
  // A reference, so the palette functions must return colours that outlast this short-lived row.
  const NamedColor& color;
  QString title;
  QString explanation;
  // Points at a string literal, so it stays valid however the row is copied; it becomes part of
  // the row's object name.
  const char* key;
};

PermissionRow permissionRow(Permission permission) {
  switch (permission) {
    case Permission::screenRecording:
      return {"vorell.screen.rec", paletteCyan(), phrased(u"螢幕錄製", u"Screen recording"),
              phrased(u"擷取圖片、錄影和擷取文字都需要。沒有它，擷取到的只有桌面背景。",
                      u"Needed to capture images, record videos and grab text. Without it a capture shows only the "
                      u"desktop picture."),
              "screenRecording"};
    case Permission::accessibility:
      return {"vorell.accessibility", paletteBlue(), phrased(u"輔助使用", u"Accessibility"),
              phrased(u"只用來在選取時問系統游標下面是視窗的哪個區塊。不允許也能用，只是只能選整個視窗或自己拖範圍。",
                      u"Used only to ask the system which part of a window is under the pointer while selecting. "
                      u"Vorell works without it; then only whole windows, or an area dragged by hand, can be chosen."),
              "accessibility"};
    case Permission::microphone:
      return {"vorell.mic", palettePink(), phrased(u"麥克風", u"Microphone"),
              phrased(u"只在錄影時、而且有開啟「麥克風」才會用到。",
                      u"Used only while recording a video with the microphone switched on."),
              "microphone"};
  }
  // Reached only by a value without a case above; it keeps the function from ending without a
  // result. A new permission needs its own case, or its row has no title or explanation.
  return {"vorell.mic", palettePink(), {}, {}, ""};
}

}  // namespace

std::vector<Permission::State> livePermissionStates() {
  std::vector<Permission::State> states;
  for (Permission permission : Permission::allCases()) states.push_back(permissionState(permission));
  return states;
}

QWidget* buildPermissionsSection(SettingsWindowController& controller) {
  std::vector<QWidget*> rows;
  for (Permission permission : Permission::allCases()) {
    const PermissionRow row = permissionRow(permission);
    rows.push_back(makeSettingRow(row.symbol, row.color, row.title, row.explanation, makePermissionRows(permission)));
    rows.back()->setObjectName(settingsObjectName("row", row.key));
  }
  // Both lists follow allCases(), so the state at index i belongs to row i.
  controller.shownPermissions = livePermissionStates();
  QWidget* section = makeSettingsSection(phrased(u"Linux 權限", u"Linux Permissions"), rows, std::nullopt);
  section->setObjectName(QStringLiteral("vorell.settings.section.permissions"));
  return section;
}

}  // namespace Vorell
