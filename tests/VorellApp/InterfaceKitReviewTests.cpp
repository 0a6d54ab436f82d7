#include "Interface/Appearance.h"
#include "Interface/Glass.h"
#include "Interface/GlassButton.h"
#include "Interface/GlassFill.h"
#include "Interface/GlassPanel.h"
#include "Interface/GlassPiece.h"
#include "Interface/HoverTip.h"
#include "Interface/InterfaceColors.h"
#include "Interface/Notices.h"
#include "Interface/SheetFill.h"
#include "Interface/SoftBackdrop.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

// Where the pictures for review by eye go: VORELL_REVIEW_DIR, else a folder
// beside the test program.
QDir reviewFolder() {
  QString path = qEnvironmentVariable("VORELL_REVIEW_DIR");
  if (path.isEmpty()) path = QCoreApplication::applicationDirPath() + QStringLiteral("/interface-kit-review");
  QDir().mkpath(path);
  return QDir(path);
}

// Paints a widget tree, its own background left out, onto the painter.
void paintWidget(QPainter& painter, QWidget* widget, const QPoint& at) {
  widget->render(&painter, at, QRegion(), QWidget::DrawChildren);
}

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
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(28);

  auto* strip = new GlassPiece(false, 16);
  auto* stripFill = new GlassFill(glassFillColor());
  stripFill->setCornerRadius(16);
  auto* stripRow = new QHBoxLayout(stripFill);
  stripRow->setContentsMargins(12, 0, 12, 0);
  stripRow->setSpacing(6);
  auto* label = new QLabel(QStringLiteral("Glass strip"));
  QPalette text = label->palette();
  text.setColor(QPalette::WindowText, primaryTextColor().current());
  label->setPalette(text);
  stripRow->addWidget(label);
  stripRow->addStretch();
  strip->setContentView(stripFill);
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
  pressed->setDown(true);
  row->addWidget(pressed->glass());
  row->addStretch();
  column->addLayout(row);

  auto* sheetPiece = new GlassPiece(true, 22);
  auto* sheetFill = new SheetFill(22);
  auto* sheetText = new QLabel(QStringLiteral("A sheet piece"));
  sheetText->setPalette(text);
  sheetText->setAlignment(Qt::AlignCenter);
  pinToEdges(sheetText, sheetFill, 0);
  sheetPiece->setContentView(sheetFill);
  sheetPiece->setFixedSize(260, 90);
  column->addWidget(sheetPiece);
  sheet->adjustSize();
  return sheet;
}

QImage reviewPicture(bool dark) {
  setDesktopAppearance(DesktopAppearance{dark, false});
  const QSize size(1100, 900);
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);

  SoftBackdrop backdrop;
  backdrop.resize(size);
  paintWidget(painter, &backdrop, QPoint(0, 0));

  auto buttons = buttonSheet();
  buttons->show();
  paintWidget(painter, buttons.get(), QPoint(0, 0));
  buttons->hide();

  NoticeCenter center(true);
  const std::vector<std::pair<NoticeKind, QString>> notices{
      {NoticeKind::success, QStringLiteral("Saved to Captures as 2026-12-16 03.41.20.png")},
      {NoticeKind::info, QStringLiteral("Copied the text")},
      {NoticeKind::warning, QStringLiteral("The microphone is not allowed; recording without it")},
      {NoticeKind::failure, QStringLiteral("Capture failed: the screen could not be read. This line is long enough "
                                           "to wrap onto a second line inside the notice.")},
      {NoticeKind::working, QStringLiteral("Exporting the video…")}};
  int y = 360;
  for (const auto& [kind, text] : notices) {
    center.showNotice(text, kind, MessagePlace::bottom(), 60);
    GlassPanel* panel = center.noticePanel();
    paintWidget(painter, panel, QPoint(30, y));
    y += panel->height() + 4;
  }

  // The opaque form, as a display without compositing shows it: only the glass's shape.
  setTranslucentWindowsOverride(false);
  center.showNotice(QStringLiteral("Opaque form without a compositing manager"), NoticeKind::info,
                    MessagePlace::bottom(), 60);
  GlassPanel* opaque = center.noticePanel();
  painter.save();
  painter.setClipRegion(opaque->mask().translated(600, 360));
  // A masked widget renders the mask's bounding box at the offset.
  opaque->render(&painter, QPoint(600, 360) + opaque->mask().boundingRect().topLeft(), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.restore();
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
  if (GlassPanel* tip = HoverTip::shared().panel())
    paintWidget(painter, tip, QPoint(600 + 24 - tip->width() / 2 + 16, 470));
  HoverTip::shared().hide();
  painter.end();
  return picture;
}

TEST(InterfaceKitReviewTest, WritesPicturesOfTheLookForReviewByEye) {
  setTranslucentWindowsOverride(true);
  const QDir folder = reviewFolder();

  for (bool dark : {false, true}) {
    const QImage picture = reviewPicture(dark);
    const QString name = dark ? QStringLiteral("interface-kit-dark.png") : QStringLiteral("interface-kit-light.png");

    ASSERT_TRUE(picture.save(folder.filePath(name))) << folder.filePath(name).toStdString();
    // Not blank: the backdrop's gradient spans more than one colour.
    EXPECT_NE(picture.pixel(5, 5), picture.pixel(1095, 895));
  }
  setDesktopAppearance(DesktopAppearance{});
  setTranslucentWindowsOverride(std::nullopt);
}

}  // namespace
