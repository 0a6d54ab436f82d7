/*
 * Shows where captures are stored and lets the user choose another folder, open it or go back to
 * the default. A choice runs from the folder chooser through capturesFolderChosen to
 * takeChosenFolder, which turns the default folder into an absent setting and refuses one that
 * cannot be used. Both a new folder and a restored default end in setCapturesFolder, which stores
 * the value, tells the owner and then has the pane shown again. The chooser and the timer answer
 * later, so their callbacks hold guarded pointers.
 */
#include "VorellApp/Settings/CapturesFolderSection.h"

#include "VorellApp/Interface/ElidedLabel.h"
#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/FilePanel.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/ModalRun.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <system_error>

namespace Vorell {

namespace {

// With "." and ".." resolved and no trailing separator, as two spellings of one folder compare.
std::filesystem::path standardised(const std::filesystem::path& path) {
  // Works on the text alone, so symbolic links are not followed and the folder need not exist.
  // "/home/ann/Pics/../Shots/" becomes "/home/ann/Shots/", which has no file name after its last
  // separator, and the next step cuts it to "/home/ann/Shots". The root has no file name either,
  // but is left as it is.
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

QString pathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// Without words the button is a symbol alone, and the font is left untouched; the tip then carries
// the meaning, as on the restore button.
SymbolButton* folderButton(const std::string& symbol, const std::optional<QString>& words, const NamedColor& tint,
                           const QString& tip, double size, std::function<void()> handler, const char* key) {
  auto* button = new SymbolButton(symbol, words, tint, tip, size, 0.5, std::move(handler));
  if (words) button->setFont(interfaceFont(false, currentInterfaceLanguage(), 12, FontWeight::medium));
  button->setObjectName(settingsObjectName("folder", key));
  return button;
}

}  // namespace

std::filesystem::path capturesFolderInUse(const SettingsWindowController& controller) {
  return controller.settings().capturesFolderInUse();
}

QString tildePath(const std::filesystem::path& path) {
  const QString text = pathText(path);
  const QString home = QDir::cleanPath(QDir::homePath());
  // "/" alone is no home to abbreviate, and /home/ann2 is not inside /home/ann.
  if (home.size() < 2) return text;
  // The home folder itself has no separator after it, so the prefix test below would miss it.
  if (text == home) return QStringLiteral("~");
  // The separator is tested but not cut off: with the home "/home/ann", nine characters long,
  // "/home/ann/Shots" leaves "/Shots" and gives "~/Shots".
  if (text.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + text.mid(home.size());
  return text;
}

// The folder is read once, and the label, its tip and the Show button all keep that value. Nothing
// here follows a later change; the section has to be built again, which setCapturesFolder sees to.
QWidget* buildCapturesFolderSection(SettingsWindowController& controller) {
  const std::filesystem::path folder = capturesFolderInUse(controller);
  auto* path = new ElidedLabel;
  path->setObjectName(settingsObjectName("folder", "path"));
  // Shortened in the middle, so the start of the path and the folder's own name stay readable; the
  // tip holds the whole path without the "~".
  path->setElideMode(Qt::ElideMiddle);
  path->setText(tildePath(folder));
  path->setToolTip(pathText(folder));
  path->setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::regular));
  setTextColor(path, primaryTextColor());
  // A long path is shortened rather than widening the window.
  path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  QPointer<SettingsWindowController> weak(&controller);
  auto* buttons = new QWidget;
  auto* layout = new QHBoxLayout(buttons);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(folderButton(
      "vorell.folder", phrased(u"更改…", u"Change…"), accentColor(),
      phrased(u"選另一個資料夾", u"Choose another folder"), 16,
      [weak] {
        if (weak) chooseCapturesFolder(*weak);
      },
      "change"));
  // The folder is copied into the callback, so Show opens the one this row displays. It works
  // without the controller too, then with no window to belong to.
  layout->addWidget(folderButton(
      "vorell.search", phrased(u"顯示", u"Show"), accentColor(), phrased(u"在檔案管理器顯示", u"Show in File Manager"),
      16, [weak, folder] { showCapturesFolder(folder, weak ? weak->window() : nullptr); }, "show"));
  // Tests the stored setting rather than the folder in use: with nothing stored the default
  // already applies, and there is nothing to restore.
  if (controller.settings().capturesFolder()) {
    const std::string defaultPath = tildePath(CaptureStore::defaultFolder()).toStdString();
    layout->addWidget(folderButton(
        "vorell.revert", std::nullopt, warningColor(),
        QString::fromStdString(phrased("恢復預設：" + defaultPath, "Restore the default: " + defaultPath)), 20,
        [weak] {
          if (weak) restoreDefaultCapturesFolder(*weak);
        },
        "restore"));
  }

  QWidget* row = makeSettingRow(
      "vorell.folder", paletteOrange(), path,
      phrased(
          u"新的擷取存到這個資料夾（圖片是 PNG，影片是 MP4）。編輯器旁的最近擷取和擷取資料庫列出這裡的圖片（PNG、JPEG、"
          u"HEIC、TIFF、GIF、BMP、WebP）和影片（MP4、MOV、M4V），都可以開啟。換資料夾不會搬動舊的檔案。",
          u"New captures are saved in this folder: pictures as PNG, videos as MP4. The recent captures beside the "
          u"editor and the library list the pictures (PNG, JPEG, HEIC, TIFF, GIF, BMP, WebP) and videos (MP4, MOV, "
          u"M4V) in it, and all of them can be opened. Changing the folder does not move the files already taken."),
      buttons);
  row->setObjectName(settingsObjectName("row", "capturesFolder"));
  QWidget* section = makeSettingsSection(phrased(u"擷取存放的資料夾", u"Where Captures Are Kept"), {row}, std::nullopt);
  section->setObjectName(QStringLiteral("vorell.settings.section.capturesFolder"));
  return section;
}

void chooseCapturesFolder(SettingsWindowController& controller) {
  if (modalInProgress()) {
    systemBeep();
    return;
  }
  // Qt's own chooser, so that its confirm button can say what choosing does.
  auto* panel = new QFileDialog(controller.window(), phrased(u"選另一個資料夾", u"Choose another folder"));
  panel->setObjectName(QStringLiteral("vorell.settings.folderPanel"));
  // Set ahead of the other properties, as Qt asks for this option, since it decides which kind of
  // dialog they apply to.
  panel->setOption(QFileDialog::DontUseNativeDialog, true);
  prepareFilePanel(*panel);
  panel->setOption(QFileDialog::ShowDirsOnly, true);
  panel->setFileMode(QFileDialog::Directory);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setLabelText(QFileDialog::Accept, phrased(u"使用這個資料夾", u"Use This Folder"));
  // A folder not made yet opens at the nearest one above it that is there.
  std::filesystem::path start = capturesFolderInUse(controller);
  std::error_code error;
  // With "/home/ann/Shots/New" missing and "/home/ann/Shots" there, one step up is enough. The
  // root is its own parent, which ends the climb, and the error code keeps an unreadable folder
  // from throwing.
  while (start.has_parent_path() && start != start.parent_path() && !std::filesystem::is_directory(start, error)) {
    start = start.parent_path();
  }
  panel->setDirectory(pathText(start));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<SettingsWindowController> weak(&controller);
  // The dialog deletes itself on closing and the controller may go while it is open, so the answer
  // is used only when both are still there.
  QPointer<QFileDialog> guard(panel);
  runModalPanel(panel, [weak, guard](int response) {
    if (weak && guard) capturesFolderChosen(*weak, response, *guard);
  });
}

// A cancelled dialog, an empty list and an empty name all leave the setting as it was.
void capturesFolderChosen(SettingsWindowController& controller, int response, const QFileDialog& panel) {
  if (response != QDialog::Accepted) return;
  const QStringList chosen = panel.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  takeChosenFolder(controller, chosen.front().toStdString());
}

void takeChosenFolder(SettingsWindowController& controller, const std::filesystem::path& folder) {
  // Compared before the check for use, so going back to the default is not refused here. Storing
  // none instead of the path also makes the restore button disappear.
  if (standardised(folder) == standardised(CaptureStore::defaultFolder())) {
    setCapturesFolder(controller, std::nullopt);
    return;
  }
  // Told now, while the user is choosing, rather than by the next capture that fails.
  if (const auto refused = CaptureStore::checkUsable(folder)) {
    // The log takes the description without a language, the notice below the one in the interface
    // language. The folder used so far stays in force.
    log("settings: the captures folder was not changed: " + folder.string() + ": " + refused->description());
    showNotice(QString::fromStdString(refused->description(currentInterfaceLanguage(), folder)), NoticeKind::failure,
               MessagePlace::bottom(), 4);
    return;
  }
  setCapturesFolder(controller, folder);
}

// Stored before the owner is told, so settingsChanged reads the new folder; the hook may be unset.
void setCapturesFolder(SettingsWindowController& controller, const std::optional<std::filesystem::path>& folder) {
  controller.settings().setCapturesFolder(folder);
  if (controller.settingsChanged) controller.settingsChanged();
  // After the owner has moved to the folder, so the path and the restore button follow it.
  QPointer<SettingsWindowController> weak(&controller);
  // The restore button's own click can lead here, so the pane is shown again only after that
  // handler has returned. By then the window may have closed, hence both tests.
  QTimer::singleShot(0, &controller, [weak] {
    if (weak && weak->window()) weak->showSettingsPane(weak->pane());
  });
}

void restoreDefaultCapturesFolder(SettingsWindowController& controller) {
  setCapturesFolder(controller, std::nullopt);
}

void showCapturesFolder(const std::filesystem::path& folder, QWidget* window) {
  // A folder that cannot be made is told by the opening, which cannot open it either.
  std::error_code ignored;
  // A folder that is already there is no error, and missing parents are made as well.
  std::filesystem::create_directories(folder, ignored);
  openFolderInFileManager(QUrl::fromLocalFile(pathText(folder)), window);
}

}  // namespace Vorell
