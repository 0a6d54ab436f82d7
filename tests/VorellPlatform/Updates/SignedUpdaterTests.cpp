/*
 * Runs SignedUpdater from end to end against a loopback HTTPS server, from fetching a signed feed
 * to replacing the files of an installed copy. A test builds an Item, renders it into the feed
 * template, signs it and serves it through UpdaterOnLoopback. The updater then reports to
 * FakeDriver and FakeDelegate, whose records the tests compare with the expected outcome.
 * Everything a test wants to vary must be set before make(), which hands the settings to the
 * updater. The install tests also compare snapshots of the installed copy, so that a refused or
 * failed update is seen to change nothing.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FailingSteps.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellPlatform/Updates/ReleaseArchive.h"
#include "tests/VorellPlatform/Updates/UpdateTestServer.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Updates/SignedFeed.h"
#include "VorellCore/Updates/TrialFeed.h"
#include "VorellPlatform/Updates/SignedUpdater.h"

#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

using namespace VorellPlatform;
using Vorell::TrialFeed::Item;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// The version element carries the build and shortVersionString the version people read. That is
// why the tests expect a found update with version 310 and displayVersion 2.1.
const QString feedTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Vorell</title>\n"
    "<item><title>Version {{VERSION}}</title><pubDate>{{DATE}}</pubDate><version>{{BUILD}}</version>"
    "<shortVersionString>{{VERSION}}</shortVersionString><minimumSystemVersion>{{MINIMUM_SYSTEM}}"
    "</minimumSystemVersion><description>{{NOTES}}</description>"
    "<enclosure url=\"{{ENCLOSURE}}\" length=\"{{LENGTH}}\" edSignature=\"{{SIGNATURE}}\"/></item>\n"
    "</channel></rss>\n");

// One byte repeated to the 32 bytes of a key, so each seed gives a different key that is the same
// on every run. Seed 7 is the key the updater is given, and seed 8 plays a signer it does not
// know.
QByteArray privateKey(char seed) {
  return QByteArray(32, seed);
}

// The key comes as Base64 text and is turned back into the bytes that the updater's setup takes.
QByteArray publicKey(const QByteArray& key) {
  return QByteArray::fromBase64(Vorell::TrialFeed::publicKeyText(key)->toLatin1());
}

// If signing yields something other than bytes, std::get throws and the test stops here instead of
// serving a wrong feed.
QByteArray signedBytes(const QByteArray& bytes, const QByteArray& key) {
  return std::get<QByteArray>(Vorell::TrialFeed::signedWithComment(bytes, key));
}

// The signature alone, as the feed's enclosure carries it.
QString signatureOf(const QByteArray& bytes, const QByteArray& key) {
  // Signing appends a comment to the bytes, so skipping bytes.size() leaves just that comment. The
  // label "edSignature: " is 13 characters long: in "edSignature: AbC=" and a line end, the value
  // starts at 13, the line end is at 17, and the 4 characters between are returned.
  const QByteArray comment = signedBytes(bytes, key).mid(bytes.size());
  const qsizetype start = comment.indexOf("edSignature: ") + 13;
  return QString::fromLatin1(comment.mid(start, comment.indexOf('\n', start) - start));
}

// A fixed time in UTC, so that the date the updater stores can be compared as text whatever the
// machine's time zone.
QDateTime published() {
  return QDateTime(QDate(2026, 11, 2), QTime(9, 30), QTimeZone::utc());
}

// Build 310 is above the running 300, which makes the item an update. The notes contain markup and
// an ampersand to show that they survive the way through XML unchanged. The feed tests dismiss the
// update, so the archive's address, length and signature matter only in the install tests, which
// set their own.
Item newerItem(const QString& enclosure = QStringLiteral("https://127.0.0.1/none.tar.gz")) {
  Item item;
  item.version = QStringLiteral("2.1");
  item.build = QStringLiteral("310");
  item.minimumSystemVersion = QStringLiteral("12");
  item.notes = QStringLiteral("<b>Faster</b> captures & fewer clicks");
  item.enclosure = enclosure;
  item.length = 64;
  item.edSignature = QString::fromLatin1(QByteArray(64, '\x01').toBase64());
  item.published = published();
  return item;
}

QByteArray feedOf(const Item& item) {
  return Vorell::TrialFeed::render(feedTemplate, item)->toUtf8();
}

// Records what the updater shows and answers for the user. The answer is given from inside
// showFound, before it returns. With no answer set the reply is never called, so a test that
// expects an update must set one before checking.
class FakeDriver : public UpdateUserDriver {
public:
  std::vector<FoundUpdate> found;
  std::vector<UpdateState> states;
  QStringList told;
  int installing = 0;
  int looking = 0;
  int dismissed = 0;
  // Keeps the stop function handed to showLooking, so that a test can call it as closing the
  // window would.
  std::function<void()> cancel;
  std::optional<UpdateChoice> answer;

  void showFound(const FoundUpdate& update, const UpdateState& state,
                 std::function<void(UpdateChoice)> reply) override {
    found.push_back(update);
    states.push_back(state);
    if (answer) reply(*answer);
  }
  void dismissInstallation() override { ++dismissed; }
  void tellOutcome(const QString& text, bool) override { told.push_back(text); }
  void showInstalling(const FoundUpdate&) override { ++installing; }
  void showLooking(std::function<void()> stop) override {
    ++looking;
    cancel = std::move(stop);
  }
};

// Lets every check go ahead and keeps one entry in cycles for each finished check, empty when it
// ended without an error. Waiting for that entry is how the tests know that a check is over.
class FakeDelegate : public UpdaterDelegate {
public:
  QString feed;
  std::vector<FoundUpdate> found;
  std::vector<std::optional<UpdateError>> cycles;

  std::optional<QString> feedURLString() override { return feed; }
  std::optional<UpdateError> mayCheck(Updater&, CheckKind) override { return std::nullopt; }
  void downloadBegan(const FoundUpdate&) override {}
  void foundUpdate(const FoundUpdate& update) override { found.push_back(update); }
  void nothingFound() override {}
  void cycleFinished(Updater&, CheckKind, const std::optional<UpdateError>& error) override { cycles.push_back(error); }
  void choiceMade(UpdateChoice, const FoundUpdate&) override {}
};

// An updater of version 2.0 (300) against a loopback HTTPS server with a test authority.
class UpdaterOnLoopback {
public:
  // The tests compare the told texts word for word in English, so the language is fixed before the
  // updater exists.
  Vorell::InterfaceLanguageOverride english{Vorell::InterfaceLanguage::english};
  // Members are initialised in the order they are declared, and both the server and the trusted
  // list read the authority, so it has to stand before them.
  VorellTest::TestAuthority authority = VorellTest::TestAuthority::make("Vorell Test Authority");
  VorellTest::UpdateTestServer server{authority};
  TemporaryFolder folder;
  QByteArray key = privateKey(7);
  std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
  std::shared_ptr<FakeDelegate> delegate = std::make_shared<FakeDelegate>();
  std::shared_ptr<SignedUpdater> updater;
  std::optional<fs::path> relaunched;
  QList<QSslCertificate> trusted{authority.authority};
  // The rows with a silent server shorten this, because checkAndWait gives up after the same 60
  // seconds.
  std::chrono::milliseconds transferTimeout{60'000};
  // Only a pointer is held, so calls put in its place must outlive the updater.
  const Vorell::TransactionCalls* fileCalls = &Vorell::TransactionCalls::system();
  // Accepts connections and never says a word, not even to set up the secure connection.
  QTcpServer silentListener;

  UpdaterOnLoopback() { delegate->feed = server.address(QStringLiteral("/feed.xml")); }

  // Copies the fixture's fields into the setup as they stand now; changing trusted,
  // transferTimeout or fileCalls afterwards does not reach this updater. The feed's address is
  // different: the delegate is asked for it and can be changed later.
  void make(const UpdateInstaller::InstalledCopy& copy = {}) {
    SignedUpdater::Setup setup;
    setup.publicKey = publicKey(key);
    setup.runningVersion = QStringLiteral("2.0");
    setup.runningBuild = QStringLiteral("300");
    setup.stateFolder = folder / "state";
    setup.copy = copy;
    setup.releasePage = QStringLiteral("https://vorell.app/");
    setup.extraAuthorities = trusted;
    // Only the path is noted, so no program is started and a test can see whether a relaunch was
    // asked for.
    setup.relaunch = [this](const fs::path& program) { relaunched = program; };
    setup.transferTimeout = transferTimeout;
    setup.fileCalls = fileCalls;
    updater = std::make_shared<SignedUpdater>(driver, delegate, std::move(setup));
    ASSERT_FALSE(updater->start().has_value());
    updater->setRequestHeaders({{QStringLiteral("Accept-Language"), QStringLiteral("en")}});
  }

  // Waits for any entry in cycles, not for a new one. Before a second check the list must be
  // cleared, or the wait ends at once on the old entry.
  void checkAndWait() {
    updater->checkForUpdates();
    ASSERT_TRUE(VorellTest::eventually([this] { return !delegate->cycles.empty(); }, 60000));
  }

  void serveFeed(const QByteArray& bytes) { server.serve("/feed.xml", {200, bytes, {}}); }
};

// One feed and its expected end. The arrange function runs before the updater is made, so it can
// change the feed's address, the trusted authorities, the timeout and the state folder as well as
// what is served.
struct FeedCase {
  const char* name;
  std::function<void(UpdaterOnLoopback&)> arrange;
  // 0: the update is found.
  long code;
  // The only text the user may be told when the code is not 0; a found update is shown without
  // one.
  QString told;
  friend void PrintTo(const FeedCase& row, std::ostream* out) { *out << row.name; }
};

// These texts are shared by several rows and compared exactly, so a change of wording in the
// program has to be made here too.
const QString notSignedText = QStringLiteral("The update was not signed with Vorell's key, so it was not used.");
const QString unreachableText =
    QStringLiteral("Vorell could not reach the update server. Check the connection and try again.");
const QString unreadableText = QStringLiteral("The update information could not be read, so it was not used.");
const QString insecureText =
    QStringLiteral("Vorell looks for updates only over a secure connection (HTTPS), and this address is not one.");

class SignedFeedCheckTest : public ::testing::TestWithParam<FeedCase> {};

// Runs one check for each row. With code 0 the update must be shown and no text told; otherwise
// the error code must match, nothing may be shown as found, and exactly the row's text must be
// told.
TEST_P(SignedFeedCheckTest, BelievesOnlyASignedNewerFeedOverHttps) {
  UpdaterOnLoopback loop;
  // Dismissing ends the check once the update has been shown, so nothing is downloaded.
  loop.driver->answer = UpdateChoice::dismiss;
  GetParam().arrange(loop);
  loop.make();

  loop.checkAndWait();

  ASSERT_EQ(loop.delegate->cycles.size(), 1u);
  const std::optional<UpdateError>& outcome = loop.delegate->cycles.front();
  if (GetParam().code == 0) {
    EXPECT_FALSE(outcome.has_value()) << outcome->description.toStdString();
    ASSERT_EQ(loop.driver->found.size(), 1u);
    EXPECT_EQ(loop.driver->found.front().displayVersion, QStringLiteral("2.1"));
    EXPECT_EQ(loop.driver->found.front().version, QStringLiteral("310"));
    // Notes arrive as the text they are; the window shows them as plain text.
    EXPECT_EQ(loop.driver->found.front().notes, QStringLiteral("<b>Faster</b> captures & fewer clicks"));
    EXPECT_TRUE(loop.driver->told.empty());
  } else {
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->code, GetParam().code) << outcome->description.toStdString();
    EXPECT_TRUE(loop.driver->found.empty());
    EXPECT_EQ(loop.driver->told, QStringList{GetParam().told});
  }
  // A check the user starts shows that it looks while it looks, once it goes out to the network.
  const bool wentOut = GetParam().code != UpdateError::insecureAddress || !loop.server.requests().empty();
  // Only an insecure address can be refused before the network is used. The plainHttp row reaches
  // no server and shows no looking, while redirectedToHttp first asks over HTTPS and so shows it
  // once. The other rows count as gone out even if the server saw no request, as with the
  // untrusted certificate.
  EXPECT_EQ(loop.driver->looking, wentOut ? 1 : 0);
  // A redirect makes two requests, and the language header must be on both. With no requests the
  // loop checks nothing.
  for (const auto& request : loop.server.requests()) {
    const auto language = request.headers.find("accept-language");
    ASSERT_NE(language, request.headers.end()) << request.path.toStdString();
    EXPECT_EQ(language->second, "en");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, SignedFeedCheckTest,
    ::testing::Values(
        FeedCase{"newer", [](auto& loop) { loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key)); }, 0, {}},
        FeedCase{"redirectedOverHttps",
                 [](auto& loop) {
                   loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key));
                   // The last field is the address the redirect points to.
                   loop.server.serve("/moved.xml", {301, {}, loop.server.address("/feed.xml").toLatin1()});
                   loop.delegate->feed = loop.server.address("/moved.xml");
                 },
                 0,
                 {}},
        FeedCase{"byteChanged",
                 [](auto& loop) {
                   QByteArray bytes = signedBytes(feedOf(newerItem()), loop.key);
                   // The new word is as long as the old one, so the length in the signature
                   // comment still fits and only the signature can show the change.
                   bytes.replace("Faster", "Fastes");
                   loop.serveFeed(bytes);
                 },
                 UpdateError::notSigned, notSignedText},
        FeedCase{"unsigned", [](auto& loop) { loop.serveFeed(feedOf(newerItem())); }, UpdateError::notSigned,
                 notSignedText},
        FeedCase{"wrongLength",
                 [](auto& loop) {
                   const QByteArray feed = feedOf(newerItem());
                   QByteArray bytes = signedBytes(feed, loop.key);
                   // The signature still belongs to these bytes; just the stated length is one too
                   // small. The enclosure writes its length as an attribute, without a colon, so
                   // the replacement touches only the signature comment.
                   bytes.replace("length: " + QByteArray::number(feed.size()),
                                 "length: " + QByteArray::number(feed.size() - 1));
                   loop.serveFeed(bytes);
                 },
                 UpdateError::notSigned, notSignedText},
        FeedCase{"anotherKey", [](auto& loop) { loop.serveFeed(signedBytes(feedOf(newerItem()), privateKey(8))); },
                 UpdateError::notSigned, notSignedText},
        FeedCase{"textAfterTheSignature",
                 [](auto& loop) { loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key) + "<!-- more -->\n"); },
                 UpdateError::notSigned, notSignedText},
        FeedCase{"olderBuild",
                 [](auto& loop) {
                   // The version equals the running 2.0, so the build decides: 299 is below 300
                   // and there is nothing to offer.
                   Item item = newerItem();
                   item.version = QStringLiteral("2.0");
                   item.build = QStringLiteral("299");
                   loop.serveFeed(signedBytes(feedOf(item), loop.key));
                 },
                 UpdateError::noUpdateFound, QStringLiteral("Vorell 2.0 is the newest version.")},
        FeedCase{
            "olderFeedDate",
            [](auto& loop) {
              // The updater has not been made yet, so the test creates the state folder itself.
              // The stored date is one second after the feed's, the smallest step its text can
              // hold, and the signature is good, so the date alone causes the refusal.
              fs::create_directories(loop.folder / "state");
              VorellTest::writeFile(SignedUpdater::feedDateFile(loop.folder / "state"),
                                    published().addSecs(1).toString(Qt::ISODate).toStdString());
              loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key));
            },
            UpdateError::olderFeed,
            QStringLiteral("This update information is older than what Vorell has already seen, so it was not used.")},
        FeedCase{"signedBrokenXml",
                 [](auto& loop) {
                   // The title is never closed, but the signature over these bytes is right. The
                   // feed therefore has to be refused by its reading and not by its signature.
                   loop.serveFeed(signedBytes("<rss><channel><item><title>2.1</item></channel>", loop.key));
                 },
                 UpdateError::unreadableFeed, unreadableText},
        FeedCase{"largerThanAFeed",
                 [](auto& loop) {
                   // The added spaces alone are as many as the limit, so together with the feed
                   // they exceed it. The whole is signed correctly, which leaves the size as the
                   // reason.
                   loop.serveFeed(
                       signedBytes(feedOf(newerItem()) + QByteArray(Vorell::SignedFeed::sizeLimit, ' '), loop.key));
                 },
                 UpdateError::unreadableFeed, unreadableText},
        // A server that takes the request and never answers is out of reach, not unreadable.
        FeedCase{"acceptsTheRequestAndStaysSilent",
                 [](auto& loop) {
                   loop.server.serve("/feed.xml", {200, {}, {}, true});
                   // Long enough for a loopback answer and far below the 60 seconds of
                   // checkAndWait, so the updater's own timeout ends the check.
                   loop.transferTimeout = std::chrono::milliseconds(800);
                 },
                 UpdateError::unreachable, unreachableText},
        FeedCase{"acceptsTheConnectionAndStaysSilent",
                 [](auto& loop) {
                   // Port 0 lets the system choose a free port, so the address can be built only
                   // after listening has begun.
                   ASSERT_TRUE(loop.silentListener.listen(QHostAddress::LocalHost, 0));
                   loop.delegate->feed =
                       QStringLiteral("https://127.0.0.1:%1/feed.xml").arg(loop.silentListener.serverPort());
                   loop.transferTimeout = std::chrono::milliseconds(800);
                 },
                 UpdateError::unreachable, unreachableText},
        FeedCase{"plainHttp",
                 [](auto& loop) {
                   loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key));
                   // The feed is good and signed; only the scheme of its address differs.
                   loop.delegate->feed.replace(QStringLiteral("https:"), QStringLiteral("http:"));
                 },
                 UpdateError::insecureAddress, insecureText},
        FeedCase{"redirectedToHttp",
                 [](auto& loop) {
                   loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key));
                   // The first address is secure and just the redirect leads to plain HTTP, so
                   // every step of the way has to be checked, not only the address the delegate
                   // gives.
                   QByteArray plain = loop.server.address("/feed.xml").toLatin1();
                   plain.replace("https:", "http:");
                   loop.server.serve("/moved.xml", {302, {}, plain});
                   loop.delegate->feed = loop.server.address("/moved.xml");
                 },
                 UpdateError::insecureAddress, insecureText},
        FeedCase{"untrustedCertificate",
                 [](auto& loop) {
                   loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key));
                   // The server keeps the certificate of the fixture's authority, while the
                   // updater is told to trust another one.
                   loop.trusted = {VorellTest::TestAuthority::make("Another Authority").authority};
                 },
                 UpdateError::untrustedServer,
                 QStringLiteral("The update server's certificate could not be trusted, so Vorell did not use it.")}),
    VorellTest::CaseName{});

TEST(SignedFeedLookingTest, ClosingTheLookingWindowStopsTheCheckWithoutAWord) {
  UpdaterOnLoopback loop;
  loop.server.serve("/feed.xml", {200, {}, {}, true});
  loop.make();
  // Started directly because checkAndWait would wait for an end that comes only after the
  // cancelling below.
  loop.updater->checkForUpdates();
  // Waiting for the request makes sure that the cancelling meets a transfer under way. One check
  // at a time is allowed, so canCheckForUpdates is false now and true again at the end.
  ASSERT_TRUE(VorellTest::eventually([&loop] { return loop.server.requestsFor("/feed.xml") == 1; }));
  ASSERT_TRUE(loop.driver->cancel);
  EXPECT_FALSE(loop.updater->canCheckForUpdates());

  loop.driver->cancel();

  ASSERT_TRUE(VorellTest::eventually([&loop] { return !loop.delegate->cycles.empty(); }));
  ASSERT_TRUE(loop.delegate->cycles.front().has_value());
  EXPECT_EQ(loop.delegate->cycles.front()->code, UpdateError::userCancelled);
  EXPECT_TRUE(loop.driver->told.empty());
  EXPECT_TRUE(loop.updater->canCheckForUpdates());
}

TEST(SignedFeedLookingTest, ABackgroundCheckShowsNothingWhileItLooks) {
  UpdaterOnLoopback loop;
  // Signed with another key, this feed fails with a text when the user starts the check. In the
  // background the same failure must stay silent.
  loop.serveFeed(signedBytes(feedOf(newerItem()), privateKey(8)));
  loop.make();
  loop.updater->checkForUpdatesInBackground();
  ASSERT_TRUE(VorellTest::eventually([&loop] { return !loop.delegate->cycles.empty(); }));
  EXPECT_EQ(loop.driver->looking, 0);
  EXPECT_TRUE(loop.driver->told.empty());
}

TEST(SignedFeedDateTest, KeepsTheNewestVerifiedFeedDateOnlyAfterTheSignatureHolds) {
  UpdaterOnLoopback loop;
  loop.driver->answer = UpdateChoice::dismiss;
  Item later = newerItem();
  later.published = published().addDays(30);
  // The feed signed with another key is dated 30 days later. Had its date been kept, the good feed
  // served next would be refused as older, so no date file may exist after the first check.
  loop.serveFeed(signedBytes(feedOf(later), privateKey(8)));
  loop.make();
  loop.checkAndWait();
  EXPECT_FALSE(fs::exists(SignedUpdater::feedDateFile(loop.folder / "state")));

  loop.serveFeed(signedBytes(feedOf(newerItem()), loop.key));
  // Without clearing, checkAndWait would return at once and the test would look at the first
  // check's error.
  loop.delegate->cycles.clear();
  loop.checkAndWait();

  EXPECT_FALSE(loop.delegate->cycles.front().has_value());
  EXPECT_EQ(VorellTest::readFile(SignedUpdater::feedDateFile(loop.folder / "state")),
            published().toUTC().toString(Qt::ISODate).toStdString() + "\n");
}

// --- Installing ------------------------------------------------------------------------------

using Entry = VorellTest::ReleaseEntry;

QByteArray archiveOf(const std::vector<Entry>& entries) {
  return VorellTest::releaseArchive(entries);
}

// Modes are part of the snapshot, so a changed permission counts as a difference just like changed
// contents.
std::map<std::string, std::string> snapshot(const fs::path& top) {
  return VorellTest::folderSnapshot(top);
}

// Paths relative to the prefix. The old copy and the good release carry the same list, and the
// release's licence files are installed although the list does not name them.
const std::string listOfFiles = "bin/vorell\nshare/vorell/installed-files\n";

// A row needs to give only what differs from a plain good install, because the later members have
// defaults.
struct InstallCase {
  const char* name;
  std::vector<Entry> entries;
  // How the served archive and the feed's signature differ from the archive made.
  std::function<QByteArray(const QByteArray&)> served = [](const QByteArray& bytes) { return bytes; };
  // The signature is then made over the archive with one more byte: well formed and from the right
  // key, but for other bytes.
  bool signsOtherBytes = false;
  bool readOnlyPrefix = false;
  // Code 0 means the check ends without an error. That holds for a prefix that cannot be written
  // too, where the update is only told about.
  long code = 0;
  friend void PrintTo(const InstallCase& row, std::ostream* out) { *out << row.name; }
};

class SignedInstallTest : public ::testing::TestWithParam<InstallCase> {};

TEST_P(SignedInstallTest, ReplacesTheFilesOfAPrefixOfTheUsersOwnOnlyFromAWholeSafeSignedArchive) {
  const InstallCase& row = GetParam();
  UpdaterOnLoopback loop;
  // The prefix stands in a folder of its own, so that a name climbing out of it lands in view.
  const fs::path copy = loop.folder / "copy";
  const fs::path prefix = copy / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/vorell");
  VorellTest::writeFile(prefix / "bin/vorell", "old program\n");
  fs::permissions(prefix / "bin/vorell", fs::perms(0755));
  VorellTest::writeFile(prefix / "share/vorell/installed-files", listOfFiles);
  if (row.readOnlyPrefix) {
    for (const fs::path& folder : {prefix / "bin", prefix / "share/vorell", prefix / "share", prefix}) {
      fs::permissions(folder, fs::perms(0555));
    }
  }
  // Taken after the folders were made read-only, so the later comparison covers those modes as
  // well.
  const auto before = snapshot(copy);

  const QByteArray archive = archiveOf(row.entries);
  const QByteArray served = row.served(archive);
  loop.server.serve("/release.tar.gz", {200, served, {}});
  Item item = newerItem(loop.server.address("/release.tar.gz"));
  // The length is that of the whole archive even when only half is served. The cutShort row
  // therefore ends as a failed download and not as a bad signature.
  item.length = static_cast<std::uint64_t>(archive.size());
  item.edSignature = signatureOf(row.signsOtherBytes ? archive + "x" : archive, loop.key);
  loop.serveFeed(signedBytes(feedOf(item), loop.key));
  loop.driver->answer = UpdateChoice::install;
  loop.make(UpdateInstaller::copyOf(prefix / "bin/vorell"));

  loop.checkAndWait();

  ASSERT_EQ(loop.driver->found.size(), 1u);
  EXPECT_EQ(loop.driver->found.front().tellOnly, row.readOnlyPrefix);
  const std::optional<UpdateError>& outcome = loop.delegate->cycles.front();
  if (row.code == 0) {
    ASSERT_FALSE(outcome.has_value()) << outcome->description.toStdString();
  } else {
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->code, row.code) << outcome->description.toStdString();
    EXPECT_EQ(loop.driver->told.size(), 1u);
  }
  // The driver answers install here too, yet the archive must not even be requested for a copy
  // that cannot be replaced.
  if (row.readOnlyPrefix) {
    EXPECT_EQ(loop.server.requestsFor("/release.tar.gz"), 0);
    EXPECT_EQ(loop.driver->installing, 0);
  }
  if (row.code != 0 || row.readOnlyPrefix) {
    // The comparison covers the folder around the prefix: an entry "../x" unpacked in the prefix
    // would appear there as a new name.
    EXPECT_EQ(snapshot(copy), before);
    EXPECT_FALSE(loop.relaunched.has_value());
  } else {
    EXPECT_EQ(VorellTest::readFile(prefix / "bin/vorell"), "new program\n");
    EXPECT_EQ(VorellTest::readFile(prefix / "share/vorell/licenses/notice.txt"), "notice\n");
    EXPECT_EQ(fs::read_symlink(prefix / "share/vorell/licenses/current"), "notice.txt");
    EXPECT_EQ(fs::status(prefix / "bin/vorell").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(loop.relaunched, prefix / "bin/vorell");
    // Nothing of the download or the staging is left behind.
    for (const auto& [name, description] : snapshot(prefix))
      EXPECT_EQ(name.find(".vorell-"), std::string::npos) << name;
  }
  // Entries cannot be removed from a folder without write permission, so it is given back before
  // the temporary folder is cleaned up.
  if (row.readOnlyPrefix) {
    for (const fs::path& folder : {prefix, prefix / "share", prefix / "share/vorell", prefix / "bin"}) {
      fs::permissions(folder, fs::perms(0755));
    }
  }
}

// As "tar -C prefix ." writes it: the top folder first, every name under "./".
const std::vector<Entry> goodRelease{{"./", {}, {}},
                                     {"./bin/", {}, {}},
                                     {"./bin/vorell", "new program\n", {}},
                                     {"./share/vorell/installed-files", listOfFiles, {}},
                                     {"./share/vorell/licenses/notice.txt", "notice\n", {}},
                                     {"./share/vorell/licenses/current", {}, "notice.txt"}};

// In the three rows with unwanted names the signature is correct, so the names alone must cause
// the refusal. One such entry refuses the whole archive, even after a good bin/vorell. The link in
// bin shows the counting: from bin, the first ".." reaches the prefix and the second leaves it.
INSTANTIATE_TEST_SUITE_P(
    Archives, SignedInstallTest,
    ::testing::Values(
        InstallCase{"good", goodRelease},
        InstallCase{"cutShort", goodRelease, [](const QByteArray& bytes) { return bytes.left(bytes.size() / 2); },
                    false, false, UpdateError::downloadFailed},
        InstallCase{"badlySigned", goodRelease, [](const QByteArray& bytes) { return bytes; }, true, false,
                    UpdateError::notSigned},
        InstallCase{"climbsOut",
                    {{"bin/vorell", "new program\n", {}}, {"../x", "outside\n", {}}},
                    [](const QByteArray& bytes) { return bytes; },
                    false,
                    false,
                    UpdateError::unsafeArchive},
        InstallCase{"linkLeaves",
                    {{"bin/vorell", "new program\n", {}}, {"bin/tool", {}, "../../outside"}},
                    [](const QByteArray& bytes) { return bytes; },
                    false,
                    false,
                    UpdateError::unsafeArchive},
        InstallCase{"absoluteName",
                    {{"/tmp/vorell-update-test", "outside\n", {}}},
                    [](const QByteArray& bytes) { return bytes; },
                    false,
                    false,
                    UpdateError::unsafeArchive},
        InstallCase{"readOnlyPrefix", goodRelease, [](const QByteArray& bytes) { return bytes; }, false, true, 0}),
    VorellTest::CaseName{});

class SignedDownloadStep : public ::testing::TestWithParam<VorellTest::FailingStep> {};

// Whatever step of writing the download fails, the user is told the update could not be
// installed, with the system's reason in the log, and neither the download nor any part of it
// stays beside the installed copy.
TEST_P(SignedDownloadStep, AFailedWriteOfTheDownloadLeavesTheCopyAsItWas) {
  const VorellTest::FailingStep& step = GetParam();
  // Declared before the fixture and so destroyed after it, because the updater holds a pointer to
  // these calls.
  const VorellTest::FailingCalls calls(step.step, step.error);
  UpdaterOnLoopback loop;
  loop.fileCalls = &calls;
  const fs::path copy = loop.folder / "copy";
  const fs::path prefix = copy / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/vorell");
  VorellTest::writeFile(prefix / "bin/vorell", "old program\n");
  VorellTest::writeFile(prefix / "share/vorell/installed-files", listOfFiles);
  const auto before = snapshot(copy);
  // Bytes that do not compress, so that the download arrives in many pieces.
  std::string noise(1 << 18, '\0');
  // The fixed seed gives the same bytes on every run. Their 256 KiB must fit, with the other
  // entries, into the 1 MiB buffer that releaseArchive writes to.
  std::mt19937 random(11);
  for (char& byte : noise) byte = static_cast<char>(random());
  std::vector<Entry> entries = goodRelease;
  entries.push_back({"./share/vorell/noise.bin", noise, {}});
  // Built once, because the served bytes, the length and the signature must all belong to the same
  // archive.
  const QByteArray archive = archiveOf(entries);
  loop.server.serve("/release.tar.gz", {200, archive, {}});
  Item item = newerItem(loop.server.address("/release.tar.gz"));
  item.length = static_cast<std::uint64_t>(archive.size());
  item.edSignature = signatureOf(archive, loop.key);
  loop.serveFeed(signedBytes(feedOf(item), loop.key));
  loop.driver->answer = UpdateChoice::install;
  loop.make(UpdateInstaller::copyOf(prefix / "bin/vorell"));

  loop.checkAndWait();

  const std::optional<UpdateError>& outcome = loop.delegate->cycles.front();
  // A row marked done expects the install to succeed. It shows that the replaced file calls do not
  // disturb a normal download and that the large file arrives whole.
  if (step.done) {
    ASSERT_FALSE(outcome.has_value()) << outcome->description.toStdString();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(VorellTest::readFile(prefix / "share/vorell/noise.bin") == noise);
    for (const auto& [name, description] : snapshot(copy)) EXPECT_EQ(name.find(".vorell-"), std::string::npos) << name;
    return;
  }
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->code, UpdateError::installFailed);
  // The system's reason belongs in the error's description, while the text told to the user stays
  // general.
  EXPECT_NE(outcome->description.indexOf(QString::fromLocal8Bit(std::strerror(step.error))), -1)
      << outcome->description.toStdString();
  ASSERT_EQ(loop.driver->told.size(), 1u);
  EXPECT_EQ(loop.driver->told.front(), QStringLiteral("The update could not be installed. Vorell is unchanged."));
  EXPECT_EQ(snapshot(copy), before);
  EXPECT_FALSE(loop.relaunched.has_value());
}

INSTANTIATE_TEST_SUITE_P(Steps, SignedDownloadStep, ::testing::ValuesIn(VorellTest::everyFailingStep()),
                         VorellTest::CaseName{});

}  // namespace
