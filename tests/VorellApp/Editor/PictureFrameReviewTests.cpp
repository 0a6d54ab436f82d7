#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Settings/SettingsStore.h"

#include "tests/Support/PlainPicture.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

QColor roomColor(bool dark) {
  return dark ? QColor(38, 38, 42) : QColor(236, 236, 240);
}

// A picture in its frame as the editor shows it, over a plain room of the look's colour.
QImage framedPicture(bool dark, const char* zoomName) {
  setDesktopAppearance(DesktopAppearance{dark, false});
  VorellTest::TemporaryFolder folder;
  auto settings = std::make_shared<SettingsStore>(std::make_shared<Defaults>(folder.path(), "settings"));
  ZoomingScrollView scrollView;
  scrollView.resize(1048, 798);
  scrollView.setDocumentView(new PictureFrame(new VorellTest::PlainPicture(VorellTest::patternPicture({1600, 1000}))));
  EditorZoom zoom(&scrollView, settings);
  // Shown, so that the viewport has its laid-out size before the zoom is centred in it.
  scrollView.show();
  const std::string name(zoomName);
  // As a user gets there: the picture opens fitted, then the zoom changes about the middle.
  zoom.fitPicture();
  if (name == "100") zoom.showActualSize();
  if (name == "800") zoom.setZoom(8);

  QImage picture(scrollView.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(roomColor(dark));
  scrollView.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  setDesktopAppearance(DesktopAppearance{});
  return picture;
}

TEST(PictureFrameReview, WritesPicturesOfTheFramedPictureForReviewByEye) {
  const QDir reviews = VorellTest::reviewFolder(QStringLiteral("picture-frame-review"));

  for (bool dark : {false, true}) {
    for (const char* zoom : {"fit", "100", "800"}) {
      const QImage picture = framedPicture(dark, zoom);
      const QString name = QStringLiteral("picture-frame-%1-%2.png")
                               .arg(QString::fromLatin1(zoom), dark ? QStringLiteral("dark") : QStringLiteral("light"));

      ASSERT_TRUE(picture.save(reviews.filePath(name))) << name.toStdString();
      // The picture lies in the middle of the view at every zoom.
      EXPECT_NE(picture.pixelColor(500, 380), roomColor(dark)) << name.toStdString();
    }
  }
}

}  // namespace
