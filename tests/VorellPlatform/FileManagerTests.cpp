/*
 * Checks how FileManager turns paths into file URIs and how it shows files or folders, first
 * through a D-Bus call and, when that brings nothing, by opening a folder through
 * QDesktopServices. The fixture points FileManager at a bus name of its own and catches file URLs
 * in a handler, both process-wide settings that TearDown puts back. A fake service records the
 * calls and can refuse them. Outcomes arrive by callback, so a test starts a request and then runs
 * the event loop until its outcome variable is filled.
 */
#include "VorellPlatform/Desktop/FileManager.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UrlOpenings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

using namespace VorellPlatform;

namespace {

struct UriCase {
  const char* name;
  const char* path;
  // Empty when fileUri must give no URI, as for a relative or an empty path.
  std::optional<const char*> uri;
};

class FileUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, EncodesTheWholePath) {
  const UriCase& row = GetParam();

  auto uri = FileManager::fileUri(std::filesystem::path(row.path));

  if (row.uri) {
    ASSERT_TRUE(uri.has_value());
    EXPECT_EQ(uri->toStdString(), *row.uri);
  } else {
    // The message may dereference uri because gtest evaluates it only when the check fails, which
    // is just when uri holds a value.
    EXPECT_FALSE(uri.has_value()) << uri->toStdString();
  }
}

// A bare # would start a fragment and a bare % an escape, so "a#1%.png" must become
// "a%231%25.png". Other characters go by their UTF-8 bytes: ö is C3 B6, hence %C3%B6.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileUriTest,
    ::testing::Values(UriCase{"plain", "/home/ann/Pictures/Vorell/a.png", "file:///home/ann/Pictures/Vorell/a.png"},
                      UriCase{"spaces", "/tmp/my captures/2026-12-16 03.41.20.png",
                              "file:///tmp/my%20captures/2026-12-16%2003.41.20.png"},
                      UriCase{"nonAscii", "/tmp/Bilder/Größe.png", "file:///tmp/Bilder/Gr%C3%B6%C3%9Fe.png"},
                      UriCase{"hashAndPercent", "/tmp/a#1%.png", "file:///tmp/a%231%25.png"},
                      UriCase{"dotDot", "/tmp/x/../y.png", "file:///tmp/y.png"},
                      UriCase{"relative", "Pictures/a.png", std::nullopt}, UriCase{"empty", "", std::nullopt}),
    VorellTest::CaseName{});

// A file manager of the test's own on its own connection, so the calls really cross the bus.
class FakeFileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
  struct Call {
    QString method;
    QStringList uris;
    QString startupId;
  };

  // A refused call is still recorded, so a test can tell a refusal from a call that never came.
  bool refuses = false;
  std::vector<Call> calls;

public slots:
  // QtDBus exports the slots under their C++ names and derives the signature from the parameter
  // types, a string array and a string here. Renaming a slot or changing a type would make the
  // caller's request miss it.
  void ShowItems(const QStringList& uris, const QString& startupId) { answer("ShowItems", uris, startupId); }
  void ShowFolders(const QStringList& uris, const QString& startupId) { answer("ShowFolders", uris, startupId); }

private:
  void answer(const char* method, const QStringList& uris, const QString& startupId) {
    calls.push_back({QString::fromLatin1(method), uris, startupId});
    // This works only while a D-Bus call is being handled. It also suppresses the automatic reply,
    // so the caller gets the error alone; without it, returning from the void slot sends an empty
    // success reply.
    if (refuses) sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
  }
};

// With nobody, the bus name is never registered, so the call fails for want of an owner.
enum class Service { answers, refuses, nobody };

struct ShowCase {
  const char* name;
  bool folders;
  Service service;
  FileManager::Outcome outcome;
};

class FileManagerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip here stops the test body, but TearDown still runs and has to cope with an empty
    // connection.
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";
    // In process 4321 the first test's name ends in p4321n1. The letter p matters: an element of a
    // bus name may not begin with a digit.
    static int made = 0;
    // A name of this test alone: other test programs share the session bus.
    busName = QStringLiteral("org.vorell.Test.FileManager.p%1n%2").arg(QCoreApplication::applicationPid()).arg(++made);
    FileManager::setServiceName(busName);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");
  }

  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    FileManager::setServiceName(QStringLiteral("org.freedesktop.FileManager1"));
    if (connection) {
      // disconnectFromBus drops Qt's entry for the name, but the connection closes only when the
      // last QDBusConnection object for it goes, here the member destroyed with the fixture.
      connection->unregisterService(busName);
      QDBusConnection::disconnectFromBus(connection->name());
    }
  }

  // The object is registered before the name, so whoever finds the name on the bus also finds the
  // object behind it.
  void startService(bool refuses) {
    fake.refuses = refuses;
    connection.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName));
    ASSERT_TRUE(connection->isConnected());
    ASSERT_TRUE(connection->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection->registerService(busName));
  }

  // Takes the outcome by reference because the callback fills the caller's variable while events
  // are processed here. The fake lives in the same thread, so this loop also runs its slots; a
  // plain blocking wait would leave the call unanswered. After 15 seconds it returns an empty
  // optional, and the caller's comparison fails instead of hanging.
  static std::optional<FileManager::Outcome> waitFor(const std::optional<FileManager::Outcome>& outcome) {
    QElapsedTimer clock;
    clock.start();
    while (!outcome && clock.elapsed() < 15'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(1);
    }
    return outcome;
  }

  QString busName;
  FakeFileManager fake;
  VorellTest::UrlOpenings handler;
  // Declared after fake, so it is destroyed first and the exported object outlives it. Stays empty
  // in tests that start no service.
  std::optional<QDBusConnection> connection;
};

class FileManagerShowTest : public FileManagerFixture, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(FileManagerShowTest, AsksTheFileManagerElseOpensTheFolder) {
  const ShowCase& row = GetParam();
  VorellTest::TemporaryFolder temporary;
  // The space in both names makes the URI that crosses the bus need encoding.
  const std::filesystem::path folder = temporary.path() / "my captures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "2026-12-16 03.41.20.png";
  std::ofstream(file) << "png";
  if (row.service != Service::nobody) startService(row.service == Service::refuses);
  const auto asked = row.folders ? folder : file;
  const auto expectedUri = *FileManager::fileUri(asked);
  // The callback writes here through a reference, so this must live until the wait is over.
  std::optional<FileManager::Outcome> outcome;

  auto done = [&outcome](FileManager::Outcome result) { outcome = result; };
  if (row.folders) {
    FileManager::showFolders({asked}, done);
  } else {
    FileManager::showItems({asked}, done);
  }

  ASSERT_EQ(waitFor(outcome), row.outcome);
  if (row.service == Service::nobody) {
    EXPECT_TRUE(fake.calls.empty());
  } else {
    // Exactly one call, also after a refusal: the request is not repeated before the folder opens.
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].method, row.folders ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"));
    EXPECT_EQ(fake.calls[0].uris, QStringList{expectedUri});
    EXPECT_EQ(fake.calls[0].startupId, QString());
  }
  if (row.outcome == FileManager::Outcome::defaultHandler) {
    // Without a file manager the folder opens: the file's own folder when a file was asked.
    ASSERT_EQ(handler.opened.size(), 1u);
    EXPECT_EQ(handler.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  } else {
    EXPECT_TRUE(handler.opened.empty());
  }
}

// Refusal and absence must end alike, in the default handler; only a successful reply counts as
// fileManager.
INSTANTIATE_TEST_SUITE_P(
    Services, FileManagerShowTest,
    ::testing::Values(ShowCase{"itemsShown", false, Service::answers, FileManager::Outcome::fileManager},
                      ShowCase{"foldersShown", true, Service::answers, FileManager::Outcome::fileManager},
                      ShowCase{"itemsRefused", false, Service::refuses, FileManager::Outcome::defaultHandler},
                      ShowCase{"foldersRefused", true, Service::refuses, FileManager::Outcome::defaultHandler},
                      ShowCase{"itemsNobody", false, Service::nobody, FileManager::Outcome::defaultHandler},
                      ShowCase{"foldersNobody", true, Service::nobody, FileManager::Outcome::defaultHandler}),
    VorellTest::CaseName{});

// The folder "gone" is never created, so unlike the itemsNobody case there is no parent folder
// left to open.
TEST_F(FileManagerFixture, WithNeitherAFileManagerNorAFolderNothingIsShown) {
  VorellTest::TemporaryFolder temporary;
  const std::filesystem::path missing = temporary.path() / "gone" / "a.png";
  std::optional<FileManager::Outcome> outcome;

  FileManager::showItems({missing}, [&outcome](FileManager::Outcome result) { outcome = result; });

  EXPECT_EQ(waitFor(outcome), FileManager::Outcome::nothing);
  EXPECT_TRUE(handler.opened.empty());
}

TEST_F(FileManagerFixture, TheDefaultHandlerGetsOnlyExistingFoldersByTheirWholePath) {
  VorellTest::TemporaryFolder temporary;
  std::ofstream(temporary.path() / "file.png") << "png";

  EXPECT_FALSE(FileManager::openWithDefaultHandler("relative/folder"));
  EXPECT_FALSE(FileManager::openWithDefaultHandler(temporary.path() / "file.png"));
  EXPECT_FALSE(FileManager::openWithDefaultHandler(temporary.path() / "missing"));
  // "sub" does not exist, so the path must be normalised before its existence is checked; the file
  // system itself could not resolve "sub/..".
  EXPECT_TRUE(FileManager::openWithDefaultHandler(temporary.path() / "." / "sub" / ".."));

  ASSERT_EQ(handler.opened.size(), 1u);
  EXPECT_EQ(handler.opened[0].toLocalFile().toStdString(), temporary.path().string());
}

}  // namespace

#include "FileManagerTests.moc"
