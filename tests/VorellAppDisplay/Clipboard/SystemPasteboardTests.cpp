/*
 * Checks how the pasteboard's change count follows the clipboard, and that a refused write leaves
 * the clipboard alone. The first tests write through the pasteboard or through Qt's clipboard in
 * this process. The fixture's tests let a second X connection take the clipboard, and news of that
 * arrives later as an event, so they poll for it. Counts are compared with an earlier reading
 * because the clipboard outlives a single test.
 */
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/QuarterPicture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

using VorellPlatform::SystemPasteboard;
using VorellPlatform::X11Display;
using VorellTest::eventually;
using VorellTest::quarterPicture;

// The clipboard is one for the whole X server: these run alone, like the other tests
// of this program, so that no other test takes it meanwhile.
namespace {

bool onX() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Another X client that takes the clipboard with a window of its own.
class OtherClient {
public:
  // When no display opens, window_ stays 0 and the object converts to false. Check that before
  // taking or asking about the clipboard, since both use display_ without a test.
  OtherClient() : display_(X11Display::open()) {
    if (!display_) return;
    auto* connection = display_->connection();
    window_ = xcb_generate_id(connection);
    // X names a selection's owner by window, so a window is needed though it is never mapped. An
    // input-only window must have depth 0, which is what the first XCB_COPY_FROM_PARENT gives.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, display_->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  ~OtherClient() {
    if (display_) xcb_destroy_window(display_->connection(), window_);
    // xcb only queues the destruction; without the flush it could stay in the buffer while
    // something else still holds the connection. Once the window is gone, the server leaves the
    // selection without an owner.
    if (display_) xcb_flush(display_->connection());
  }
  void takeClipboard() {
    xcb_set_selection_owner(display_->connection(), window_, display_->atom("CLIPBOARD"), XCB_CURRENT_TIME);
    display_->sync();
  }
  bool ownsClipboard() const {
    auto* connection = display_->connection();
    auto* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, display_->atom("CLIPBOARD")), nullptr);
    // No reply counts as not owning. The reply belongs to the caller, and freeing a null one does
    // nothing.
    const bool owns = reply != nullptr && reply->owner == window_;
    std::free(reply);
    return owns;
  }
  explicit operator bool() const { return display_ != nullptr; }

private:
  std::shared_ptr<X11Display> display_;
  std::uint32_t window_ = 0;
};

TEST(SystemPasteboard, OwnWriteMovesTheCountOnceAndHoldsThePicture) {
  SystemPasteboard pasteboard;
  const auto before = pasteboard.changeCount();
  const QImage picture = quarterPicture(40, 30);

  ASSERT_TRUE(pasteboard.writeImage(picture, 1));

  // Exactly one step: a write that counted once for clearing and again for filling would fail
  // here.
  EXPECT_EQ(pasteboard.changeCount(), before + 1);
  const QMimeData* held = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->hasFormat(QStringLiteral("image/png")));
  // QImage equality also compares formats, so the held picture is brought to the format of the
  // original first.
  EXPECT_EQ(qvariant_cast<QImage>(held->imageData()).convertToFormat(QImage::Format_RGB32), picture);
}

TEST(SystemPasteboard, ChangeByAnotherWriterMovesTheCount) {
  SystemPasteboard pasteboard;
  ASSERT_TRUE(pasteboard.writeImage(quarterPicture(8, 8), 1));
  const auto written = pasteboard.changeCount();

  // Goes round the pasteboard object, which must notice the change without having made it.
  QGuiApplication::clipboard()->setText(QStringLiteral("later"));

  EXPECT_GT(pasteboard.changeCount(), written);
}

TEST(SystemPasteboard, RefusedWriteKeepsWhatTheClipboardHeld) {
  SystemPasteboard pasteboard;
  QGuiApplication::clipboard()->setText(QStringLiteral("what the user copied"));
  const auto before = pasteboard.changeCount();

  EXPECT_FALSE(pasteboard.writeImage(QImage(), 1));

  EXPECT_EQ(pasteboard.changeCount(), before);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied"));
}

// Our picture on the clipboard, then another client that takes the clipboard.
class OtherClientTest : public ::testing::Test {
protected:
  // The order matters: the count is read after our write and before the other client takes over,
  // so any later rise comes from that client. The check of other guards takeClipboard against a
  // missing display.
  void SetUp() override {
    if (!onX()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(other);
    ASSERT_TRUE(pasteboard.writeImage(quarterPicture(8, 8), 1));
    written = pasteboard.changeCount();
    other.takeClipboard();
  }

  OtherClient other;
  SystemPasteboard pasteboard;
  std::int64_t written = 0;
};

TEST_F(OtherClientTest, TakingTheClipboardMovesTheCount) {
  EXPECT_TRUE(eventually([&] { return pasteboard.changeCount() > written; }));
  EXPECT_TRUE(other.ownsClipboard());
}

TEST_F(OtherClientTest, RefusedWriteLeavesTheClipboardWithItsOwner) {
  // Waits for the takeover to be counted first; otherwise its late event could move the count
  // after before is read and look like an effect of the refused write.
  ASSERT_TRUE(eventually([&] { return pasteboard.changeCount() > written; }));
  const auto before = pasteboard.changeCount();

  EXPECT_FALSE(pasteboard.writeImage(QImage(), 1));
  // Lets events already waiting be handled, so that a change caused by the refused write has a
  // chance to show.
  QCoreApplication::processEvents();

  EXPECT_TRUE(other.ownsClipboard());
  EXPECT_EQ(pasteboard.changeCount(), before);
}

}  // namespace
