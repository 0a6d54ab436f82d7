/*
 * Drives the library window's controller through folder listings, filters, counts, closing,
 * rebuilding, window frames and clicks. Library joins a temporary settings folder, a store and a
 * controller, and wraps the lister given by each test so that listings are counted. Listings run
 * away from the test's thread, so tests that check captures start one with reload or show and then
 * wait with eventually. ListerGate holds chosen work back, which lets a test decide the order in
 * which answers arrive.
 */
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellApp/Library/LibraryWindowController.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStringList>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace Vorell;

namespace {

using Listed = CaptureStore::Result<std::vector<CaptureItem>>;

CaptureItem item(const std::string& name, CaptureItem::Kind kind = CaptureItem::Kind::image) {
  return CaptureItem{std::filesystem::path("/captures") / name, std::chrono::system_clock::now(), kind};
}

// Listings of the folders it holds wait until those are let go; every other folder lists at once.
class ListerGate {
public:
  // Call this before the work that should wait is started; work that has already passed wait() is
  // not called back.
  void hold(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    held_.insert(folder);
  }
  void letGo(const std::filesystem::path& folder) {
    {
      // The inner block releases the mutex before the waiters are woken, so they do not wake up
      // just to block on it.
      std::lock_guard lock(mutex_);
      held_.erase(folder);
    }
    changed_.notify_all();
  }
  void wait(const std::filesystem::path& folder) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping and after each wake, so a folder that is not held
    // passes at once and a spurious wake does no harm.
    changed_.wait(lock, [&] { return !held_.count(folder); });
  }
  ~ListerGate() {
    std::lock_guard lock(mutex_);
    held_.clear();
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // These paths serve as plain keys. Some tests use "/first" or "/render", which name a piece of
  // work and not a folder that is read.
  std::set<std::filesystem::path> held_;
};

struct Library {
  VorellTest::TemporaryFolder settingsFolder;
  Defaults defaults{settingsFolder.path(), "app.vorell.Vorell"};
  CaptureStore store{"/captures"};
  std::atomic<int> listings{0};
  // Declared last and so destroyed first: the controller's lister uses the counter above through
  // this object, and the controller follows changes made to the store.
  std::unique_ptr<LibraryWindowController> controller;

  explicit Library(std::function<Listed(const std::filesystem::path&)> lister) {
    controller = std::make_unique<LibraryWindowController>(
        store, defaults, [this, lister = std::move(lister)](const std::filesystem::path& folder) {
          ++listings;
          return lister(folder);
        });
  }
  // This is also true before any listing has begun, so it says something only after reload or show
  // has been called.
  bool settled() const { return controller->listingsInFlight() == 0; }
  QString countShown() const { return controller->count()->text(); }
};

// Two pictures and one video, so the three filters show 3, 2 and 1 captures and cannot be mistaken
// for one another.
std::vector<CaptureItem> fixtureItems() {
  return {item("one.png"), item("film.mp4", CaptureItem::Kind::video), item("two.png")};
}

TEST(LibraryListing, ASlowListingOfTheEarlierFolderNeverReplacesTheNewOne) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  ListerGate gate;
  const std::vector<CaptureItem> oldItems{item("old.png")};
  const std::vector<CaptureItem> newItems{item("new.png"), item("newer.png")};
  Library library([&](const std::filesystem::path& folder) -> Listed {
    // The wait happens on the listing's thread. The held "/old" stays in flight while "/new"
    // passes straight through.
    gate.wait(folder);
    return folder == "/old" ? oldItems : newItems;
  });
  gate.hold("/old");
  library.store.folder = "/old";
  library.controller->reload();
  library.store.folder = "/new";
  library.controller->reload();
  // The new folder's captures must appear while the old listing is still waiting, so one slow
  // folder does not hold up the next.
  ASSERT_TRUE(VorellTest::eventually([&] { return library.controller->all() == newItems; }));

  gate.letGo("/old");

  // Settled means the late answer for "/old" has come in as well, so the checks below see whether
  // it was dropped.
  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled(); }));
  EXPECT_EQ(library.controller->all(), newItems);
  EXPECT_EQ(library.countShown(), QStringLiteral("2 items"));
}

TEST(LibraryListing, OfTwoListingsOfOneFolderTheLaterWins) {
  ListerGate gate;
  std::atomic<int> calls{0};
  const std::vector<CaptureItem> before{item("a.png")};
  const std::vector<CaptureItem> after{item("b.png"), item("a.png")};
  Library library([&](const std::filesystem::path&) -> Listed {
    // The first listing reads the folder as it was and answers last.
    if (++calls == 1) {
      gate.wait("/first");
      return before;
    }
    return after;
  });
  gate.hold("/first");
  library.controller->reload();
  // Without this wait the second reload could reach the lister first and become the held call,
  // which would turn the test round.
  ASSERT_TRUE(VorellTest::eventually([&] { return calls == 1; }));
  library.controller->reload();
  ASSERT_TRUE(VorellTest::eventually([&] { return library.controller->all() == after; }));

  gate.letGo("/first");

  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled(); }));
  EXPECT_EQ(library.controller->all(), after);
}

TEST(LibraryListing, AFailedListingShowsAnEmptyGridAndNoCaptures) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  std::atomic<bool> fails{false};
  Library library([&](const std::filesystem::path&) -> Listed {
    // Switched on after a good listing, so there are three captures on screen that the failure has
    // to clear away.
    if (fails) return CaptureStore::Failure::posix(EACCES);
    return fixtureItems();
  });
  library.controller->show();
  ASSERT_TRUE(
      VorellTest::eventually([&] { return library.settled() && library.controller->grid().items().size() == 3; }));

  fails = true;
  library.controller->reload();

  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled(); }));
  EXPECT_TRUE(library.controller->grid().items().empty());
  EXPECT_TRUE(library.controller->all().empty());
  EXPECT_EQ(library.countShown(), QStringLiteral("0 items"));
  library.controller->window()->close();
}

struct CountCase {
  const char* name;
  InterfaceLanguage language;
  std::size_t captures;
  // UTF-16 text, so that the Chinese words reach QString unchanged.
  const char16_t* shown;
};

class LibraryCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(LibraryCount, NamesTheNumberShownInTheInterfaceLanguage) {
  const CountCase& row = GetParam();
  InterfaceLanguageOverride language{row.language};
  std::vector<CaptureItem> items;
  for (std::size_t index = 0; index < row.captures; ++index) items.push_back(item(std::to_string(index) + ".png"));
  Library library([&](const std::filesystem::path&) -> Listed { return items; });

  library.controller->reload();

  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled(); }));
  EXPECT_EQ(library.countShown(), QString::fromUtf16(row.shown));
}

// The number is put before a fixed word, so one capture also reads "1 items" in English.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryCount,
                         ::testing::Values(CountCase{"EnglishNone", InterfaceLanguage::english, 0, u"0 items"},
                                           CountCase{"EnglishOne", InterfaceLanguage::english, 1, u"1 items"},
                                           CountCase{"ChineseNone", InterfaceLanguage::traditionalChinese, 0, u"0 筆"},
                                           CountCase{"ChineseOne", InterfaceLanguage::traditionalChinese, 1, u"1 筆"}),
                         VorellTest::CaseName{});

TEST(LibraryFilters, VideosShowOnlyVideosOnAFilledButtonWithoutListingAgain) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  const std::vector<CaptureItem> items = fixtureItems();
  Library library([items](const std::filesystem::path&) -> Listed { return items; });
  library.controller->show();
  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled() && !library.controller->all().empty(); }));
  // Taken once the first listing is over. The count must be the same after the filter is pressed,
  // because filtering works on the captures already held.
  const int listed = library.listings;

  // Filters are pressed by tag, which matches their place in the row: 0 shows everything, 1
  // pictures and 2 videos.
  library.controller->filterPressed(2);

  const auto& grid = library.controller->grid();
  ASSERT_EQ(grid.items().size(), 1u);
  EXPECT_EQ(grid.items()[0].kind, CaptureItem::Kind::video);
  EXPECT_EQ(library.countShown(), QStringLiteral("1 items"));
  EXPECT_EQ(library.listings, listed);
  const auto& filters = library.controller->filters();
  ASSERT_EQ(filters.size(), 3u);
  const GlassButton* videos = filters[2].button;
  EXPECT_EQ(videos->fill()->color().current(), videoKindColor().withAlpha(0.86).current());
  EXPECT_EQ(videos->contentTintColor(), onColorForeground().current());
  // Trimmed, so spaces set around the title for looks do not matter to the check.
  EXPECT_EQ(videos->title().trimmed(), QStringLiteral("Videos"));
  // In the order of the first two filters, as the loop compares them by index.
  const NamedColor unselected[] = {accentColor(), pictureKindColor()};
  for (std::size_t index = 0; index < 2; ++index) {
    EXPECT_EQ(filters[index].button->fill()->color().current(), glassFillColor().current()) << index;
    EXPECT_EQ(filters[index].button->contentTintColor(), unselected[index].current()) << index;
  }

  // A tag outside the filters changes nothing.
  library.controller->filterPressed(3);
  EXPECT_EQ(library.controller->shownKind(), CaptureItem::Kind::video);
  library.controller->filterPressed(0);
  EXPECT_EQ(library.controller->grid().items().size(), 3u);
  library.controller->window()->close();
}

TEST(LibraryWindow, IsCountedOnceAndClosingEndsItsPictures) {
  ListerGate gate;
  VorellTest::TemporaryFolder captures;
  std::vector<CaptureItem> items;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    picture.save(QString::fromStdString((captures / name).string()));
    items.push_back(CaptureItem{captures / name, std::chrono::system_clock::now(), CaptureItem::Kind::image});
  }
  std::atomic<int> rendered{0};
  Thumbnails service(
      [&](const std::filesystem::path&, double, double scale) -> std::optional<QImage> {
        // Renderings stop here until the gate opens, which keeps the pictures queued while the
        // window is closed.
        gate.wait("/render");
        ++rendered;
        QImage picture(20, 10, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        picture.setDevicePixelRatio(scale);
        return picture;
      },
      {});
  gate.hold("/render");
  Library library([&](const std::filesystem::path&) -> Listed { return items; });
  library.controller->setThumbnails(&service);
  // Other windows may be open already, so the checks compare with this count and not with zero.
  const int before = openWindowCount();

  library.controller->show();
  // The second call must reuse the open window; the count below may rise by one only.
  library.controller->show();

  EXPECT_EQ(openWindowCount(), before + 1);
  EXPECT_EQ(activationPolicy(), ActivationPolicy::regular);
  // The close has to come while all three pictures are still waiting, or there would be no pending
  // work for it to end.
  ASSERT_TRUE(VorellTest::eventually([&] { return service.queuedPictures() == items.size(); }));
  // Gathered now because the grid drops its items on closing. Looking at the tiles afterwards
  // relies on the tile objects outliving the closed window.
  std::vector<CaptureTile*> tiles;
  for (const auto& [index, tile] : library.controller->grid().visibleTiles()) tiles.push_back(tile);
  ASSERT_EQ(tiles.size(), items.size());

  library.controller->window()->close();
  ASSERT_TRUE(VorellTest::eventually([&] { return library.controller->window() == nullptr; }));
  // Opened only after the window is gone, so whatever still renders answers to a closed window.
  // Such an answer must reach neither the cache nor a tile.
  gate.letGo("/render");

  EXPECT_EQ(openWindowCount(), before);
  ASSERT_TRUE(VorellTest::eventually([&] { return service.queuedPictures() == 0; }));
  VorellTest::eventually([] { return false; }, 100);
  EXPECT_EQ(service.cachedCount(), 0u);
  EXPECT_TRUE(library.controller->grid().items().empty());
  for (const CaptureTile* tile : tiles) EXPECT_TRUE(tile->picture().isNull());
  // The listing and the filter survive the close.
  EXPECT_EQ(library.controller->all(), items);
}

// Sorted, so the result can be compared with names from a std::set whatever order the listing came
// in.
std::vector<std::string> namesOf(const std::vector<CaptureItem>& items) {
  std::vector<std::string> names;
  for (const CaptureItem& item : items) names.push_back(item.url.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void writePicture(const std::filesystem::path& path) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  // The format is named outright, so it does not depend on the file's extension.
  picture.save(QString::fromStdString(path.string()), "PNG");
}

struct FollowCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> removed;
  std::vector<std::string> added;
};

class LibraryFollowsTheFolder : public ::testing::TestWithParam<FollowCase> {};

// Another program deletes and adds captures while the window stays open and active: no
// activation lists the folder again, the folder's watch does.
TEST_P(LibraryFollowsTheFolder, WhileShownWithoutBeingActivatedAgain) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder captures;
  for (const std::string& name : GetParam().before) writePicture(captures / name);
  // Unlike the canned listers elsewhere, this one reads the real folder, so files removed and
  // added on disk show up in the next listing.
  Library library([](const std::filesystem::path& folder) { return CaptureStore(folder).items(1000); });
  library.store.folder = captures.path();
  library.controller->show();
  // The first listing must be complete before the files change, or it might already contain the
  // changes and the watch would go untested.
  ASSERT_TRUE(VorellTest::eventually(
      [&] { return library.settled() && library.controller->all().size() == GetParam().before.size(); }));
  std::set<std::string> expected(GetParam().before.begin(), GetParam().before.end());

  for (const std::string& name : GetParam().removed) {
    std::filesystem::remove(captures / name);
    expected.erase(name);
  }
  for (const std::string& name : GetParam().added) {
    writePicture(captures / name);
    expected.insert(name);
  }
  const std::vector<std::string> wanted(expected.begin(), expected.end());
  // Kept in a variable so that the checks after it still run and report what the grid and the
  // count show when the wait runs out.
  const bool followed = VorellTest::eventually(
      [&] { return library.settled() && namesOf(library.controller->grid().items()) == wanted; });

  EXPECT_TRUE(followed) << "the grid still lists " << namesOf(library.controller->grid().items()).size();
  EXPECT_EQ(namesOf(library.controller->all()), wanted);
  EXPECT_EQ(library.countShown(), QStringLiteral("%1 items").arg(wanted.size()));
  library.controller->window()->close();
}

// In the first row a, b, c and d lose b and c and gain e, which leaves a, d and e and the text "3
// items". The other rows cover a watch on a folder that starts empty and one that becomes empty.
INSTANTIATE_TEST_SUITE_P(Changes, LibraryFollowsTheFolder,
                         ::testing::Values(FollowCase{"deletedAndAdded",
                                                      {"a.png", "b.png", "c.png", "d.png"},
                                                      {"b.png", "c.png"},
                                                      {"e.png"}},
                                           FollowCase{"addedToAnEmptyFolder", {}, {}, {"first.png"}},
                                           FollowCase{"allDeleted", {"a.png", "b.png"}, {"a.png", "b.png"}, {}}),
                         VorellTest::CaseName());

TEST(LibraryWindow, RebuildingKeepsTheFrameAndTheFilter) {
  Library library([](const std::filesystem::path&) -> Listed { return fixtureItems(); });
  library.controller->show();
  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled(); }));
  // A filter other than the first, so a rebuild that fell back to showing everything would be
  // noticed.
  library.controller->filterPressed(1);
  QMainWindow* old = library.controller->window();
  old->resize(700, 500);
  const QSize size = old->size();
  // The open window is already counted here; the rebuild must replace it in the count and not add
  // to it.
  const int before = openWindowCount();

  {
    // The title is checked inside this block because the former language returns at its end.
    InterfaceLanguageOverride chinese{InterfaceLanguage::traditionalChinese};
    library.controller->rebuild();
    EXPECT_EQ(library.controller->window()->windowTitle(), QStringLiteral("擷取資料庫"));
  }

  QMainWindow* made = library.controller->window();
  ASSERT_NE(made, nullptr);
  // The old pointer is compared but not followed, since its window may be gone by now.
  EXPECT_NE(made, old);
  EXPECT_TRUE(made->isVisible());
  EXPECT_EQ(made->size(), size);
  EXPECT_EQ(openWindowCount(), before);
  EXPECT_EQ(library.controller->shownKind(), CaptureItem::Kind::image);
  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled(); }));
  // Two pictures out of three captures: the filter is applied to the listing of the rebuilt window
  // too.
  EXPECT_EQ(library.controller->grid().items().size(), 2u);
  EXPECT_EQ(library.controller->grid().parentWidget()->window(), made);
  made->close();
}

// The tiles of the rebuilt window date their captures in the new language, although the
// listing is the same as before.
TEST(LibraryWindow, RebuildingDatesTheTilesInTheNewLanguage) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  const std::vector<CaptureItem> items = fixtureItems();
  // The items are copied once and handed out again, dates included. Calling fixtureItems in the
  // lister would give new times and hide whether an unchanged listing still renews the captions.
  Library library([items](const std::filesystem::path&) -> Listed { return items; });
  const auto captions = [&] {
    std::vector<QString> shown;
    for (const auto& [index, tile] : library.controller->grid().visibleTiles()) shown.push_back(tile->captionText());
    return shown;
  };
  const auto allStartWith = [&](const QString& word) {
    const auto shown = captions();
    // The size is compared first because all_of is true for an empty range, which would let a grid
    // without tiles pass.
    return shown.size() == items.size() &&
           std::all_of(shown.begin(), shown.end(), [&](const QString& text) { return text.startsWith(word); });
  };
  library.controller->show();
  ASSERT_TRUE(VorellTest::eventually([&] { return library.settled() && allStartWith(QStringLiteral("Today ")); }));

  // Laid over the English one, which is still alive, so the rebuild sees Chinese.
  InterfaceLanguageOverride chinese{InterfaceLanguage::traditionalChinese};
  library.controller->rebuild();

  EXPECT_TRUE(VorellTest::eventually([&] { return library.settled() && allStartWith(QStringLiteral("今天 ")); }))
      << captions().front().toStdString();
  library.controller->window()->close();
}

TEST(LibraryWindow, KeepsItsFrameForTheNextWindow) {
  Library library([](const std::filesystem::path&) -> Listed { return {}; });
  library.controller->show();
  library.controller->window()->resize(640, 420);
  library.controller->window()->close();
  // The next show must make a new window from the kept frame and not merely raise the one that is
  // closing.
  ASSERT_TRUE(VorellTest::eventually([&] { return library.controller->window() == nullptr; }));

  library.controller->show();

  EXPECT_EQ(library.controller->window()->size(), QSize(640, 420));
  library.controller->window()->close();
}

// A kept frame opens where it was while a screen shows it; one on a screen that is no longer
// attached opens on a screen that is.
struct KeptFrameCase {
  const char* name;
  const char* kept;
  bool stays;
};
class LibraryKeptFrame : public ::testing::TestWithParam<KeptFrameCase> {};

TEST_P(LibraryKeptFrame, OpensOnAScreen) {
  Library library([](const std::filesystem::path&) -> Listed { return {}; });
  // Stored before show, since the frame is read when the window is made. The value is "x y width
  // height" under a key built from the controller's own frame name.
  library.defaults.setString(std::string("NSWindow Frame ") + LibraryWindowController::frameName, GetParam().kept);
  const QStringList parts = QString::fromLatin1(GetParam().kept).split(QLatin1Char(' '));
  const QPoint keptCorner(parts[0].toInt(), parts[1].toInt());

  library.controller->show();
  QMainWindow* window = library.controller->window();

  // The size is kept in every row; only the position gives way when no screen shows the frame.
  EXPECT_EQ(window->size(), QSize(parts[2].toInt(), parts[3].toInt()));
  // Measured at the centre, so a window hanging partly over a screen's edge still counts as being
  // on it.
  EXPECT_NE(QGuiApplication::screenAt(window->geometry().center()), nullptr) << window->x() << "," << window->y();
  EXPECT_EQ(window->pos() == keptCorner, GetParam().stays);
  window->close();
}

// The rows expect a screen that shows a window at 20,30, with its centre at 270,230, and no screen
// reaching as far as 5000,4000 or -3000,30.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryKeptFrame,
                         ::testing::Values(KeptFrameCase{"onAScreen", "20 30 500 400", true},
                                           KeptFrameCase{"onAScreenGone", "5000 4000 500 400", false},
                                           KeptFrameCase{"leftOfEveryScreen", "-3000 30 500 400", false}),
                         VorellTest::CaseName{});

// Presses with the times the window system gives them; Qt starts its count anew after a
// double click, so the third press of a triple click comes as a single one.
void click(QWidget* well, QEvent::Type type, ulong time) {
  QMouseEvent event(type, QPointF(20, 20), QPointF(20, 20), well->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // An event made by hand carries no useful time of its own, and the click count depends on the
  // time between presses.
  event.setTimestamp(time);
  QApplication::sendEvent(well, &event);
}

TEST(LibraryWindow, OneClickMarksTwoOrThreeOpen) {
  Library library([](const std::filesystem::path&) -> Listed { return fixtureItems(); });
  std::vector<std::filesystem::path> opened;
  library.controller->onOpen = [&](const CaptureItem& item) { opened.push_back(item.url); };
  library.controller->show();
  ASSERT_TRUE(VorellTest::eventually(
      [&] { return library.settled() && library.controller->grid().visibleTiles().size() == 3; }));
  CaptureTile* tile = library.controller->grid().visibleTiles().at(0);
  const auto url = tile->item()->url;
  // Times are built from the desktop's own interval. If it is 400, the presses come at 1000, 1100,
  // 1200 and 2200.
  const ulong interval = static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval());

  click(tile->well(), QEvent::MouseButtonPress, 1000);
  EXPECT_EQ(library.controller->grid().markedURL(), url);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(tile->isMarked());

  click(tile->well(), QEvent::MouseButtonDblClick, 1000 + interval / 4);
  // The second press opens the capture the first one marked, and the first alone opened nothing.
  EXPECT_EQ(opened, std::vector<std::filesystem::path>{url});

  // Sent as a plain press, half an interval after the first, it must still count as the third of a
  // row and open the capture again.
  click(tile->well(), QEvent::MouseButtonPress, 1000 + interval / 2);
  EXPECT_EQ(opened.size(), 2u);

  // A press well after that is a new single click.
  click(tile->well(), QEvent::MouseButtonPress, 1000 + 3 * interval);
  EXPECT_EQ(opened.size(), 2u);
  library.controller->window()->close();
}

}  // namespace
