/*
 * Checks the product image: the scene with its card of five captioned commands, and the maker that
 * writes the picture to a folder and reports a status through a callback. The first two tests read
 * the scene's widgets directly, while the last one reads the saved file.
 */
#include "VorellApp/Developer/ProductImage.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <memory>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

// Searches at any depth and keeps the order in which the buttons are found. A button without a
// caption adds an empty string, so it still shows up in a comparison.
QStringList captionsOf(const QWidget& scene) {
  QStringList captions;
  for (const auto* button : scene.findChildren<CaptionedButton*>()) captions << button->caption().value_or(QString());
  return captions;
}

TEST(ProductImageTest, CardStandsInTheMiddleOfTheSceneWithTheFiveCommands) {
  std::unique_ptr<QWidget> scene;
  {
    // Ends before the captions are read, so they have to be set in this language while the scene
    // is made.
    InterfaceLanguageOverride english(InterfaceLanguage::english);
    scene.reset(productScene());
  }

  ASSERT_EQ(scene->size(), QSize(640, 360));
  const auto pieces = scene->findChildren<GlassPiece*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(pieces.size(), 1);
  const QRect card = pieces.front()->geometry();
  EXPECT_FALSE(card.isEmpty());
  // QRect::right() is the last column inside, so 640 - right() - 1 is the free space on the right.
  // An odd remainder cannot be halved: a card 301 wide leaves 169 and 170, hence the tolerance of
  // 1.
  EXPECT_LE(std::abs(card.left() - (640 - card.right() - 1)), 1) << card.x() << " " << card.width();
  EXPECT_LE(std::abs(card.top() - (360 - card.bottom() - 1)), 1) << card.y() << " " << card.height();
  EXPECT_EQ(captionsOf(*scene), (QStringList{"Capture", "Mark Up", "Delay", "Text", "Record"}));
}

TEST(ProductImageTest, CaptionsFollowTheLanguageTheSceneIsMadeIn) {
  std::unique_ptr<QWidget> scene;
  {
    InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);
    scene.reset(productScene());
  }

  EXPECT_NE(captionsOf(*scene).front(), QStringLiteral("Capture"));
}

TEST(ProductImageTest, MakerWritesTheWindowsPictureAndEnds) {
  TemporaryFolder folder;
  std::optional<int> status;
  QEventLoop loop;

  makeProductImage(folder.path(), [&](int ended) {
    status = ended;
    loop.quit();
  });
  // The callback may already have run inside makeProductImage. Its quit() would then have had no
  // running loop to end, and exec() would wait for ever.
  if (!status) loop.exec();

  EXPECT_EQ(status, 0);
  const QImage picture(QString::fromStdString((folder / "product-image.png").string()));
  double finest = 0;
  // The picture is made for the finest screen attached: with screens of scale 1 and 2 it is 1920 x
  // 1080 pixels.
  for (const QScreen* screen : QGuiApplication::screens()) finest = std::max(finest, screen->devicePixelRatio());
  EXPECT_EQ(picture.size(), QSize(static_cast<int>(960 * finest), static_cast<int>(540 * finest)));
  // The backdrop fills the window: no pixel of it is see-through.
  EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 255);
  EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);
}

}  // namespace
