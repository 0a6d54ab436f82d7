#include "VorellApp/Interface/FileManagerReveal.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Log/UrlKind.h"
#include "VorellCore/Shell/OriginalsNotes.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace Vorell {

namespace {

using VorellPlatform::FileManager::Outcome;

constexpr double noteSeconds = 6;
constexpr double failureSeconds = 4;

std::filesystem::path localPath(const QUrl& url) {
  return QFile::encodeName(url.toLocalFile()).toStdString();
}

// Next to the window that asked, while it is still there; else at the bottom of the screen.
MessagePlace placeFor(const QPointer<QWidget>& window) {
  if (!window || !window->isVisible()) return MessagePlace::bottom();
  const PlacementScreens space = currentPlacementScreens();
  return MessagePlace::by(space.toPlacement(QRectF(windowFrame(*window))));
}

void showFailure() {
  showNotice(folderNotOpenedText(), NoticeKind::failure, MessagePlace::bottom(), failureSeconds);
}

// What follows a request to the file manager: the failure notice when nothing showed it,
// else the note about what the file manager shows, when there is one.
VorellPlatform::FileManager::Done afterShowing(std::function<std::optional<QString>()> note, QPointer<QWidget> window,
                                               ShownInFileManager shown,
                                               NothingShownTold nothingShown = NothingShownTold::here) {
  return [note = std::move(note), window, shown = std::move(shown), nothingShown](Outcome outcome) {
    // Without any way to show it the user would otherwise wait for a window that never comes.
    if (outcome == Outcome::nothing) {
      if (nothingShown == NothingShownTold::here) showFailure();
    } else if (auto text = note()) {
      showNotice(*text, NoticeKind::info, placeFor(window), noteSeconds);
    }
    if (shown) shown(outcome);
  };
}

}  // namespace

bool isPlainFolder(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  std::error_code error;
  const auto resolved = std::filesystem::canonical(localPath(url), error);
  if (error) return false;
  return std::filesystem::is_directory(resolved, error);
}

void openFolderInFileManager(const QUrl& folder, QWidget* window, ShownInFileManager shown) {
  const std::filesystem::path path = folder.isLocalFile() ? localPath(folder) : std::filesystem::path();
  if (path.is_absolute()) {
    // A failure here shows as a folder that is not there.
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
  }
  if (!path.is_absolute() || !isPlainFolder(folder)) {
    showFailure();
    if (shown) shown(Outcome::nothing);
    return;
  }
  VorellPlatform::FileManager::showFolders(
      {path}, afterShowing([path] { return finderFolderNote(path); }, window, std::move(shown)));
}

void revealInFileManager(const QUrl& capture, QWidget* window, ShownInFileManager shown,
                         NothingShownTold nothingShown) {
  const std::filesystem::path file = localPath(capture);
  VorellPlatform::FileManager::showItems(
      {file}, afterShowing([file] { return finderOriginalsNote(file); }, window, std::move(shown), nothingShown));
}

void openLink(const QUrl& url, ShownInFileManager shown) {
  switch (urlKind(url)) {
    case UrlKind::notAFile: {
      // A link the desktop cannot open is not reported.
      const bool opened = QDesktopServices::openUrl(url);
      if (shown) shown(opened ? Outcome::defaultHandler : Outcome::nothing);
      return;
    }
    case UrlKind::directory:
      openFolderInFileManager(url, nullptr, std::move(shown));
      return;
    case UrlKind::file:
      revealInFileManager(url, nullptr, std::move(shown));
      return;
  }
}

}  // namespace Vorell
