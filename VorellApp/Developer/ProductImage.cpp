/*
 * Builds a card out of the application's own controls, shows it enlarged in a borderless window
 * and photographs that window into a PNG. productScene lays the card out in a scene that is never
 * shown itself; ProductWindow owns that scene and renders it while painting. makeProductImage sets
 * the light look and English, shows the window and leaves the rest to a timer, which takes the
 * picture, removes the window, restores the look and reports. The look has to stay overridden
 * until the picture is taken, because taking it paints the window again.
 */
#include "VorellApp/Developer/ProductImage.h"

#include "VorellApp/Developer/OwnWindowPicture.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace Vorell {
namespace {

constexpr Command shownCommands[] = {Command::capture, Command::markUp, Command::delayed, Command::grabText,
                                     Command::video};
// The scene times 1.5 is exactly windowSize, 960 × 540. Both sizes and the factor in paintEvent
// have to change together, or the card is stretched.
constexpr QSize sceneSize(640, 360);
constexpr QSize windowSize(960, 540);
constexpr double cardCornerRadius = 34;
constexpr double boldWeight = 0.4;
// The platform word after "for" is the owner's to choose; until then the line ends before it.
constexpr const char* tagline = "Screenshots, markup and recording";

QLabel* textLabel(const QString& text, double size, double weight, const NamedColor& color) {
  auto* label = new QLabel(text);
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), size, weight));
  setTextColor(label, color);
  return label;
}

// The window: the application's backdrop with the scene drawn one and a half times larger, so
// that the card's pixels are those of its own controls at that size.
class ProductWindow : public SoftBackdrop {
public:
  // Takes ownership of the scene, which must have no other owner. The flags and the attribute keep
  // the window on top without taking the focus from the program in use.
  explicit ProductWindow(QWidget* scene) : scene_(scene) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(windowSize);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    SoftBackdrop::paintEvent(event);
    // On a screen with a ratio of 2 the scale is 3, so the pixmap is 1920 × 1080 pixels, just what
    // 960 × 540 points cover there. The last draw then copies pixel for pixel and text stays
    // sharp.
    const double scale = 1.5 * devicePixelRatioF();
    QPixmap drawn(sceneSize * scale);
    drawn.setDevicePixelRatio(scale);
    drawn.fill(Qt::transparent);
    // Children only: without the scene's own background the backdrop painted above shows through
    // around the card.
    scene_->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    QPainter painter(this);
    painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(windowSize)), drawn, QRectF(QPointF(0, 0), QSizeF(drawn.size())));
  }

private:
  std::unique_ptr<QWidget> scene_;
};

}  // namespace

// Only the capture button gets a tinted body with a contrasting symbol; the others stay untinted
// and carry the command's colour in the symbol. The result has no parent yet, so the caller has to
// place it in a layout or delete it.
CaptionedButton* productButton(Command command, double captionWidth) {
  auto* button = new GlassButton(QString());
  const bool standsOut = command == Command::capture;
  const std::optional<NamedColor> tint = standsOut ? std::optional<NamedColor>(accentColor()) : std::nullopt;
  const NamedColor symbolColor = standsOut ? onColorForeground() : commandTint(command);
  button->configure(commandSymbolName(command), std::string("vorell.info"), std::nullopt, tint, symbolColor, false,
                    false);
  auto* captioned = new CaptionedButton(button, false, captionWidth);
  captioned->setCaption(QString::fromStdString(commandLabel(command)), std::nullopt);
  return captioned;
}

QWidget* productScene() {
  auto* icon = new QLabel;
  icon->setFixedSize(104, 104);
  // Without a bitmap the label stays empty but keeps its fixed size, so the rest of the card does
  // not move.
  if (auto bitmap = appIconBitmap(0, 600, iconThemes().front().colors)) {
    // Labels draw a pixmap without smoothing; brought down smoothly, the mark's edges stay clean
    // at the scene's one and a half times on a dense screen.
    constexpr int shownPixels = 104 * 3;
    QPixmap pixmap =
        QPixmap::fromImage(bitmap->scaled(shownPixels, shownPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // 312 pixels at a ratio of 3 fill the label's 104 points exactly, and a scene drawn at 1.5 on
    // a screen with a ratio of 2 uses every one of them.
    pixmap.setDevicePixelRatio(3.0);
    icon->setPixmap(pixmap);
  }
  QLabel* name = textLabel(QString::fromUtf8(Product::name), 34, boldWeight, primaryTextColor());
  QLabel* line = textLabel(QString::fromUtf8(tagline), 13, FontWeight::medium, secondaryTextColor());

  QStringList captions;
  // All captions are measured before any button is made, so that each button gets the width of the
  // widest and the row is evenly spaced. The labels follow the language of the moment, so
  // measuring and building must happen under the same language.
  for (Command command : shownCommands) captions << QString::fromStdString(commandLabel(command));
  const double captionWidth = widestCaptionWidth(captions, false);
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  for (Command command : shownCommands) row->addWidget(productButton(command, captionWidth), 0, Qt::AlignTop);

  auto* stack = new QWidget;
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(2);
  column->addWidget(name, 0, Qt::AlignHCenter);
  column->addSpacing(6);
  column->addWidget(line, 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addWidget(buttons, 0, Qt::AlignHCenter);

  // The glass and its fill share one radius so that their corners coincide.
  auto* piece = new GlassPiece(false, cardCornerRadius);
  piece->setInteractive(false);
  auto* fill = new GlassFill(glassFillColor());
  fill->setCornerRadius(cardCornerRadius);
  pinToEdges(stack, fill, 30);
  piece->setContentView(fill);

  auto* scene = new QWidget;
  scene->setFixedSize(sceneSize);
  // From here the scene owns the piece, and deleting the scene deletes it too. Sizing waits until
  // the content is in place, as the size hint depends on it.
  piece->setParent(scene);
  piece->adjustSize();
  // A piece 501 wide leaves 139, and half of that, 69.5, puts it at x = 70.
  const QSize fitting = piece->sizeHint();
  // Halves away from zero, so an odd leftover always leans the same way.
  piece->setGeometry(static_cast<int>(std::lround((sceneSize.width() - fitting.width()) / 2.0)),
                     static_cast<int>(std::lround((sceneSize.height() - fitting.height()) / 2.0)), fitting.width(),
                     fitting.height());
  return scene;
}

// Returns before the picture exists and needs a running event loop to finish; only without a
// screen is done called at once.
void makeProductImage(const std::filesystem::path& folder, std::function<void(int status)> done) {
  const auto screens = QGuiApplication::screens();
  if (screens.isEmpty()) {
    done(0);
    return;
  }
  QScreen* chosen = screens.front();
  // The strict comparison keeps the earliest screen among those of equal density.
  for (QScreen* screen : screens) {
    if (screen->devicePixelRatio() > chosen->devicePixelRatio()) chosen = screen;
  }
  // The card shows the light look whatever the desktop's.
  const auto earlierLook = darkAppearanceOverride();
  // Set ahead of productScene(), so that colours picked while building and colours picked while
  // painting both come from the light look.
  setDarkAppearanceOverride(false);
  QWidget* scene = nullptr;
  {
    // Limited to this block: the labels hold their English text once built, and the rest of the
    // program goes back to its own language before further events run.
    InterfaceLanguageOverride english(InterfaceLanguage::english);
    scene = productScene();
  }
  auto* window = new ProductWindow(scene);
  const QRect frame = chosen->geometry();
  window->move(frame.x() + (frame.width() - windowSize.width()) / 2,
               frame.y() + (frame.height() - windowSize.height()) / 2);
  window->show();
  window->raise();
  // The window or the screen may go away during the wait; the guarded pointers turn null then and
  // the picture is skipped.
  QPointer<QWidget> shown(window);
  // The timer has no context object, so the look is restored and done is called even when the
  // window is gone.
  QTimer::singleShot(1200, [shown, chosen = QPointer<QScreen>(chosen), folder, done, earlierLook] {
    if (shown && chosen) {
      const QScreen* primary = QGuiApplication::primaryScreen();
      // Asked of the window again, since a window manager may have placed it elsewhere than move()
      // requested.
      const QRect placed(shown->mapToGlobal(QPoint(0, 0)), shown->size());
      // The inverse of the turn in pictureOfScreenRect. With a primary screen 1080 high at the
      // origin, a window from y = 100 to 640 has its bottom edge at 1080 - 640 = 440.
      const QRectF area = ScreenSpace::bottomLeftFromDesktop(QRectF(placed), QPointF(primary->geometry().topLeft()),
                                                             primary->geometry().height());
      // A picture that cannot be had leaves no file; the missing file is the answer.
      pictureOfScreenRectAsync(chosen, area, folder / "product-image.png");
    }
    if (shown) shown->close();
    // Takes the scene along. Should closing already have deleted the window, the pointer is null
    // and this does nothing.
    delete shown.data();
    // Restored before done, which may begin the end of the whole run.
    setDarkAppearanceOverride(earlierLook);
    done(0);
  });
}

}  // namespace Vorell
