/*
 * Checks the capture grid and its tiles: columns and tile sizes, thumbnail requests and late
 * answers, marks, badges, clicks, and refreshes after a change is posted or a sidecar file is
 * written. Folder puts real picture files in a temporary folder, while colourByName stands in for
 * the thumbnail renderer and paints a colour chosen from the file name. Grid tests pass captures
 * in with setItems, build the tiles with reloadData and wait with eventually, because thumbnails
 * arrive later. Tiles and grids hold a pointer to the Thumbnails service, so each test declares
 * the service first and it is destroyed after them.
 */
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellCore/Library/Thumbnails.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

using namespace Vorell;

namespace {

// Pictures whose thumbnails come out in the colour their file name says.
struct Folder {
  VorellTest::TemporaryFolder folder;
  CaptureItem picture(const std::string& name) {
    const auto url = folder / name;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::gray);
    image.save(QString::fromStdString(url.string()));
    return CaptureItem{url, std::chrono::system_clock::now(), CaptureItem::Kind::image};
  }
};

// Names starting with "red" give red and all others give blue. The counter is optional; when
// given, it must outlive the service that holds the renderer. It is atomic so that rendering away
// from the test's thread can count too.
Thumbnails::Renderer colourByName(std::atomic<int>* calls = nullptr) {
  return [calls](const std::filesystem::path& media, double, double scale) -> std::optional<QImage> {
    if (calls) ++*calls;
    QImage picture(20, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(media.filename().string().starts_with("red") ? Qt::red : Qt::blue);
    // The picture stays 20 by 10 real pixels; the ratio tells Qt how many of them make one logical
    // pixel.
    picture.setDevicePixelRatio(scale);
    return picture;
  };
}

struct LayoutCase {
  const char* name;
  int width;
  std::int64_t maximumColumns;
  int columns;
  QSize tile;
};

class GridLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GridLayout, ColumnsAndTileSizeFollowTheWidth) {
  const auto& row = GetParam();
  CaptureGridView grid;
  grid.setMaximumColumns(row.maximumColumns);

  // The column limit is set before this resize, so the layout read below has seen both values.
  grid.resize(row.width, 400);

  EXPECT_EQ(grid.currentLayout(), row.columns);
  EXPECT_EQ(grid.tileSize(), row.tile);
}

// The widths fit 10 pixels at each side and 10 between columns: 800 - 20 - 4 * 10 leaves 740, or
// 148 for each of 5 tiles, and 280 - 20 - 10 leaves 250, or 125 for each of 2. The heights fit
// 0.64 times the width plus 22, rounded: 148 gives 116.72, so 117. A limit of 0 still gives one
// column, and a grid without width still gives a tile one pixel wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLayout,
    ::testing::Values(LayoutCase{"Library", 800, std::numeric_limits<std::int64_t>::max(), 5, {148, 117}},
                      LayoutCase{"Strip", 280, 2, 2, {125, 102}},
                      LayoutCase{"WideStripStaysTwo", 900, 2, 2, {435, 300}}, LayoutCase{"Narrow", 50, 2, 1, {30, 41}},
                      LayoutCase{"NoColumnsCountsAsOne", 800, 0, 1, {780, 521}},
                      LayoutCase{"NoWidth", 0, 2, 1, {1, 23}}),
    VorellTest::CaseName{});

TEST(CaptureTile, ALateDeliveryAfterReuseIsDropped) {
  Folder folder;
  Thumbnails service(colourByName(), {});
  CaptureTile tile;
  tile.setThumbnails(&service);
  tile.resize(148, 117);
  tile.configure(folder.picture("red.png"), false, {}, {});

  // The red request may still be under way here. Reuse has to cut the tile loose from it, or its
  // answer could replace the blue picture asked for next.
  tile.prepareForReuse();
  tile.configure(folder.picture("blue.png"), false, {}, {});

  ASSERT_TRUE(VorellTest::eventually([&] { return !tile.picture().isNull(); }));
  // The condition is never true, so this only lets time pass, long enough for a stale red answer
  // to show itself before the colour is checked.
  VorellTest::eventually([] { return false; }, 200);
  EXPECT_EQ(tile.picture().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(CaptureTile, ConfiguredAgainForTheSameCaptureTakesOnlyTheNewestAnswer) {
  Folder folder;
  std::atomic<int> calls{0};
  Thumbnails service(colourByName(&calls), {});
  CaptureTile tile;
  tile.setThumbnails(&service);
  const CaptureItem item = folder.picture("red.png");
  tile.configure(item, false, {}, {});

  // Same capture, but now marked: the second call must update the mark at once and still end with
  // a picture.
  tile.configure(item, true, {}, {});

  ASSERT_TRUE(VorellTest::eventually([&] { return !tile.picture().isNull(); }));
  EXPECT_TRUE(tile.isMarked());
  // A request stays on record after its picture has arrived; cancelThumbnail is what drops both
  // the record and the picture.
  EXPECT_TRUE(tile.hasRequest());
  tile.cancelThumbnail();
  EXPECT_TRUE(tile.picture().isNull());
  EXPECT_FALSE(tile.hasRequest());
}

struct LengthCase {
  const char* name;
  double seconds;
  const char* text;
};

class VideoLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(VideoLength, IsWholeMinutesAndSeconds) {
  EXPECT_EQ(CaptureTile::videoLengthText(GetParam().seconds), QString::fromLatin1(GetParam().text));
}

// Seconds are rounded before they are split: 59.5 becomes 60 and so "1:00", while 0.4 becomes 0.
// Minutes run on past an hour, so 4530 is 75 * 60 + 30 and reads "75:30".
INSTANTIATE_TEST_SUITE_P(Cases, VideoLength,
                         ::testing::Values(LengthCase{"UnderHalfASecond", 0.4, "0:00"},
                                           LengthCase{"HalfRoundsUp", 59.5, "1:00"},
                                           LengthCase{"AnHourStaysMinutes", 3600, "60:00"},
                                           LengthCase{"Long", 4530, "75:30"}),
                         VorellTest::CaseName{});

TEST(CaptureTile, OnlyVideosWithAKeptCutsFileShowTheScissors) {
  Folder folder;
  Thumbnails service(colourByName(), {});
  const CaptureItem picture = folder.picture("red.png");
  // This sidecar belongs to a picture. It must not bring up the scissors, which are kept for
  // videos.
  VorellTest::writeFile(folder.folder / "red.vorell.json", "{}");
  const auto clip = folder.folder / "clip.mov";
  VorellTest::writeFile(clip, "video");
  CaptureTile tile;
  tile.setThumbnails(&service);

  tile.configure(picture, false, {}, {});
  // Answers are stored as the test goes, because the same tile is configured for another capture
  // before the checks.
  const bool pictureShows = tile.showsEdited();
  const QString pictureTip = tile.toolTip();
  tile.configure(CaptureItem{clip, {}, CaptureItem::Kind::video}, false, {}, {});
  const bool plainVideoShows = tile.showsEdited();
  // The content is not valid JSON on purpose: the tile goes by the file being there, not by what
  // it says. The tile was configured before the file existed, so showEdited has to look again.
  VorellTest::writeFile(folder.folder / "clip.vorell-video.json", "damaged");
  tile.showEdited();

  EXPECT_FALSE(pictureShows);
  EXPECT_EQ(pictureTip, QStringLiteral("red.png"));
  EXPECT_FALSE(plainVideoShows);
  EXPECT_TRUE(tile.showsEdited());
  EXPECT_TRUE(tile.toolTip().startsWith(QStringLiteral("clip.mov")));
  // The tooltip must say more than the file name, but the added words are left open because they
  // depend on the language.
  EXPECT_GT(tile.toolTip().size(), QStringLiteral("clip.mov").size());
}

// A video of ten seconds, known at once.
struct TenSeconds : VideoLengths {
  // The callback runs before this returns, so the length is known while the tile is still being
  // configured and the test needs no wait for it.
  void loadLength(const std::filesystem::path&, std::function<void(std::optional<double>)> found) override {
    found(10);
  }
};

TEST(CaptureTile, ABadgeAndTheLengthFollowTheWellWhenTheGridResizesTheTile) {
  Folder folder;
  Thumbnails service(colourByName(), {});
  const auto clip = folder.folder / "clip.mp4";
  VorellTest::writeFile(clip, "video");
  TenSeconds lengths;
  CaptureTile tile;
  tile.setThumbnails(&service);
  tile.setVideoLengths(&lengths);
  const QWidget* well = tile.well();
  // The tile starts small and is configured at that size, so badges placed once and not moved on
  // resize would end up in the wrong place.
  tile.resize(60, 60);
  tile.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return well->width() == 60; }));
  tile.configure(CaptureItem{clip, {}, CaptureItem::Kind::video}, false, {}, {});

  tile.resize(148, 117);

  // The well gets its new size through the layout, which may need events to run first, so the
  // badge positions are read after this wait.
  ASSERT_TRUE(VorellTest::eventually([&] { return well->width() == 148; }));
  ASSERT_EQ(tile.lengthText(), QStringLiteral("0:10"));
  const auto* play = well->findChild<QWidget*>(QStringLiteral("vorell.tile.play"));
  const auto* length = well->findChild<QWidget*>(QStringLiteral("vorell.tile.length"));
  ASSERT_TRUE(play && length);
  // QRect centres are whole pixels, so a difference in odd and even sizes may shift the badge by
  // one.
  EXPECT_LE((play->geometry().center() - well->rect().center()).manhattanLength(), 1);
  // QRect::right() is the last column inside the rectangle. In a well 148 wide it must be 138,
  // which leaves columns 139 to 147 free.
  EXPECT_EQ(length->geometry().right(), well->width() - 10);
  EXPECT_EQ(length->geometry().bottom(), well->height() - 10);
}

TEST(CaptureGrid, MarksByStandardisedPathAndShowsOnlyTilesInView) {
  Folder folder;
  Thumbnails service(colourByName(), {});
  CaptureGridView grid;
  grid.setThumbnails(&service);
  grid.setMaximumColumns(2);
  grid.resize(280, 300);
  std::vector<CaptureItem> items;
  for (int index = 0; index < 30; ++index) items.push_back(folder.picture("blue" + std::to_string(index) + ".png"));
  grid.setItems(items);
  grid.reloadData();

  // The path takes a detour through a folder that is not created here and ends in a slash. It must
  // still match the second capture, so paths are compared in a tidied form and not as written.
  grid.setMarkedURL(folder.folder / "sub" / ".." / "blue1.png/");

  // Tiles are 102 high at this width, so 300 pixels hold the start of at most three rows, or six
  // tiles. The limit of 10 leaves some room while still ruling out a tile for each of the 30
  // captures.
  EXPECT_LT(grid.visibleTiles().size(), 10u);
  ASSERT_TRUE(grid.visibleTiles().count(1));
  EXPECT_TRUE(grid.visibleTiles().at(1)->isMarked());
  EXPECT_FALSE(grid.visibleTiles().at(0)->isMarked());
  ASSERT_TRUE(VorellTest::eventually([&] { return grid.shownThumbnail(items[0].url); }));

  // Scrolling to the last capture must bring in its tile and give up the first one, or the grid
  // would gather tiles as the user scrolls.
  grid.scrollTo(items[29].url);
  EXPECT_TRUE(grid.visibleTiles().count(29));
  EXPECT_FALSE(grid.visibleTiles().count(0));
  grid.setMarkedURL(std::nullopt);
  EXPECT_FALSE(grid.visibleTiles().at(29)->isMarked());
}

TEST(CaptureGrid, AChangedCaptureAsksForItsThumbnailAgain) {
  Folder folder;
  std::atomic<int> calls{0};
  Thumbnails service(colourByName(&calls), {});
  CaptureGridView grid;
  grid.setThumbnails(&service);
  grid.resize(280, 300);
  const CaptureItem item = folder.picture("red.png");
  grid.setItems({item, folder.picture("blue.png")});
  grid.reloadData();
  ASSERT_TRUE(VorellTest::eventually([&] { return grid.shownThumbnail(item.url); }));
  VorellTest::writeFile(folder.folder / "red.vorell.json", R"({"annotations":[],"version":1})");
  const int before = calls.load();

  // The sidecar written above can also reach the grid through its folder watch. The two reports
  // together must lead to a single new request, and the pause below gives a second one time to
  // show up.
  CaptureChanges::shared().post(CaptureChange{item.url, std::nullopt});

  ASSERT_TRUE(VorellTest::eventually([&] { return calls.load() == before + 1 && grid.shownThumbnail(item.url); }));
  VorellTest::eventually([] { return false; }, 100);
  EXPECT_EQ(calls.load(), before + 1);
}

struct HandEditCase {
  const char* name;
  // Written over in place, or written beside and renamed over it, as most editors save.
  bool renamedOver;
};

class CaptureGridHandEdit : public ::testing::TestWithParam<HandEditCase> {};

// Nothing in the program tells the grid of a sidecar another program wrote: the folder watch
// does, and only the tile of that capture asks again.
TEST_P(CaptureGridHandEdit, ASidecarEditedByAnotherProgramRefreshesItsTileAlone) {
  Folder folder;
  std::atomic<int> redCalls{0}, otherCalls{0};
  Thumbnails service(
      [&](const std::filesystem::path& media, double at, double scale) {
        // The conditional picks one of the two counters itself, not a copy, so the increment lands
        // on the right one.
        ++(media.filename().string().starts_with("red") ? redCalls : otherCalls);
        return colourByName()(media, at, scale);
      },
      {});
  CaptureGridView grid;
  grid.setThumbnails(&service);
  grid.resize(280, 300);
  const CaptureItem red = folder.picture("red.png");
  const CaptureItem blue = folder.picture("blue.png");
  grid.setItems({red, blue});
  grid.reloadData();
  // Both first thumbnails must be in before the counts are taken, or a late first rendering would
  // look like a refresh.
  ASSERT_TRUE(VorellTest::eventually([&] { return grid.shownThumbnail(red.url) && grid.shownThumbnail(blue.url); }));
  const int redBefore = redCalls.load(), otherBefore = otherCalls.load();

  // A file of no capture first: told of before the sidecar, it must ask for nothing.
  VorellTest::writeFile(folder.folder / "notes.txt", "nothing");
  const auto sidecar = folder.folder / "red.vorell.json";
  const std::string edit = R"({"annotations":[],"version":1})";
  if (GetParam().renamedOver) {
    // Written in the same folder, the temporary file can be renamed within one file system. The
    // rename puts a different file under the sidecar's name, so a watch tied to the old file alone
    // would miss it.
    VorellTest::writeFile(folder.folder / ".red.vorell.json.swp", edit);
    std::filesystem::rename(folder.folder / ".red.vorell.json.swp", sidecar);
  } else {
    VorellTest::writeFile(sidecar, edit);
  }

  ASSERT_TRUE(VorellTest::eventually([&] { return redCalls.load() > redBefore && grid.shownThumbnail(red.url); }));
  // One edit may cause several file events, yet it must cost one rendering.
  EXPECT_EQ(redCalls.load(), redBefore + 1);
  EXPECT_EQ(otherCalls.load(), otherBefore);
}

INSTANTIATE_TEST_SUITE_P(Saves, CaptureGridHandEdit,
                         ::testing::Values(HandEditCase{"inPlace", false}, HandEditCase{"renamedOver", true}),
                         VorellTest::CaseName{});

TEST(CaptureGrid, ClicksAndTrashReachTheOwnerWithTheTilesCapture) {
  Folder folder;
  Thumbnails service(colourByName(), {});
  CaptureGridView grid;
  grid.setThumbnails(&service);
  grid.resize(280, 300);
  const CaptureItem item = folder.picture("red.png");
  grid.setItems({item});
  grid.reloadData();
  std::vector<int> clicks;
  std::optional<CaptureItem> trashed;
  // The grid passes on the click count with the capture, so the owner can tell marking from
  // opening.
  grid.onClick = [&](const CaptureItem& clicked, int count) {
    EXPECT_EQ(clicked, item);
    clicks.push_back(count);
  };
  grid.onTrash = [&](const CaptureItem& chosen) { trashed = chosen; };
  CaptureTile* tile = grid.visibleTiles().at(0);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(tile->well(), &press);
  // Qt reports the second press of a double click as its own event type, so it is sent in place of
  // another plain press. The owner then sees counts 1 and 2.
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(tile->well(), &twice);
  // The caller owns the menu that tileMenu hands out, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(tile->tileMenu());
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 3);
  // Actions are found by position because their words change with the language; the third is the
  // one that reaches onTrash.
  menu->actions().at(2)->trigger();

  EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
  EXPECT_EQ(trashed, item);
  // The file manager is named in this desktop's words, in any language.
  EXPECT_FALSE(menu->actions().at(0)->text().contains(QStringLiteral("Finder")));
}

}  // namespace
