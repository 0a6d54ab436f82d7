#pragma once

#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Updates/SignedFeed.h"
#include "VorellPlatform/Updates/UpdateInstaller.h"
#include "VorellPlatform/Updates/Updater.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace VorellPlatform {

// Our own updater: fetches the feed over HTTPS only, believes it only when its trailing signature
// comment is by the build's key, and replaces a copy installed in a prefix of the user's own.
class SignedUpdater : public QObject, public Updater {
  Q_OBJECT

public:
  struct Setup {
    // The raw 32-byte Ed25519 key of the build.
    QByteArray publicKey;
    QString runningVersion;
    QString runningBuild;
    // Where the newest verified feed date is kept.
    std::filesystem::path stateFolder;
    UpdateInstaller::InstalledCopy copy;
    QString releasePage;
    // Trusted beside the system's authorities; tests hand in their own.
    QList<QSslCertificate> extraAuthorities;
    // Starts the installed program anew once this copy has quit.
    std::function<void(const std::filesystem::path& program)> relaunch;
    // A transfer that makes no progress this long is given up as unreachable.
    std::chrono::milliseconds transferTimeout{60'000};
    // The file calls that write the download; tests fail them one by one.
    const Vorell::TransactionCalls* fileCalls = &Vorell::TransactionCalls::system();
  };

  static constexpr int backgroundPeriodSeconds = 24 * 60 * 60;
  static constexpr int firstLookDelaySeconds = 5 * 60;

  SignedUpdater(std::shared_ptr<UpdateUserDriver> driver, std::weak_ptr<UpdaterDelegate> delegate, Setup setup);
  ~SignedUpdater() override;

  void setRequestHeaders(const std::map<QString, QString>& headers) override;
  std::optional<UpdateError> start() override;
  void checkForUpdates() override;
  void checkForUpdatesInBackground() override;
  bool automaticallyChecksForUpdates() const override { return automatic_; }
  void setAutomaticallyChecksForUpdates(bool on) override;
  bool sessionInProgress() const override { return inSession_; }
  bool canCheckForUpdates() const override { return started_ && (!inSession_ || awaitingChoice_); }

  // The file that keeps the newest verified feed date.
  static std::filesystem::path feedDateFile(const std::filesystem::path& stateFolder);

private:
  void check(CheckKind kind);
  QNetworkReply* fetch(const QUrl& address);
  void feedArrived(QNetworkReply* reply);
  void feedRead(const std::variant<Vorell::SignedFeed::Release, Vorell::SignedFeed::Refusal>& read);
  void cancelLooking();
  void answer(UpdateChoice choice);
  void showFound();
  void install();
  void downloadArrived(QNetworkReply* reply);
  // Writes a piece of the download: false when it was too large or could not be written.
  bool keep(const QByteArray& chunk);
  void finish(const std::optional<UpdateError>& error);
  std::optional<UpdateError> replyFault(QNetworkReply* reply);
  void armBackgroundCheck();

  std::shared_ptr<UpdateUserDriver> driver_;
  std::weak_ptr<UpdaterDelegate> delegate_;
  Setup setup_;
  std::map<QString, QString> headers_;
  QNetworkAccessManager* network_ = nullptr;
  QTimer background_;
  bool started_ = false;
  bool automatic_ = true;
  bool inSession_ = false;
  // A found update waits for the user's answer; a check the user starts shows it again.
  bool awaitingChoice_ = false;
  int shownRound_ = 0;
  CheckKind kind_ = CheckKind::userInitiated;
  FoundUpdate found_;
  QString enclosure_;
  std::uint64_t length_ = 0;
  QByteArray signature_;
  QPointer<QNetworkReply> reply_;
  // Why this updater stopped the transfer itself; any other cancel is the transfer's time-out.
  enum class Stopped { no, tooLarge, cannotWrite, insecureRedirect, byUser };
  Stopped stopped_ = Stopped::no;
  // A window of looking stands until the check shows something else.
  bool looking_ = false;
  // Tells a feed read on another thread from the one the session waits for.
  int readRound_ = 0;
  std::filesystem::path downloadFolder_;
  std::optional<Vorell::StagedFile> download_;
  std::uint64_t received_ = 0;
  // The errno of the write that stopped the download.
  int writeError_ = 0;
};

}  // namespace VorellPlatform
