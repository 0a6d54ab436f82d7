/*
 * Builds the General pane as three sections: the program's own rows, the captures folder and the
 * permissions. Most controls write straight to the settings store. Language and glass choices also
 * ask the owner to rebuild the interface, one turn of the event loop later. Opening at login is
 * kept outside the store, so its switch reads the state from opensAtLogin and is corrected when a
 * change fails.
 */
#include "VorellApp/Settings/GeneralPane.h"

#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Settings/CapturesFolderSection.h"
#include "VorellApp/Settings/PermissionsSection.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Settings/OpenAtLogin.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>

namespace Vorell {

namespace {

// Gives the same widget back, so a control can be named in the middle of the expression that puts
// it in a row. The view must not be null.
QWidget* named(QWidget* view, const char* kind, const char* key) {
  view->setObjectName(settingsObjectName(kind, key));
  return view;
}

// The shortcut's text is read once, while the pane is built. A shortcut changed later shows up
// here only when the explanation is built again.
QString floatingBarExplanation(const SettingsStore& settings) {
  const std::string keys = settings.shortcut(ShortcutAction::toggleLauncher).displayText();
  return QString::fromStdString(phrased(
      "常用的指令排成一條，浮在畫面上，不必每次到系統匣找。最左邊三條線的圓鈕是把手：拖曳它可以移動工具列；點一下收合成"
      "一顆按"
      "鈕，再點一下展開；按右鍵有「按鈕下方顯示文字」「隱藏」「回到預設位置」。按 " +
          keys + " 整條收起來或叫回，系統匣的圖示裡也有。",
      "The everyday commands in one bar that floats on the screen, so the tray is not needed for them. The round "
      "button with three lines at its left is the handle: drag it to move the bar; click it to fold the bar down to "
      "one button, and again to unfold; right-click it for words under the buttons, hiding the bar, or sending it "
      "back to its usual place. " +
          keys + " puts the whole bar away or brings it back, as does the tray icon."));
}

// Lists whatever InterfaceLanguage offers, so a new language there needs no change here.
ChoiceMenu* makeLanguageMenu(SettingsWindowController& controller) {
  std::vector<std::pair<InterfaceLanguage, QString>> choices;
  // Each language under its own name, whatever the interface speaks.
  for (InterfaceLanguage language : InterfaceLanguage::allCases()) {
    choices.emplace_back(language, QString::fromStdString(language.nativeName()));
  }
  // The menu's callback may outlive the controller. The guarded pointer turns a late choice into
  // nothing instead of a call on a deleted object.
  QPointer<SettingsWindowController> weak(&controller);
  return makeChoiceMenu<InterfaceLanguage>(choices, controller.settings().interfaceLanguage(),
                                           [weak](const InterfaceLanguage& language) {
                                             if (weak) languageChosen(*weak, language);
                                           });
}

// Works like the language menu, with glassChosen doing the storing. buildGlassRow decides whether
// the menu is shown at all.
ChoiceMenu* makeGlassMenu(SettingsWindowController& controller) {
  QPointer<SettingsWindowController> weak(&controller);
  return makeChoiceMenu<GlassMaterial>({{GlassMaterial::own, phrased(u"Vorell 自己的", u"Vorell's own")},
                                        {GlassMaterial::system, phrased(u"Linux 的", u"The system's")}},
                                       controller.settings().glassMaterial(), [weak](const GlassMaterial& material) {
                                         if (weak) glassChosen(*weak, material);
                                       });
}

// The owner rebuilds this window too, so not from inside the menu's own action.
void rebuildLater(SettingsWindowController& controller) {
  QPointer<SettingsWindowController> weak(&controller);
  // A zero delay runs this after the current event has been handled, when the menu's callback has
  // returned. With the controller as context the timer is dropped if the controller goes first.
  // The handler may be unset, and then nothing is rebuilt.
  QTimer::singleShot(0, &controller, [weak] {
    if (weak && weak->interfaceChanged) weak->interfaceChanged();
  });
}

}  // namespace

// Picking the language already in use stops at the first line, so the windows are not rebuilt for
// nothing. A new one is stored before the rebuild is queued, because the rebuilt windows take
// their language from the settings.
void languageChosen(SettingsWindowController& controller, InterfaceLanguage language) {
  if (language == controller.settings().interfaceLanguage()) return;
  controller.settings().setInterfaceLanguage(language);
  rebuildLater(controller);
}

// Same order as languageChosen: compare, store, then queue the rebuild.
void glassChosen(SettingsWindowController& controller, GlassMaterial material) {
  if (material == controller.settings().glassMaterial()) return;
  controller.settings().setGlassMaterial(material);
  rebuildLater(controller);
}

// Only stores the choice, with no rebuild, since it concerns the next time the program opens. The
// callback holds the store's plain pointer, so the store must outlive the menu.
ChoiceMenu* makeBarOnOpeningMenu(SettingsWindowController& controller) {
  SettingsStore* settings = &controller.settings();
  return makeChoiceMenu<BarOnOpening>({{BarOnOpening::asLeft, phrased(u"照上次", u"As it was left")},
                                       {BarOnOpening::folded, phrased(u"收成剪刀圖示", u"Folded to the scissors")},
                                       {BarOnOpening::trayOnly, phrased(u"只在系統匣", u"Tray only")}},
                                      settings->barOnOpening(),
                                      [settings](const BarOnOpening& choice) { settings->setBarOnOpening(choice); });
}

// Takes ownership of the menu and deletes it, so the caller must not touch it afterwards. A null
// result means there is no row to add.
QWidget* buildGlassRow(ChoiceMenu* menu) {
  // Glass drawn by the desktop needs a system that draws it; X11 draws none.
  delete menu;
  return nullptr;
}

// The switch already shows the wished state when this runs. Success needs nothing more; a failure
// returns a reason, which goes into the notice.
void loginSwitched(SettingSwitch& sender) {
  const auto failure = setOpensAtLogin(sender.isChecked());
  if (!failure) return;
  // Asks for the state that really holds instead of flipping the switch back, so it is right even
  // if the failed change left something behind.
  sender.setChecked(opensAtLogin());
  showNotice(QString::fromStdString(
                 phrased("無法更改登入時自動啟動：" + *failure, "Starting at login could not be changed: " + *failure)),
             NoticeKind::failure, MessagePlace::bottom(), 4);
}

// The sections come back in the order listed at the end. No parent is set on them here, so the
// caller has to place them.
std::vector<QWidget*> buildGeneralPane(SettingsWindowController& controller) {
  ChoiceMenu* languageMenu = makeLanguageMenu(controller);
  ChoiceMenu* glassMenu = makeGlassMenu(controller);
  // Made directly and not through the controller's makeSettingSwitch, which needs a getter and a
  // setter of the settings store; this state has neither.
  auto* loginSwitch = new SettingSwitch(opensAtLogin());
  // The switch is also the context, so the connection ends with it and the captured pointer stays
  // valid. In Qt's buttons setChecked does not emit clicked, so the correction after a failure
  // does not call loginSwitched again.
  QObject::connect(loginSwitch, &SettingSwitch::clicked, loginSwitch, [loginSwitch] { loginSwitched(*loginSwitch); });
  const QString barExplanation = floatingBarExplanation(controller.settings());
  // glassMenu must not be used after this call.
  QWidget* glassRow = buildGlassRow(glassMenu);

  std::vector<QWidget*> rows;
  rows.push_back(
      named(makeSettingRow("vorell.globe", paletteBlue(), phrased(u"語言", u"Language"),
                           phrased(u"Vorell 的所有視窗和選單立即切換。系統提供的對話框（例如儲存）在重新啟動 "
                                   u"Vorell 後切換。",
                                   u"All of Vorell's windows and menus change at once. System dialogs such "
                                   u"as Save change after Vorell is restarted."),
                           named(languageMenu, "menu", "interfaceLanguage")),
            "row", "interfaceLanguage"));
  // Skipped when there is no glass row, so the floating bar follows the language directly.
  if (glassRow) rows.push_back(glassRow);
  rows.push_back(
      named(makeSettingRow(
                "vorell.bar", palettePurple(), phrased(u"浮動工具列", u"Floating bar"), barExplanation,
                named(controller.makeSettingSwitch(&SettingsStore::showsLauncher, &SettingsStore::setShowsLauncher),
                      "switch", "showsLauncher")),
            "row", "showsLauncher"));
  rows.push_back(named(
      makeSettingRow(
          "vorell.caption", paletteCyan(), phrased(u"工具列按鈕下方顯示文字", u"Words under the bar's buttons"),
          phrased(u"每個圓鈕下面有一兩個字，字沒有外框。關掉後只剩圓鈕，「擷取」的字寫在按鈕裡；游標停在按鈕上仍會"
                  u"顯示名稱和快捷鍵。",
                  u"A word or two under every round button, with no frame around the words. Off leaves the "
                  u"buttons alone, with Capture's word inside its button; resting the pointer on a button "
                  u"still shows its name and shortcut."),
          named(
              controller.makeSettingSwitch(&SettingsStore::launcherShowsLabels, &SettingsStore::setLauncherShowsLabels),
              "switch", "launcherShowsLabels")),
      "row", "launcherShowsLabels"));
  rows.push_back(
      named(makeSettingRow(
                "vorell.power", paletteGreen(), phrased(u"登入時開啟 Vorell", u"Open Vorell at login"),
                phrased(u"把 Vorell 加進登入時自動啟動的程式，開機登入後就在系統匣待命。",
                        u"Adds Vorell to the applications that start when you log in, so that it is waiting in the "
                        u"tray once you have logged in."),
                named(loginSwitch, "switch", "opensAtLogin")),
            "row", "opensAtLogin"));
  rows.push_back(
      named(makeSettingRow(
                "vorell.handle", paletteOrange(), phrased(u"打開時的工具列", u"The bar as Vorell opens"),
                phrased(u"每次打開 Vorell 時浮動工具列的樣子，登入時自動打開的也一樣。「照上次」是上次結束 Vorell "
                        u"時的樣子；「只在系統匣」不顯示工具列，要用時從系統匣的圖示叫出來，叫出來的工具列是展開的。",
                        u"How the floating bar is each time Vorell opens, at login or otherwise. “As it was left” "
                        u"is how it was when Vorell last quit; “Tray only” keeps the bar away until you bring "
                        u"it out from the tray icon, unfolded."),
                named(makeBarOnOpeningMenu(controller), "menu", "barOnOpening")),
            "row", "barOnOpening"));

  // Product::name is a byte string and is read as UTF-8. The section is built last, once the list
  // of rows is complete.
  QWidget* product = makeSettingsSection(QString::fromUtf8(Product::name), rows, std::nullopt);
  product->setObjectName(QStringLiteral("vorell.settings.section.product"));
  // No privacy section: X11 cannot keep a window off another program's capture.
  return {product, buildCapturesFolderSection(controller), buildPermissionsSection(controller)};
}

}  // namespace Vorell
