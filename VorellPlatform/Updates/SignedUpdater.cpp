/*
 * Runs one update session at a time, from fetching a signed feed to replacing the installed copy
 * and relaunching it. check starts the session, fetch carries both feed and archive, and
 * feedArrived hands the bytes to a pool thread whose verdict comes back to feedRead. A newer
 * release waits for the user's answer, which leads to install, downloadArrived and the archive
 * checks. Once inSession_ is set, each way out passes through finish, which clears the session's
 * state and reports. Transfers share stopped_, so a callback can tell this updater's own abort
 * from a time-out.
 */
#include "VorellPlatform/Updates/SignedUpdater.h"

#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Updates/SignedFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace VorellPlatform {
namespace fs = std::filesystem;
using Vorell::log;
using Vorell::logError;
using Vorell::phrased;
namespace {

// Redirects followed for one request; each must also pass the https test in fetch.
constexpr int redirectLimit = 5;

// The english text ends up in the log and the shown text in front of the user, so details such as
// errno texts belong in the first.
UpdateError refusal(long code, const QString& english, const QString& shown) {
  return UpdateError{code, english, shown};
}

// Serves two steps: a feed whose signature fails in feedRead, and an archive that checkArchive
// refuses for a reason other than being cut short.
UpdateError notSigned() {
  return refusal(UpdateError::notSigned, QStringLiteral("the update was not signed with Vorell's key"),
                 phrased(u"這個更新沒有 Vorell 的簽章，所以沒有使用。",
                         u"The update was not signed with Vorell's key, so it was not used."));
}

UpdateError olderFeed() {
  return refusal(UpdateError::olderFeed, QStringLiteral("the feed is older than one already seen"),
                 phrased(u"這份更新資訊比 Vorell 看過的還舊，所以沒有使用。",
                         u"This update information is older than what Vorell has already seen, so it was not used."));
}

UpdateError unreadableFeed() {
  return refusal(
      UpdateError::unreadableFeed, QStringLiteral("the feed could not be read"),
      phrased(u"更新資訊讀不懂，所以沒有使用。", u"The update information could not be read, so it was not used."));
}

// The address goes into the log, so a user name or password inside it is left out.
UpdateError insecureAddress(const QUrl& address) {
  return refusal(
      UpdateError::insecureAddress,
      QStringLiteral("not a secure address: ") + address.toDisplayString(QUrl::RemoveUserInfo),
      phrased(u"Vorell 只透過安全連線（HTTPS）找更新，這個位址不是。",
              u"Vorell looks for updates only over a secure connection (HTTPS), and this address is not one."));
}

UpdateError untrustedServer(const QString& detail) {
  return refusal(UpdateError::untrustedServer, QStringLiteral("the server's certificate is not trusted: ") + detail,
                 phrased(u"更新伺服器的憑證不能信任，所以 Vorell 沒有使用它。",
                         u"The update server's certificate could not be trusted, so Vorell did not use it."));
}

UpdateError unreachable(const QString& detail) {
  return refusal(UpdateError::unreachable, QStringLiteral("the update server could not be reached: ") + detail,
                 phrased(u"Vorell 連不上更新伺服器，請檢查網路後再試一次。",
                         u"Vorell could not reach the update server. Check the connection and try again."));
}

UpdateError downloadFailed(const QString& detail) {
  return refusal(
      UpdateError::downloadFailed, QStringLiteral("the update did not download completely: ") + detail,
      phrased(u"更新沒有完整下載，Vorell 沒有變動。", u"The update did not download completely. Vorell is unchanged."));
}

UpdateError unsafeArchive(const QString& detail) {
  return refusal(UpdateError::unsafeArchive, QStringLiteral("the update holds unsafe names: ") + detail,
                 phrased(u"更新裡有會放到 Vorell 資料夾以外的東西，所以沒有安裝。",
                         u"The update holds files that would land outside Vorell's folder, so it was not installed."));
}

UpdateError installFailed(const QString& detail) {
  return refusal(
      UpdateError::installFailed, QStringLiteral("the update could not be installed: ") + detail,
      phrased(u"更新無法安裝，Vorell 沒有變動。", u"The update could not be installed. Vorell is unchanged."));
}

// Carries no text for the user, because finish neither logs this code nor hands it to tellOutcome.
UpdateError cancelled() {
  return refusal(UpdateError::userCancelled, QStringLiteral("the check was cancelled"), {});
}

// Shares its code with installFailed but not its promise: here some files could not be put back,
// so the user must not read that Vorell is unchanged.
UpdateError installLeftMixed(const QString& detail) {
  return refusal(UpdateError::installFailed,
                 QStringLiteral("the update could not be installed nor wholly taken back: ") + detail,
                 phrased(u"更新無法安裝，有些 Vorell 的檔案也無法還原。請重新安裝 Vorell。",
                         u"The update could not be installed, and some of Vorell's files could not be put back. "
                         u"Install Vorell again."));
}

// An answer in the form of an error: finish looks for noUpdateFound to keep it out of the log, to
// tell the user without marking it a failure, and to call nothingFound.
UpdateError upToDate(const QString& running) {
  return refusal(UpdateError::noUpdateFound, QStringLiteral("no newer version"),
                 phrased(QStringLiteral("Vorell ") + running + QStringLiteral(" 已是最新版本。"),
                         QStringLiteral("Vorell ") + running + QStringLiteral(" is the newest version.")));
}

// A missing, unreadable or malformed file gives nullopt, which callers treat as "never happened".
// 64 bytes are ample: a UTC moment in ISO form to the second takes 20 characters and a newline.
std::optional<QDateTime> storedMoment(const fs::path& file) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QDateTime moment = QDateTime::fromString(QString::fromLatin1(in.read(64)).trimmed(), Qt::ISODate);
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

// A small state file, replaced whole; a failure keeps the old one and is only logged.
void keepText(const fs::path& file, const std::string& text) {
  // The result can be ignored here: if the folder is still missing, the replace below fails and
  // logs why.
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  if (const int error = Vorell::StagedFile::replace(file, text)) {
    logError("update: " + file.string() + " was not kept: " + std::strerror(error));
  }
}

// Written in UTC, so a change of time zone between runs does not shift the comparison; fractions
// of a second are dropped.
void keepMoment(const fs::path& file, const QDateTime& moment) {
  keepText(file, moment.toUTC().toString(Qt::ISODate).toStdString() + "\n");
}

fs::path lastLookFile(const fs::path& stateFolder) {
  return stateFolder / "update-looked";
}

fs::path skippedFile(const fs::path& stateFolder) {
  return stateFolder / "update-skipped";
}

// Empty when nothing was skipped. That can't match an offer, since an offered string has a space
// between version and build.
QString skippedVersion(const fs::path& stateFolder) {
  QFile in(QString::fromStdString(skippedFile(stateFolder).string()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(in.read(256)).trimmed();
}

void keepSkipped(const fs::path& stateFolder, const QString& version) {
  keepText(skippedFile(stateFolder), version.toStdString() + "\n");
}

// finish calls this for sessions that never downloaded anything too, hence the test for an empty
// path.
void removeDownload(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

SignedUpdater::SignedUpdater(std::shared_ptr<UpdateUserDriver> driver, std::weak_ptr<UpdaterDelegate> delegate,
                             Setup setup)
    : driver_(std::move(driver)),
      delegate_(std::move(delegate)),
      setup_(std::move(setup)),
      network_(new QNetworkAccessManager(this)) {
  // Fires once; the handler then arms the next look from the moment it has just stored.
  background_.setSingleShot(true);
  connect(&background_, &QTimer::timeout, this, [this] {
    // Stored before the check and whatever its result, so a failed look is not repeated until the
    // period has passed. armBackgroundCheck below reads this file again, so the order matters.
    keepMoment(lastLookFile(setup_.stateFolder), QDateTime::currentDateTimeUtc());
    checkForUpdatesInBackground();
    armBackgroundCheck();
  });
}

SignedUpdater::~SignedUpdater() {
  if (reply_) reply_->abort();
  removeDownload(downloadFolder_);
}

fs::path SignedUpdater::feedDateFile(const fs::path& stateFolder) {
  return stateFolder / "update-feed-date";
}

// Replaces the whole set; it applies from the next fetch, to the feed and the download alike.
void SignedUpdater::setRequestHeaders(const std::map<QString, QString>& headers) {
  headers_ = headers;
}

std::optional<UpdateError> SignedUpdater::start() {
  // A raw Ed25519 public key is 32 bytes. With another size started_ stays false, so checks return
  // at once and the timer is never armed.
  if (setup_.publicKey.size() != 32) {
    return UpdateError{0, QStringLiteral("the update-signing key is not a raw Ed25519 key"), {}};
  }
  started_ = true;
  armBackgroundCheck();
  return std::nullopt;
}

void SignedUpdater::setAutomaticallyChecksForUpdates(bool on) {
  automatic_ = on;
  armBackgroundCheck();
}

// Can be called at any time: it stops the running timer first, and arms nothing before start or
// while automatic checks are off.
void SignedUpdater::armBackgroundCheck() {
  background_.stop();
  if (!started_ || !automatic_) return;
  // A day after the last look, counted across runs, and never in the first minutes of a run.
  qint64 wait = backgroundPeriodSeconds;
  if (const std::optional<QDateTime> last = storedMoment(lastLookFile(setup_.stateFolder))) {
    // Last look 20 hours ago: 14400 seconds remain. 30 hours ago: -21600 becomes 0, and the
    // minimum below makes it 300. A stored moment in the future, after the clock was set back,
    // waits one day at most.
    wait = std::clamp<qint64>(QDateTime::currentDateTimeUtc().secsTo(last->addSecs(backgroundPeriodSeconds)), 0,
                              backgroundPeriodSeconds);
  } else {
    // No look on record: due at once, which the minimum below turns into five minutes.
    wait = 0;
  }
  background_.start(std::chrono::seconds(std::max<qint64>(wait, firstLookDelaySeconds)));
}

void SignedUpdater::checkForUpdates() {
  check(CheckKind::userInitiated);
}

void SignedUpdater::checkForUpdatesInBackground() {
  check(CheckKind::background);
}

void SignedUpdater::check(CheckKind kind) {
  // A found update is still waiting, so the user's check shows it again without a new fetch. kind_
  // changes too, so that the rest of the session reports as one the user started.
  if (started_ && awaitingChoice_ && kind == CheckKind::userInitiated) {
    kind_ = kind;
    showFound();
    return;
  }
  // In any other state a second check is dropped, not queued; a background check does not disturb
  // a waiting offer either.
  if (!started_ || inSession_) return;
  const auto delegate = delegate_.lock();
  if (!delegate) return;
  // No session exists yet, so the refusal goes straight to the delegate and finish is not
  // involved.
  if (std::optional<UpdateError> refused = delegate->mayCheck(*this, kind)) {
    delegate->cycleFinished(*this, kind, refused);
    return;
  }
  // Both are set before the address is tested, because finish reports with kind_.
  inSession_ = true;
  kind_ = kind;
  const std::optional<QString> address = delegate->feedURLString();
  const QUrl url(address.value_or(QString()));
  // A missing address becomes an empty URL, which has no scheme and is refused here as well.
  if (url.scheme() != u"https" || url.host().isEmpty()) {
    finish(insecureAddress(url));
    return;
  }
  if (kind == CheckKind::userInitiated) {
    looking_ = true;
    // The window may outlive the updater, so its cancel callback holds a guarded pointer.
    driver_->showLooking([self = QPointer<SignedUpdater>(this)] {
      if (self) self->cancelLooking();
    });
  }
  QNetworkReply* reply = fetch(url);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    // The feed is small; a server that sends more is not sending a feed.
    if (reply->bytesAvailable() > Vorell::SignedFeed::sizeLimit) {
      stopped_ = Stopped::tooLarge;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { feedArrived(reply); });
}

// Clearing looking_ first makes a second cancel do nothing, and keeps finish from dismissing a
// window the user has already cancelled. Raising readRound_ disowns a feed still being read on the
// pool thread.
void SignedUpdater::cancelLooking() {
  if (!std::exchange(looking_, false)) return;
  ++readRound_;
  if (reply_) {
    stopped_ = Stopped::byUser;
    // abort makes the reply emit finished, so feedArrived ends the session with the byUser reason;
    // calling finish here as well would report twice.
    reply_->abort();
  } else if (inSession_ && !awaitingChoice_) {
    // The feed is being read: its answer no longer counts.
    finish(cancelled());
  }
}

QNetworkReply* SignedUpdater::fetch(const QUrl& address) {
  QNetworkRequest request(address);
  for (const auto& [name, value] : headers_) request.setRawHeader(name.toLatin1(), value.toUtf8());
  // Under this policy Qt holds each redirect until redirectAllowed is emitted, which gives the
  // handler below its chance to refuse a step away from https.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(redirectLimit);
  request.setTransferTimeout(static_cast<int>(setup_.transferTimeout.count()));
  // A cached feed could hide a new release, so the request goes to the network each time.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // Added to the default authorities, not put in their place.
  if (!setup_.extraAuthorities.isEmpty()) tls.addCaCertificates(setup_.extraAuthorities);
  request.setSslConfiguration(tls);
  // Reset for each transfer; a reason left from an earlier one would be taken for this one's.
  stopped_ = Stopped::no;
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& next) {
    if (next.scheme() != u"https") {
      stopped_ = Stopped::insecureRedirect;
      reply->abort();
      return;
    }
    emit reply->redirectAllowed();
  });
  return reply;
}

// Our own reasons come first, because an abort of ours also shows up as OperationCanceledError.
// tooLarge is not told apart here: feedArrived deals with it beforehand, and for a download it
// falls through to unreachable.
std::optional<UpdateError> SignedUpdater::replyFault(QNetworkReply* reply) {
  if (stopped_ == Stopped::insecureRedirect) return insecureAddress(reply->url());
  if (stopped_ == Stopped::byUser) return cancelled();
  const QNetworkReply::NetworkError error = reply->error();
  if (error == QNetworkReply::SslHandshakeFailedError) return untrustedServer(reply->errorString());
  // Cancelled without a reason of ours: the transfer's time-out ran out.
  if (error == QNetworkReply::OperationCanceledError && stopped_ == Stopped::no) {
    // The time-out is in milliseconds: 60000 reads as "60 s", 1500 as "1.5 s".
    return unreachable(QStringLiteral("no answer within %1 s").arg(setup_.transferTimeout.count() / 1000.0));
  }
  if (error != QNetworkReply::NoError) return unreachable(reply->errorString());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Catches answers Qt does not count as errors, such as 204, which carry no feed or archive.
  if (status != 200) return unreachable(QStringLiteral("the server answered %1").arg(status));
  return std::nullopt;
}

void SignedUpdater::feedArrived(QNetworkReply* reply) {
  // The reply is still emitting its signal, so it can't be deleted on the spot.
  reply->deleteLater();
  reply_ = nullptr;
  // Must come before replyFault, which would call this abort an unreachable server.
  if (stopped_ == Stopped::tooLarge) {
    finish(unreadableFeed());
    return;
  }
  if (std::optional<UpdateError> fault = replyFault(reply)) {
    finish(fault);
    return;
  }
  // Read on another thread: even a bounded feed is not parsed where the windows are drawn.
  const int round = ++readRound_;
  // The worker gets its own copies of the bytes and key and does not touch the updater. Reading
  // one byte past the limit keeps an oversized feed from being cut down to an allowed size.
  QThreadPool::globalInstance()->start([self = QPointer<SignedUpdater>(this), round,
                                        bytes = reply->read(Vorell::SignedFeed::sizeLimit + 1),
                                        key = setup_.publicKey] {
    auto outcome = Vorell::SignedFeed::read(bytes, key);
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    // Posted to the application object, since the updater may be gone by now; self is tested only
    // in the posted call. A feed read as round 3 is dropped if a cancel has since made readRound_
    // 4.
    QMetaObject::invokeMethod(
        application,
        [self, round, outcome = std::move(outcome)] {
          if (self && self->readRound_ == round && self->inSession_) self->feedRead(outcome);
        },
        Qt::QueuedConnection);
  });
}

void SignedUpdater::feedRead(const std::variant<Vorell::SignedFeed::Release, Vorell::SignedFeed::Refusal>& read) {
  if (const auto* refused = std::get_if<Vorell::SignedFeed::Refusal>(&read)) {
    finish(*refused == Vorell::SignedFeed::Refusal::notSigned ? notSigned() : unreadableFeed());
    return;
  }
  const auto& release = std::get<Vorell::SignedFeed::Release>(read);
  // A feed older than one already verified is an old answer played back.
  const fs::path dateFile = feedDateFile(setup_.stateFolder);
  const std::optional<QDateTime> newest = storedMoment(dateFile);
  // Equal dates pass, so the same feed can be read day after day.
  if (newest && release.published < *newest) {
    finish(olderFeed());
    return;
  }
  // Kept before versions are compared, so a feed that offers nothing new still raises the bar for
  // later ones.
  if (!newest || release.published > *newest) keepMoment(dateFile, release.published);

  if (!Vorell::SignedFeed::isNewer(release.version, release.build, setup_.runningVersion, setup_.runningBuild)) {
    finish(upToDate(setup_.runningVersion));
    return;
  }
  // Must be built just as answer builds it for keepSkipped: version 2.1 with build 210 gives "2.1
  // 210". A later build of the same version is therefore offered again.
  const QString offered = release.version + u' ' + release.build;
  // A skipped version is not offered again by itself; a check the user starts shows it.
  if (kind_ != CheckKind::userInitiated && skippedVersion(setup_.stateFolder) == offered) {
    finish(upToDate(setup_.runningVersion));
    return;
  }
  // The build goes into found_.version and the readable version into displayVersion. A release
  // page that is not https gives way to the one from the setup.
  found_ = FoundUpdate{release.version, release.build, release.notes, !setup_.copy.ownPrefix,
                       release.releasePage.startsWith(u"https://") ? release.releasePage : setup_.releasePage};
  // Held in members because the user may answer long after the feed is gone.
  enclosure_ = release.enclosure;
  length_ = release.length;
  signature_ = release.edSignature;
  const auto delegate = delegate_.lock();
  if (!delegate) {
    finish(std::nullopt);
    return;
  }
  delegate->foundUpdate(found_);
  // answer ignores choices while this is false, so it is set before the window can call back.
  awaitingChoice_ = true;
  showFound();
}

void SignedUpdater::showFound() {
  QPointer<SignedUpdater> self(this);
  // Showing the offer again makes the earlier window's callback stale: an answer from round 1 is
  // ignored once round 2 is up.
  const int round = ++shownRound_;
  looking_ = false;
  driver_->showFound(found_, UpdateState{kind_ == CheckKind::userInitiated, 0}, [self, round](UpdateChoice choice) {
    // Only the answer to the window shown last counts.
    if (self && self->shownRound_ == round) self->answer(choice);
  });
}

void SignedUpdater::answer(UpdateChoice choice) {
  if (!inSession_ || !awaitingChoice_) return;
  // Cleared before anything else, so a second answer to the same offer does nothing.
  awaitingChoice_ = false;
  if (const auto delegate = delegate_.lock()) delegate->choiceMade(choice, found_);
  if (choice == UpdateChoice::skip) keepSkipped(setup_.stateFolder, found_.displayVersion + u' ' + found_.version);
  // For a copy outside the user's own prefix, choosing install only ends the session; nothing is
  // downloaded.
  if (choice == UpdateChoice::install && setup_.copy.ownPrefix) {
    install();
    return;
  }
  finish(std::nullopt);
}

void SignedUpdater::install() {
  const QUrl url(enclosure_);
  if (url.scheme() != u"https" || url.host().isEmpty()) {
    finish(insecureAddress(url));
    return;
  }
  const std::optional<fs::path> folder = UpdateInstaller::makeDownloadFolder(setup_.copy.prefix);
  if (!folder) {
    finish(
        installFailed(QStringLiteral("no download folder in ") + QString::fromStdString(setup_.copy.prefix.string())));
    return;
  }
  // Set before the staged file is created, so finish can remove the folder if that fails.
  downloadFolder_ = *folder;
  // Staged in the download's own fresh folder, so a failure leaves no part of it there.
  auto created = Vorell::StagedFile::create(downloadFolder_ / "release.tar.staged", *setup_.fileCalls);
  if (const int* error = std::get_if<int>(&created)) {
    finish(installFailed(QString::fromLocal8Bit(std::strerror(*error))));
    return;
  }
  download_.emplace(std::move(std::get<Vorell::StagedFile>(created)));
  received_ = 0;
  writeError_ = 0;
  if (const auto delegate = delegate_.lock()) delegate->downloadBegan(found_);
  driver_->showInstalling(found_);
  QNetworkReply* reply = fetch(url);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    // Once a stop reason is set, later pieces are ignored. A refused piece aborts the reply, and
    // downloadArrived then reads the reason.
    if (stopped_ == Stopped::no && !keep(reply->readAll())) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { downloadArrived(reply); });
}

void SignedUpdater::downloadArrived(QNetworkReply* reply) {
  reply->deleteLater();
  reply_ = nullptr;
  // Takes the bytes that came after the last readyRead; a piece refused here sets stopped_ just as
  // before.
  if (reply->error() == QNetworkReply::NoError && stopped_ == Stopped::no) keep(reply->readAll());
  // A full disk is the machine's fault, not the transfer's.
  if (stopped_ == Stopped::cannotWrite) {
    finish(installFailed(QString::fromLocal8Bit(std::strerror(writeError_))));
    return;
  }
  if (std::optional<UpdateError> fault = replyFault(reply)) {
    // The server did answer the feed, so failures of this transfer, a time-out or a 404 among
    // them, are told as an incomplete download.
    if (fault->code == UpdateError::unreachable) fault = downloadFailed(fault->description);
    finish(fault);
    return;
  }
  const fs::path archive = downloadFolder_ / "release.tar";
  int error = download_->write({});
  if (error == 0) {
    const Vorell::StagedFile::Placement placed = download_->moveTo(archive);
    // A move that succeeded but could not be flushed still counts as a failure.
    error = placed.moved() ? placed.flushError : placed.moveError;
  }
  if (error != 0) {
    finish(installFailed(QString::fromLocal8Bit(std::strerror(error))));
    return;
  }
  // Length and signature come from the verified feed, and the archive must match them before
  // anything is unpacked over the installation.
  if (const auto failed = UpdateInstaller::checkArchive(archive, length_, signature_, setup_.publicKey)) {
    finish(failed->kind == UpdateInstaller::Failure::Kind::cutShort
               ? downloadFailed(QString::fromStdString(failed->detail))
               : notSigned());
    return;
  }
  // From here on the installed files change. partlyReplaced has its own message because the
  // default one says Vorell is unchanged.
  if (const auto failed = UpdateInstaller::replaceFromArchive(archive, setup_.copy.prefix)) {
    const QString detail = QString::fromStdString(failed->detail);
    switch (failed->kind) {
      case UpdateInstaller::Failure::Kind::unsafe:
        finish(unsafeArchive(detail));
        break;
      case UpdateInstaller::Failure::Kind::partlyReplaced:
        finish(installLeftMixed(detail));
        break;
      default:
        finish(installFailed(detail));
        break;
    }
    return;
  }
  log(("update: installed " + found_.displayVersion + " (" + found_.version + ") into " +
       QString::fromStdString(setup_.copy.prefix.string()))
          .toStdString());
  // Ends the session and removes the download folder before the relaunch, which may lead to this
  // program quitting.
  finish(std::nullopt);
  if (setup_.relaunch) setup_.relaunch(setup_.copy.prefix / "bin" / "vorell");
}

bool SignedUpdater::keep(const QByteArray& chunk) {
  const auto size = static_cast<std::uint64_t>(chunk.size());
  // Never more than the feed promised.
  if (received_ + size > length_) {
    // The whole piece is refused, not trimmed. With 1000 bytes promised and 900 received, a piece
    // of 100 is kept and one of 150 stops the transfer.
    stopped_ = Stopped::tooLarge;
    return false;
  }
  if (const int error = download_->append({chunk.constData(), static_cast<std::size_t>(chunk.size())})) {
    stopped_ = Stopped::cannotWrite;
    writeError_ = error;
    return false;
  }
  // Counted only after the write succeeded, so received_ matches what was appended.
  received_ += size;
  return true;
}

void SignedUpdater::finish(const std::optional<UpdateError>& error) {
  reply_ = nullptr;
  // The staged file is let go before its folder is removed.
  download_.reset();
  // A failure takes away only what it downloaded.
  removeDownload(downloadFolder_);
  downloadFolder_.clear();
  // Cleared before the driver and delegate are called, so they find the session over and may start
  // another check.
  inSession_ = false;
  awaitingChoice_ = false;
  if (error && error->code != UpdateError::noUpdateFound && error->code != UpdateError::userCancelled) {
    logError(("update: " + error->description).toStdString());
  }
  const bool wasLooking = std::exchange(looking_, false);
  // A cancel needs no message, since the user asked for it.
  if (error && kind_ == CheckKind::userInitiated && error->code != UpdateError::userCancelled) {
    driver_->tellOutcome(error->shown, error->code != UpdateError::noUpdateFound);
  } else if (wasLooking) {
    // Reached when a session ends with its looking window still up and no outcome to tell, as when
    // the delegate has gone.
    driver_->dismissInstallation();
  }
  if (const auto delegate = delegate_.lock()) {
    if (error && error->code == UpdateError::noUpdateFound) delegate->nothingFound();
    delegate->cycleFinished(*this, kind_, error);
  }
}

}  // namespace VorellPlatform
