/*
 * Asks the desktop's file manager over the session bus to select files or open folders, and opens
 * one folder through Qt when that fails. Both public show calls work out a checked fallback folder
 * and pass it with the paths to one shared helper, which sends the request asynchronously. The
 * reply handler either reports success or takes the fallback, and the caller's callback then gets
 * the outcome. The bus name is process-wide state, read afresh for each request, so a change
 * applies to the next one.
 */
#include "VorellPlatform/Desktop/FileManager.h"

#include "VorellCore/Log/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace VorellPlatform::FileManager {

namespace {

// A file manager started on demand by the bus may take a few seconds before it answers.
constexpr int replyTimeoutMilliseconds = 10'000;

// The name lives in a function-local static, built at first use. It is returned by reference so
// that setServiceName can assign through it.
QString& chosenServiceName() {
  static QString name = QStringLiteral("org.freedesktop.FileManager1");
  return name;
}

// Qt's own decoding of file names turns the path's bytes into a QString, the form
// QUrl::fromLocalFile takes.
QString localPath(const std::filesystem::path& path) {
  return QFile::decodeName(path.c_str());
}

// Only a folder that is really there is handed on, named by its whole path.
std::optional<std::filesystem::path> checkedFolder(const std::filesystem::path& folder) {
  // An empty or relative path is refused, since its meaning would depend on the working directory.
  if (folder.empty() || !folder.is_absolute()) return std::nullopt;
  auto normal = folder.lexically_normal();
  // A trailing slash leaves an empty last component: "/home/ann/" becomes "/home/ann". The root
  // "/" has no relative part and stays as it is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  // With an error code, a missing or unreadable folder gives false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_directory(normal, error)) return std::nullopt;
  return normal;
}

// Tries the default handler at once and reports which way it went; without a checked folder the
// outcome is nothing. The reason only goes into the log.
Outcome fallBack(const std::optional<std::filesystem::path>& folder, const QString& why) {
  if (folder && openWithDefaultHandler(*folder)) {
    Vorell::log("file manager: none answered (" + why.toStdString() + "); the folder opened with the default handler");
    return Outcome::defaultHandler;
  }
  Vorell::logError("file manager: none answered (" + why.toStdString() + ") and no default handler opened the folder");
  return Outcome::nothing;
}

void call(const QString& method, const std::vector<std::filesystem::path>& paths,
          std::optional<std::filesystem::path> fallbackFolder, Done done) {
  QStringList uris;
  for (const auto& path : paths) {
    // Empty and relative paths are dropped here without a word; the request still goes out if at
    // least one path remains.
    if (auto uri = fileUri(path)) uris << *uri;
  }
  auto finish = [done = std::move(done)](Outcome outcome) {
    if (done) done(outcome);
  };
  auto* application = QCoreApplication::instance();
  auto bus = QDBusConnection::sessionBus();
  // Without an application there is no object to own the watcher or receive its signal, so that
  // case must not reach the bus call.
  if (uris.isEmpty() || !application || !bus.isConnected()) {
    const QString why = uris.isEmpty() ? QStringLiteral("nothing to show") : QStringLiteral("no session bus");
    const Outcome outcome = fallBack(fallbackFolder, why);
    // The answer always comes later, as it does from the bus.
    if (application) {
      // The fallback has already run by now; only the report is queued, so a caller never has its
      // callback run inside its own call. Without an application there is no event loop to queue
      // on, and it runs directly.
      QMetaObject::invokeMethod(
          application, [finish, outcome] { finish(outcome); }, Qt::QueuedConnection);
    } else {
      finish(outcome);
    }
    return;
  }
  auto message = QDBusMessage::createMethodCall(serviceName(), QStringLiteral("/org/freedesktop/FileManager1"),
                                                QStringLiteral("org.freedesktop.FileManager1"), method);
  message << uris << QString();
  // The application owns the watcher, so it is freed at the latest with the application if no
  // reply arrives.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, replyTimeoutMilliseconds), application);
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, application,
      [watcher, fallbackFolder, finish](QDBusPendingCallWatcher*) {
        // The watcher is still emitting its signal here, so it is deleted later, from the event
        // loop; its error can still be read below.
        watcher->deleteLater();
        const QDBusError error = watcher->error();
        // A file manager too slow to answer did get the request; opening the folder
        // again would show it twice.
        if (!watcher->isError() || error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
          finish(Outcome::fileManager);
          return;
        }
        finish(fallBack(fallbackFolder, error.name()));
      });
}

}  // namespace

QString serviceName() {
  return chosenServiceName();
}

void setServiceName(const QString& name) {
  chosenServiceName() = name;
}

std::optional<QString> fileUri(const std::filesystem::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  return QUrl::fromLocalFile(localPath(path.lexically_normal())).toString(QUrl::FullyEncoded);
}

void showItems(const std::vector<std::filesystem::path>& files, Done done) {
  std::optional<std::filesystem::path> folder;
  // For "/a/b/c.txt" the fallback is "/a/b". Only the first file counts, and a folder that fails
  // the check leaves no fallback, though the bus request is still tried.
  if (!files.empty()) folder = checkedFolder(files.front().lexically_normal().parent_path());
  call(QStringLiteral("ShowItems"), files, folder, std::move(done));
}

void showFolders(const std::vector<std::filesystem::path>& folders, Done done) {
  std::optional<std::filesystem::path> folder;
  if (!folders.empty()) folder = checkedFolder(folders.front());
  call(QStringLiteral("ShowFolders"), folders, folder, std::move(done));
}

bool openWithDefaultHandler(const std::filesystem::path& folder) {
  auto checked = checkedFolder(folder);
  if (!checked) return false;
  // Qt hands the URL to the desktop's opener as one argument; no shell reads it.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(localPath(*checked)));
}

}  // namespace VorellPlatform::FileManager
