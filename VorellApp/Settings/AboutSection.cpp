/*
 * Lays out the product's links, legal rows and third-party notices as one settings section. The
 * row for notices is built first as a value that may be absent, and joins the others only when
 * there are notice files. Those files are read once, while the row is built, and travel inside the
 * button's click handler. The popover a press opens is remembered in one static guarded pointer,
 * which the handler uses to close the last one and which callers elsewhere can read.
 */
#include "VorellApp/Settings/AboutSection.h"

#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Settings/HelpPane.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/ThirdPartyNotices.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QPointer>
#include <QWidget>

namespace Vorell {

namespace {

// Static, so a section built again still finds the popover of an earlier one; the guarded pointer
// turns null by itself once the popover is destroyed.
QPointer<Popover>& heldPopover() {
  static QPointer<Popover> popover;
  return popover;
}

}  // namespace

Popover* shownNoticesPopover() {
  return heldPopover();
}

QWidget* buildThirdPartyRow() {
  std::vector<ThirdPartyNotices::Notice> notices = ThirdPartyNotices::noticeFiles();
  // Null tells the caller to leave the row out, so a result has to be tested before it goes into a
  // list.
  if (notices.empty()) return nullptr;
  const QString tip =
      phrased(u"顯示 Vorell 裡別人寫的程式的授權聲明", u"Shows the notices of the code from others in Vorell");
  auto* button =
      new SymbolButton("vorell.search", phrased(u"顯示", u"Show"), accentColor(), tip, 12, FontWeight::medium, {});
  button->setObjectName(QStringLiteral("third-party-notices"));
  QPointer<SymbolButton> weakButton(button);
  QObject::connect(button, &SymbolButton::clicked, button, [weakButton, notices = std::move(notices)] {
    if (!weakButton) return;
    // Closed before the pointer is overwritten, or the earlier popover would stay open with
    // nothing left to reach it by.
    if (heldPopover()) heldPopover()->close();
    heldPopover() = showPopover(ThirdPartyNotices::showThirdPartyNotices(notices), weakButton, PopoverEdge::maxY);
  });
  const std::string website = Product::displayText(Product::website());
  const std::string updater = Product::updateLibraryName;
  const QString explanation = QString::fromStdString(
      phrased("Vorell 用到別人寫的開放原始碼時，要附上它的授權聲明。從 " + website + " 下載的版本用 " + updater +
                  " 檢查更新，它的授權聲明也在這裡。",
              "Code from others that Vorell uses comes with a notice that has to go with it. The edition from " +
                  website + " uses " + updater + " to look for updates; its notice is here."));
  return makeSettingRow("vorell.parts", paletteGray(), phrased(u"第三方授權", u"Third-Party Licenses"), explanation,
                        button);
}

QWidget* buildAboutSection() {
  std::vector<QWidget*> rows;
  rows.push_back(makeSettingRow("vorell.globe", paletteBlue(), phrased(u"官方網站", u"Website"), std::nullopt,
                                makeLinkButton(Product::website())));
  rows.push_back(makeSettingRow(
      "vorell.eye.off", paletteIndigo(), phrased(u"隱私權政策", u"Privacy Policy"),
      phrased(u"擷取的內容不會離開你的電腦。Vorell 只在檢查更新時連上網路。",
              u"What you capture never leaves your computer. Vorell goes online only to look for updates."),
      makeLinkButton(Product::privacyPage())));
  rows.push_back(makeSettingRow("vorell.seal", paletteOrange(), phrased(u"授權合約", u"License Agreement"),
                                std::nullopt, makeLinkButton(Product::termsPage())));
  if (QWidget* notices = buildThirdPartyRow()) rows.push_back(notices);
  // This row has nothing to press, so an empty widget takes the control's place.
  rows.push_back(makeSettingRow("vorell.cut", palettePink(), QString::fromStdString(Product::ownershipLine()),
                                std::nullopt, new QWidget));
  const std::string name = Product::name;
  QWidget* section =
      makeSettingsSection(QString::fromStdString(phrased("關於 " + name, "About " + name)), rows, std::nullopt);
  section->setObjectName(QStringLiteral("vorell.settings.about"));
  return section;
}

}  // namespace Vorell
