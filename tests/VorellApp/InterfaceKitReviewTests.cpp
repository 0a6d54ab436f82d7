/*
 * Paints the interface kit's widgets into pictures for a person to look at, and checks a few
 * pixels of them on the way. Each picture starts as a soft backdrop in the light or dark look;
 * sheets of widgets are built, shown so that they get laid out, and rendered onto it with one
 * painter. The checks then map a widget's place on its sheet to the picture and compare lightness
 * or colour there, so the offsets used for painting and for sampling have to agree. Look,
 * translucency and language are process-wide settings: they must be set before the widgets are
 * made, and the test resets look and translucency at its end.
 */
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HidingChoice.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/IconBadge.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/KeyCaps.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/SheetFill.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

// The least and the greatest lightness inside an area of the picture.
std::pair<int, int> lightnessRange(const QImage& picture, const QRect& area) {
  // Starting from the opposite ends lets the first pixel set both values. An area wholly outside
  // the picture leaves 255 and 0, which fails the legibility check in either look instead of
  // passing unseen.
  int least = 255;
  int greatest = 0;
  const QRect inside = area & picture.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const int lightness = picture.pixelColor(x, y).lightness();
      least = std::min(least, lightness);
      greatest = std::max(greatest, lightness);
    }
  }
  return {least, greatest};
}

int lightnessAt(const QImage& picture, const QPoint& at) {
  return picture.pixelColor(at).lightness();
}

// Where a view of a sheet painted at `origin` lies in the picture.
QRect placeOf(const QWidget* view, const QWidget* sheet, const QPoint& origin = QPoint()) {
  // The sheet must be an ancestor of the view, as mapTo requires. A view at (40, 40) on a sheet
  // painted at (760, 560) lies at (800, 600) in the picture.
  return QRect(view->mapTo(sheet, QPoint(0, 0)) + origin, view->size());
}

// Text drawn in the look's text colour stands out from what it lies on: dark
// words on light glass, light words on dark glass.
void expectLegibleWords(const QImage& picture, const QRect& words, bool dark, const char* what) {
  // Most of the area is glass and the letters' edges are blended, so an average would say little.
  // One pixel near the full text colour is enough, and it is looked for at the end of the scale
  // where the words should be.
  const auto [least, greatest] = lightnessRange(picture, words);
  if (dark) {
    EXPECT_GT(greatest, 170) << what << ": light words in the dark look";
  } else {
    EXPECT_LT(least, 90) << what << ": dark words in the light look";
  }
}

// Paints a widget tree, its own background left out, onto the painter.
void paintWidget(QPainter& painter, QWidget* widget, const QPoint& at) {
  // The empty region stands for the whole widget.
  widget->render(&painter, at, QRegion(), QWidget::DrawChildren);
}

// The result is the button itself; the sheets place its glass() in their layouts, while state such
// as enabled or pressed is set on the button.
GlassButton* makeButton(const QString& tip, const std::string& symbol, std::optional<QString> words,
                        std::optional<NamedColor> tint, bool dimmed = false, bool after = false) {
  auto* button = new GlassButton(tip);
  button->configure(symbol, std::string("vorell.info"), words, tint, std::nullopt, dimmed, after);
  return button;
}

// A row of buttons in every state on a glass strip, and each state alone.
std::unique_ptr<QWidget> buttonSheet() {
  auto sheet = std::make_unique<QWidget>();
  sheet->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(sheet.get());
  // The top margin also leaves bare backdrop above the strip: with the strip starting at y 40, the
  // sample that reviewPicture takes 30 above it lies at y 10.
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(28);

  auto* strip = new GlassPiece(false, 16);
  auto* stripFill = new GlassFill(glassFillColor());
  stripFill->setCornerRadius(16);
  auto* stripRow = new QHBoxLayout(stripFill);
  stripRow->setContentsMargins(12, 0, 12, 0);
  stripRow->setSpacing(6);
  strip->setObjectName(QStringLiteral("reviewStrip"));
  auto* label = new QLabel(QStringLiteral("Glass strip"));
  label->setObjectName(QStringLiteral("reviewStripWords"));
  setTextColor(label, primaryTextColor());
  stripRow->addWidget(label);
  // Pushes the words to the left, so the strip's right end, where its glass is sampled, stays free
  // of letters.
  stripRow->addStretch();
  strip->setContentView(stripFill);
  // Twice the corner radius of 16, which makes the strip's ends half circles.
  strip->setFixedHeight(32);
  strip->setFixedWidth(420);
  column->addWidget(strip);

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(makeButton("Plain", "vorell.capture", std::nullopt, std::nullopt)->glass());
  row->addWidget(makeButton("Words", "vorell.capture", QStringLiteral("Capture"), std::nullopt)->glass());
  row->addWidget(
      makeButton("Words first", "vorell.open.out", QStringLiteral("Open"), std::nullopt, false, true)->glass());
  row->addWidget(makeButton("Tinted", "vorell.check.circle", QStringLiteral("Done"), accentColor())->glass());
  row->addWidget(makeButton("Dimmed", "vorell.tool.blur", std::nullopt, std::nullopt, true)->glass());
  auto* disabled = makeButton("Disabled", "vorell.tool.block", QStringLiteral("Disabled"), std::nullopt);
  disabled->setEnabled(false);
  row->addWidget(disabled->glass());
  auto* pressed = makeButton("Pressed", "vorell.capture", QStringLiteral("Pressed"), std::nullopt);
  // Gives the pressed look without a mouse event.
  pressed->setDown(true);
  row->addWidget(pressed->glass());
  row->addStretch();
  column->addLayout(row);

  auto* sheetPiece = new GlassPiece(true, 22);
  auto* sheetFill = new SheetFill(22);
  auto* sheetText = new QLabel(QStringLiteral("A sheet piece"));
  setTextColor(sheetText, primaryTextColor());
  sheetText->setAlignment(Qt::AlignCenter);
  pinToEdges(sheetText, sheetFill, 0);
  sheetPiece->setContentView(sheetFill);
  sheetPiece->setFixedSize(260, 90);
  column->addWidget(sheetPiece);
  // Takes the size the layout asks for, since nobody resizes the sheet before it is painted.
  sheet->adjustSize();
  return sheet;
}

// A picture of the size holding the soft backdrop in the light or dark look,
// which stays in force for what is drawn over it.
QImage backdropPicture(bool dark, const QSize& size) {
  setDesktopAppearance(DesktopAppearance{dark, false});
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels until it is filled.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  SoftBackdrop backdrop;
  backdrop.resize(size);
  paintWidget(painter, &backdrop, QPoint(0, 0));
  return picture;
}

QImage reviewPicture(bool dark) {
  QImage picture = backdropPicture(dark, QSize(1100, 900));
  QPainter painter(&picture);

  auto buttons = buttonSheet();
  // Showing the sheet makes its layouts run; without that, the places read from it below would not
  // be settled.
  buttons->show();
  paintWidget(painter, buttons.get(), QPoint(0, 0));
  buttons->hide();
  {
    // The strip's glass is lighter than the backdrop in the light look and darker
    // in the dark one, and its words stand out from it.
    const QRect strip = placeOf(buttons->findChild<QWidget*>(QStringLiteral("reviewStrip")), buttons.get());
    // A deep copy, so pixels can be read while the painter is still at work on the picture itself.
    const QImage drawn = picture.copy();
    const int glass = lightnessAt(drawn, QPoint(strip.right() - 40, strip.center().y()));
    // Same column as the glass sample but 30 above the strip's top edge, so both see nearly the
    // same part of the backdrop.
    const int backdrop = lightnessAt(drawn, QPoint(strip.right() - 40, strip.top() - 30));
    if (dark) {
      EXPECT_LT(glass, backdrop) << "dark glass";
    } else {
      EXPECT_GT(glass, backdrop) << "light glass";
    }
    expectLegibleWords(drawn, placeOf(buttons->findChild<QWidget*>(QStringLiteral("reviewStripWords")), buttons.get()),
                       dark, "the strip's words");
  }

  NoticeCenter center(true);
  const std::vector<std::pair<NoticeKind, QString>> notices{
      {NoticeKind::success,
       phrase(u"已存到擷取資料夾：2026-12-16 03.41.20.png", u"Saved to the captures folder: 2026-12-16 03.41.20.png",
              currentInterfaceLanguage())},
      {NoticeKind::info, phrase(u"已取消延遲擷取", u"Delayed capture called off", currentInterfaceLanguage())},
      {NoticeKind::warning, QStringLiteral("The microphone is not allowed; recording without it")},
      {NoticeKind::failure, QStringLiteral("Capture failed: the screen could not be read. This line is long enough "
                                           "to wrap onto a second line inside the notice.")},
      {NoticeKind::working, QStringLiteral("Exporting the video…")}};
  // Running top edge of the next notice; it moves down by each panel's real height, as a wrapped
  // text makes its panel taller.
  int y = 360;
  for (const auto& [kind, text] : notices) {
    center.showNotice(text, kind, MessagePlace::bottom(), 60);
    // Asked for again after each notice, so the loop does not rely on the panel staying the same
    // object.
    GlassPanel* panel = center.noticePanel();
    paintWidget(painter, panel, QPoint(30, y));
    y += panel->height() + 4;
    // Short texts keep one line, the long failure wraps onto a second.
    const auto* words = panel->findChild<QLabel*>(QStringLiteral("noticeText"));
    // The label's height in lines. With a line spacing of 16, a height of 16 gives 1.0 and a
    // wrapped 32 gives 2.0, so 1.5 separates the two whatever the font.
    const double lines = words->height() / static_cast<double>(words->fontMetrics().lineSpacing());
    if (kind == NoticeKind::failure) {
      EXPECT_GT(lines, 1.5) << text.toStdString();
    } else {
      EXPECT_LT(lines, 1.5) << text.toStdString();
    }
  }

  // The opaque form, as a display without compositing shows it: only the glass's shape.
  setTranslucentWindowsOverride(false);
  center.showNotice(QStringLiteral("Opaque form without a compositing manager"), NoticeKind::info,
                    MessagePlace::bottom(), 60);
  GlassPanel* opaque = center.noticePanel();
  painter.save();
  // The mask is in the panel's own coordinates, so it is moved to the place of painting. What lies
  // outside it keeps the backdrop, as the desktop would show around a shaped window.
  painter.setClipRegion(opaque->mask().translated(600, 360));
  // A masked widget renders the mask's bounding box at the offset.
  opaque->render(&painter, QPoint(600, 360) + opaque->mask().boundingRect().topLeft(), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.restore();
  // The tip below and the pictures that follow are drawn in the translucent form again.
  setTranslucentWindowsOverride(true);

  // A hover tip under a button.
  QWidget host;
  host.resize(80, 60);
  auto* anchor = makeButton("Capture", "vorell.capture", std::nullopt, std::nullopt);
  auto* hostRow = new QHBoxLayout(&host);
  hostRow->addWidget(anchor->glass());
  host.show();
  paintWidget(painter, &host, QPoint(600, 420));
  HoverTip::shared().present(QStringLiteral("Capture an area"), anchor);
  // Centres the tip under the host, which is painted at x 600 and is 80 wide, so its middle is at
  // 640. For a tip 100 wide the left edge is 600 + 24 - 50 + 16 = 590, and 590 + 50 is 640 again.
  // Without a panel the picture just lacks the tip.
  if (GlassPanel* tip = HoverTip::shared().panel())
    paintWidget(painter, tip, QPoint(600 + 24 - tip->width() / 2 + 16, 470));
  HoverTip::shared().hide();
  // Ends the painting before the picture is handed to the caller.
  painter.end();
  return picture;
}

// The small controls, the field, the hiding choice and the builders, laid out
// as windows use them.
std::unique_ptr<QWidget> controlsSheet(HidingChoice& hiding) {
  auto sheet = std::make_unique<QWidget>();
  sheet->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(sheet.get());
  column->setContentsMargins(40, 30, 40, 30);
  column->setSpacing(22);

  // A launcher-like bar of captioned buttons, all as wide as the widest caption.
  const QStringList captions{QStringLiteral("Capture"), QStringLiteral("Delayed"), QStringLiteral("Grab Text"),
                             QStringLiteral("Capture and Mark Up")};
  const QStringList keys{QStringLiteral("Ctrl+Shift+1"), QString(), QStringLiteral("Ctrl+Shift+T"),
                         QStringLiteral("Ctrl+Shift+M")};
  // Builds the bar once for each value of the flag; the common width is worked out again each
  // time, as it depends on the flag too.
  for (bool floats : {false, true}) {
    const double width = widestCaptionWidth(captions, floats);
    auto* rowView = new QWidget;
    auto* row = new QHBoxLayout(rowView);
    row->setSpacing(6);
    for (int index = 0; index < captions.size(); ++index) {
      auto* captioned = new CaptionedButton(
          makeButton(captions[index], index == 0 ? "vorell.capture" : "vorell.open.out", std::nullopt,
                     index == 0 ? std::optional<NamedColor>(accentColor()) : std::nullopt),
          floats, width);
      captioned->setCaption(captions[index], index == 1 ? std::optional<QString>(QString()) : keys[index]);
      row->addWidget(captioned, 0, Qt::AlignTop);
    }
    row->addWidget(makeBarDivider(), 0, Qt::AlignVCenter);
    auto* plain = new CaptionedButton(makeButton("Library", "vorell.info", std::nullopt, std::nullopt), floats, width);
    // No key text at all, whereas the second button above passes an empty one, so the picture
    // shows both cases side by side.
    plain->setCaption(QStringLiteral("Library"), std::nullopt);
    row->addWidget(plain, 0, Qt::AlignTop);
    row->addStretch();
    column->addWidget(makeGlassBar(rowView, false, 10, 12, 10, 12));
  }

  // A strip of small controls: key caps, badges, a symbol button, a choice menu.
  auto* smallRow = new QHBoxLayout;
  smallRow->setSpacing(14);
  smallRow->addWidget(new KeyCaps(QStringLiteral("Ctrl+Alt+Shift+Super+A")));
  smallRow->addWidget(new KeyCaps(QStringLiteral("Ctrl+Page Down")));
  smallRow->addWidget(new IconBadge("vorell.capture", paletteBlue(), 26));
  smallRow->addWidget(new IconBadge("vorell.check.circle", successColor(), 26));
  smallRow->addWidget(new IconBadge("vorell.warning", warningColor(), 52));
  smallRow->addWidget(new SymbolButton("vorell.open.out", QStringLiteral("Open folder"), accentColor(),
                                       QStringLiteral("Open folder"), 13, 0, [] {}));
  smallRow->addWidget(
      new ChoiceMenu({QStringLiteral("Open the editor"), QStringLiteral("Mark up in place")}, 0, [](int) {}));
  smallRow->addStretch();
  column->addLayout(smallRow);

  // Fields, empty and filled, and the hiding choice on a strip.
  auto* empty = new GlassField(QStringLiteral("#RRGGBB"), 130);
  auto* filled = new GlassField(QStringLiteral("#RRGGBB"), 130);
  // Longer than a field 130 wide can show, so the picture tells how overflowing text is cut.
  filled->setText(QStringLiteral("#E53935 and a long tail of text"));
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(14);
  fieldRow->addWidget(empty);
  fieldRow->addWidget(filled);
  // controlsPicture looks for the block button by name and expects it to wear the chosen colour,
  // so this choice and that check belong together.
  hiding.markChosen(Annotation::Hiding::block, true);
  fieldRow->addWidget(hiding.view());
  auto* stripLabel = new QLabel(QStringLiteral("On a strip"));
  setTextColor(stripLabel, primaryTextColor());
  fieldRow->addWidget(makeGlassStrip({stripLabel, new KeyCaps(QStringLiteral("Ctrl+1"))}, 6, 12));
  fieldRow->addStretch();
  column->addLayout(fieldRow);

  // Two settings cards side by side, one with an explanation.
  auto* cards = new QHBoxLayout;
  cards->setSpacing(20);
  auto* folderLine = new QLabel(QStringLiteral("~/Pictures/Vorell"));
  setTextColor(folderLine, primaryTextColor());
  auto* soundLine = new QLabel(QStringLiteral("Play a sound after each capture"));
  setTextColor(soundLine, primaryTextColor());
  auto* first = makeSettingsSection(QStringLiteral("Captures"), {folderLine, soundLine},
                                    QStringLiteral("Pictures and videos are saved in this folder."));
  first->setFixedWidth(360);
  auto* afterLine = new ChoiceMenu({QStringLiteral("Open the editor"), QStringLiteral("Do nothing")}, 0, [](int) {});
  auto* second = makeSettingsSection(QStringLiteral("After capturing"), {afterLine}, std::nullopt);
  second->setFixedWidth(300);
  cards->addWidget(first, 0, Qt::AlignTop);
  cards->addWidget(second, 0, Qt::AlignTop);
  cards->addStretch();
  column->addLayout(cards);
  sheet->adjustSize();
  return sheet;
}

QImage controlsPicture(bool dark) {
  QImage picture = backdropPicture(dark, QSize(1100, 760));
  QPainter painter(&picture);

  // Declared before the sheet that holds its view: locals are destroyed in reverse order, so the
  // sheet goes first.
  HidingChoice hiding;
  auto controls = controlsSheet(hiding);
  controls->show();
  paintWidget(painter, controls.get(), QPoint(0, 0));
  {
    const QImage drawn = picture.copy();
    // The choice menu wears the look: a light face in light, a dark one in dark,
    // legible words, rounded corners.
    const QRect menu = placeOf(controls->findChild<ChoiceMenu*>(), controls.get());
    // Four pixels in from the left edge is on the face but before the title, whose area is taken
    // to start at ten.
    const int face = lightnessAt(drawn, QPoint(menu.left() + 4, menu.center().y()));
    if (dark) {
      EXPECT_LT(face, 110) << "the choice menu's face in the dark look";
    } else {
      EXPECT_GT(face, 200) << "the choice menu's face in the light look";
    }
    // With rounded corners, the pixel in the menu's outermost corner shows what lies behind it and
    // so differs from the face.
    EXPECT_NE(drawn.pixelColor(menu.topLeft()), drawn.pixelColor(QPoint(menu.left() + 4, menu.center().y())));
    expectLegibleWords(drawn, QRect(menu.left() + 10, menu.top() + 6, menu.width() - 40, 14), dark,
                       "the choice menu's title");

    // A glass field's shadow falls below it although the field is as tight as its glass.
    const QRect field = placeOf(controls->findChild<GlassField*>(), controls.get());
    // Near the field the shadow darkens the backdrop, and 18 below it has mostly faded. Comparing
    // two points under the same field avoids a fixed lightness, which would differ between the
    // looks.
    EXPECT_LT(lightnessAt(drawn, QPoint(field.center().x(), field.bottom() + 3)),
              lightnessAt(drawn, QPoint(field.center().x(), field.bottom() + 18)))
        << "the glass field's shadow";

    // The chosen hiding is the cyan button.
    const auto* block = controls->findChild<GlassButton*>(QStringLiteral("hidingBlock"));
    const QRect chosen = placeOf(block->glass(), controls.get());
    // Taken 6 in from the right end at mid-height, to hit the fill rather than the edge or the
    // symbol.
    const QColor cyan = drawn.pixelColor(QPoint(chosen.right() - 6, chosen.center().y()));
    // Allows hues from 171 to 201. A grey pixel has the hue -1 in Qt and fails here, while a pale
    // tint of the right hue is caught by the saturation check below.
    EXPECT_NEAR(cyan.hslHue(), 186, 15) << "the chosen hiding's fill";
    EXPECT_GT(cyan.hslSaturation(), 100);
  }

  // An explanation popover as its info button opens it, and one with a field and
  // texts in the three shared colours.
  if (auto* info = controls->findChild<InfoButton*>()) {
    info->showExplanation();
    if (Popover* popover = info->popover()) {
      // Where it opened on the screen, drawn at the same place over the sheet.
      paintWidget(painter, popover, popover->pos() - controls->mapToGlobal(QPoint(0, 0)));
      popover->close();
    }
  }
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(14, 12, 14, 14);
  // Holds pointers because a vector cannot store references, and the colour functions return
  // references to lasting objects. The order matters: the primary text has to stay second, as the
  // check below picks its label by index.
  for (const auto& [words, color] : std::vector<std::pair<QString, const NamedColor*>>{
           {QStringLiteral("Used lately"), &secondaryTextColor()},
           {QStringLiteral("Primary text in a popover"), &primaryTextColor()},
           {QStringLiteral("Faint text in a popover"), &faintTextColor()}}) {
    auto* label = new QLabel(words);
    setTextColor(label, *color);
    contentColumn->addWidget(label);
  }
  contentColumn->addWidget(new GlassField(QStringLiteral("#RRGGBB"), 150));
  auto* anchor = controls->findChild<GlassField*>();
  // The whole block depends on the popover having opened; without one its checks are skipped and
  // the picture is saved without it.
  if (Popover* popover = showPopover(content, anchor, PopoverEdge::maxY)) {
    paintWidget(painter, popover, QPoint(760, 560));
    const QImage drawn = picture.copy();
    const auto labels = content->findChildren<QLabel*>();
    // The popover is painted at an offset, so the same (760, 560) has to be passed here and for
    // the face below, or the samples would miss it.
    expectLegibleWords(drawn, placeOf(labels.at(1), popover, QPoint(760, 560)), dark, "a popover's primary text");
    // The popover casts a shadow below its face.
    const QRect face = placeOf(popover->face(), popover, QPoint(760, 560));
    // Compares 3 and 14 pixels below the face, not below the popover, whose own rectangle can
    // extend past the face to hold the shadow.
    EXPECT_LT(lightnessAt(drawn, QPoint(face.center().x(), face.bottom() + 3)),
              lightnessAt(drawn, QPoint(face.center().x(), face.bottom() + 14)))
        << "the popover's shadow";
    popover->close();
  }
  controls->hide();
  painter.end();
  return picture;
}

// Writes eight pictures: two languages times two looks, each with one sheet of glass pieces and
// notices and one of controls. The pixel checks inside the helpers count as part of this test.
TEST(InterfaceKitReviewTest, WritesPicturesOfTheLookForReviewByEye) {
  // Forces the translucent form, so the pictures do not depend on whether the display has a
  // compositing manager.
  setTranslucentWindowsOverride(true);
  const QDir folder = VorellTest::reviewFolder(QStringLiteral("interface-kit-review"));

  for (const auto& [language, code] : {std::pair(InterfaceLanguage::english, QStringLiteral("en")),
                                       std::pair(InterfaceLanguage::japanese, QStringLiteral("ja"))}) {
    // Lives for one round of the outer loop, so both looks are drawn in the same language.
    InterfaceLanguageOverride chosen(language);
    for (bool dark : {false, true}) {
      const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
      const QImage picture = reviewPicture(dark);
      // Look and language are both in the name, so no round overwrites the picture of another.
      const QString name = QStringLiteral("interface-kit-%1-%2.png").arg(look, code);
      ASSERT_TRUE(picture.save(folder.filePath(name))) << folder.filePath(name).toStdString();

      const QImage controls = controlsPicture(dark);
      const QString controlsName = QStringLiteral("interface-controls-%1-%2.png").arg(look, code);
      ASSERT_TRUE(controls.save(folder.filePath(controlsName))) << folder.filePath(controlsName).toStdString();
    }
  }
  // Back to the default look and to no override, as tests that run later in the same process share
  // these settings.
  setDesktopAppearance(DesktopAppearance{});
  setTranslucentWindowsOverride(std::nullopt);
}

}  // namespace
