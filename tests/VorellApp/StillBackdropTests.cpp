#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/StillBackdrop.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace Vorell;

namespace {

// A view over still glass with a half-clear child, as a grid's viewport holds its tiles;
// painting through (nothing of its own) or from the kept picture.
class GlassView : public QWidget {
public:
  GlassView(bool keeps, QWidget* parent) : QWidget(parent) {
    if (keeps) backdrop = std::make_unique<StillBackdrop>(this);
    auto* tile = new QWidget(this);
    tile->setGeometry(20, 30, 60, 40);
    tile->setAutoFillBackground(true);
    QPalette palette = tile->palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 40, 120));
    tile->setPalette(palette);
  }
  std::unique_ptr<StillBackdrop> backdrop;

protected:
  void paintEvent(QPaintEvent* event) override {
    if (!backdrop) return;
    QPainter painter(this);
    backdrop->paint(painter, event->region());
  }
};

// The library's layers: the window's backdrop, a glass fill inset in it, the view inset in the
// fill, and a half-clear band stacked over the view's lower edge.
struct GlassWindow {
  explicit GlassWindow(bool keeps) {
    window.resize(320, 240);
    backdrop = new SoftBackdrop(&window);
    fill = new GlassFill(glassFillColor(), &window);
    fill->setCornerRadius(18);
    view = new GlassView(keeps, fill);
    over = new QWidget(&window);
    over->setAutoFillBackground(true);
    QPalette palette = over->palette();
    palette.setColor(QPalette::Window, QColor(20, 20, 200, 90));
    over->setPalette(palette);
    place();
    window.show();
  }
  void place() {
    backdrop->setGeometry(window.rect());
    fill->setGeometry(window.rect().adjusted(10, 30, -10, -10));
    view->setGeometry(fill->rect().adjusted(4, 4, -4, -4));
    over->setGeometry(0, window.height() - 40, window.width(), 20);
  }
  QWidget window;
  SoftBackdrop* backdrop;
  GlassFill* fill;
  GlassView* view;
  QWidget* over;
};

// How many pixels differ by more than a step of rounding (the window draws into a picture with
// alpha, the kept picture has none), and the first that does.
std::string pixelDifferences(const QImage& expected, const QImage& seen) {
  if (expected.size() != seen.size()) return "sizes differ";
  const QImage left = expected.convertToFormat(QImage::Format_RGB32);
  const QImage right = seen.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  std::string first;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb one = left.pixel(x, y);
      const QRgb other = right.pixel(x, y);
      if (std::abs(qRed(one) - qRed(other)) <= 1 && std::abs(qGreen(one) - qGreen(other)) <= 1 &&
          std::abs(qBlue(one) - qBlue(other)) <= 1) {
        continue;
      }
      if (count++ == 0) {
        first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                QColor(left.pixel(x, y)).name().toStdString() + " expected, " +
                QColor(right.pixel(x, y)).name().toStdString() + " seen";
      }
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first;
}

class StillBackdropTest : public ::testing::Test {
protected:
  void TearDown() override {
    setDesktopAppearance(DesktopAppearance{});
    refreshNamedColors();
  }
};

TEST_F(StillBackdropTest, DrawsWhatTheWindowDrawsUnderTheViewAndNothingStackedOverIt) {
  GlassWindow through(false);
  GlassWindow kept(true);

  EXPECT_EQ(pixelDifferences(through.window.grab().toImage(), kept.window.grab().toImage()), "");
  EXPECT_TRUE(kept.view->backdrop->isKept());
}

TEST_F(StillBackdropTest, FollowsTheWindowsSizeAndTheLook) {
  GlassWindow through(false);
  GlassWindow kept(true);
  (void)kept.window.grab();

  for (GlassWindow* window : {&through, &kept}) {
    window->window.resize(400, 300);
    window->place();
  }
  EXPECT_EQ(pixelDifferences(through.window.grab().toImage(), kept.window.grab().toImage()), "") << "resized";

  setDesktopAppearance(DesktopAppearance{true, false});
  refreshNamedColors();
  EXPECT_EQ(pixelDifferences(through.window.grab().toImage(), kept.window.grab().toImage()), "") << "dark";
}

TEST_F(StillBackdropTest, AMovedViewDrawsWhatLiesUnderItsNewPlace) {
  GlassWindow through(false);
  GlassWindow kept(true);
  (void)kept.window.grab();

  for (GlassWindow* window : {&through, &kept}) window->view->move(window->view->pos() + QPoint(30, 12));

  EXPECT_EQ(pixelDifferences(through.window.grab().toImage(), kept.window.grab().toImage()), "");
}

}  // namespace

namespace {

TEST_F(StillBackdropTest, OnlyWidgetsStackedUnderTheViewLeaveOutWhatItCovers) {
  GlassWindow kept(true);
  const QRect viewInWindow(kept.view->mapTo(&kept.window, QPoint(0, 0)), kept.view->size());
  const QRegion everything(kept.window.rect());

  // Under it: the window's backdrop, in the backdrop's own coordinates.
  EXPECT_EQ(StillBackdrop::uncovered(*kept.backdrop, everything), everything - viewInWindow);
  // Holding it (Qt leaves out what an opaque child covers) or stacked over it: all of it.
  EXPECT_EQ(StillBackdrop::uncovered(*kept.fill, QRegion(kept.fill->rect())), QRegion(kept.fill->rect()));
  EXPECT_EQ(StillBackdrop::uncovered(*kept.over, QRegion(kept.over->rect())), QRegion(kept.over->rect()));

  kept.fill->hide();
  EXPECT_EQ(StillBackdrop::uncovered(*kept.backdrop, everything), everything) << "hidden";
}

}  // namespace
