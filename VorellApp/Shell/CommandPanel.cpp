/*
 * Makes one sheet window when the panel is constructed and refills its content on each build; open
 * and close only place, show and hide it. A pressed command or a chosen capture closes the sheet
 * first and then reaches the callback given at construction. items_ ties the commands to their
 * buttons, and refreshButtons reads isRecording and countdown, so a change to either shows after
 * the next refresh or open. isListing_ keeps the sheet up while the recent-captures menu is shown.
 * The callbacks given to the buttons, the menu and the press watch hold the panel through a
 * QPointer and do nothing once it is gone.
 */
#include "VorellApp/Shell/CommandPanel.h"

#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/FloatingWindow.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Shell/CommandButtonLook.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/CommandPanelPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellApp/Interface/Screens.h"

#include "VorellPlatform/Display/PointerPressWatch.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <variant>

namespace Vorell {

namespace {

constexpr std::size_t recentCount = 10;

// The order here is the order on the sheet, from left to right. A command in neither row gets no
// button and no entry in items_.
const std::array<Command, 5> firstRow{Command::capture, Command::markUp, Command::delayed, Command::grabText,
                                      Command::video};
const std::array<Command, 5> secondRow{Command::editor, Command::library, Command::folder, Command::bar,
                                       Command::settings};

}  // namespace

CommandPanel::Sheet::Sheet() {
  setObjectName(QStringLiteral("commandPanel"));
  makeFloatingWindow(this);
}

// Escape is used up only when onCancel is set; other keys, and Escape without it, go on to
// QWidget.
void CommandPanel::Sheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && onCancel) {
    onCancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CommandPanel::Sheet::paintEvent(QPaintEvent*) {
  // Without a compositing manager the glass needs a solid base, and the window is cut
  // to the glass's outline instead of showing its shadow margin.
  if (windowsCanBeTranslucent() || !glass) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor base = glassFillColor().current();
  // The fill colour may be see-through, and with no compositor nothing would be blended behind it,
  // so it is made fully opaque.
  base.setAlpha(255);
  painter.fillPath(GlassPainting::roundedRect(QRectF(glass->geometry()), glassCornerRadius), base);
}

// The mask follows the glass, so it is cut again at every new size. A region is made of whole
// pixels, which is why the outline is turned into an integer polygon.
void CommandPanel::Sheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (windowsCanBeTranslucent() || !glass) return;
  const QPainterPath outline = GlassPainting::roundedRect(QRectF(glass->geometry()), glassCornerRadius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

CommandPanel::CommandPanel(CaptureStore& store, SettingsStore& settings, std::function<void(Command)> onCommand,
                           OpenCallback onOpen, std::function<void()> onQuit)
    : store_(store),
      settings_(settings),
      onCommand_(std::move(onCommand)),
      onOpen_(std::move(onOpen)),
      onQuit_(std::move(onQuit)) {
  clock = steadySeconds;
  // The sheet has to exist before build, which puts its layout on it and sizes it.
  makeSheet();
  build();
}

// The sheet is a window without a parent, so nothing else deletes it. If it is already gone, the
// QPointer is null and the delete does nothing.
CommandPanel::~CommandPanel() {
  delete sheet_;
}

void CommandPanel::makeSheet() {
  sheet_ = new Sheet;
  QPointer<CommandPanel> panel(this);
  sheet_->onCancel = [panel] {
    if (panel) panel->close();
  };
}

void CommandPanel::build() {
  // The map points at buttons that are deleted just below, so it is emptied first.
  items_.clear();
  if (QLayout* old = sheet_->layout()) {
    // The old content goes with its layout; the sheet stays the same window.
    while (QLayoutItem* item = old->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    // A widget takes a new layout only after the old one is deleted; otherwise the layout made for
    // the sheet further down would not be installed.
    delete old;
  }
  // The key texts stand under the captions at the same width, so they count too.
  const QStringList captions = [this] {
    QStringList all;
    for (const std::string& label : allCommandLabels()) all << QString::fromStdString(label);
    for (Command command : allCommands) all << QString::fromStdString(commandLook(command, settings_, false, {}).keys);
    return all;
  }();
  // One width for all ten captions, measured over every label in the list and not only those on
  // show, so that a caption changing to another of these labels does not move the buttons.
  const double captionWidth = widestCaptionWidth(captions, true);

  const QString recentsTip =
      phrased(u"最近的擷取，點一個在編輯器開啟", u"The newest captures; choose one to open it in the editor");
  QPointer<CommandPanel> panel(this);
  recents_ = new SymbolButton("vorell.recent", phrased(u"最近擷取", u"Recent Captures"), primaryTextColor(), recentsTip,
                              12, FontWeight::medium, [panel] {
                                if (panel) panel->showRecents();
                              });
  recents_->setObjectName(QStringLiteral("commandPanel.recents"));
  const QString quitText = phrased(u"結束 Vorell", u"Quit Vorell");
  quit_ = new SymbolButton("vorell.power", quitText, primaryTextColor(), quitText, 12, FontWeight::medium, [panel] {
    if (!panel) return;
    // The sheet is hidden before the quit callback runs.
    panel->close();
    if (panel->onQuit_) panel->onQuit_();
  });
  quit_->setObjectName(QStringLiteral("commandPanel.quit"));

  auto* stack = new QWidget;
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(12);
  for (const auto& commands : {firstRow, secondRow}) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (Command command : commands) {
      auto* button = new GlassButton(QString(), [panel, command] {
        if (panel) panel->pressed(command);
      });
      button->setObjectName(QStringLiteral("commandPanel.") + QString::fromStdString(caseName(command)));
      auto* captioned = new CaptionedButton(button, true, captionWidth);
      row->addWidget(captioned, 0, Qt::AlignTop);
      items_[command] = captioned;
    }
    column->addLayout(row);
  }
  auto* footer = new QHBoxLayout;
  footer->addWidget(recents_);
  footer->addStretch(1);
  footer->addWidget(quit_);
  column->addLayout(footer);

  GlassPiece* piece = makeSheetPiece(stack, 22);
  auto* outer = new QVBoxLayout(sheet_);
  const int inset = static_cast<int>(commandPanelGlassInset);
  outer->setContentsMargins(inset, inset, inset, inset);
  outer->addWidget(piece);
  // Set before the sheet is sized, because the opaque painting and the mask do nothing without it.
  sheet_->glass = piece;

  // The captions are filled in before the size is taken, since the size hint depends on them.
  refreshButtons();
  sheet_->adjustSize();
  sheet_->resize(sheet_->sizeHint());
}

// Changes the looks in place, without making buttons anew, so pointers to them stay good. The same
// look gives the tip as the accessible name and the texts of the caption.
void CommandPanel::refreshButtons() {
  for (const auto& [command, captioned] : items_) {
    const CommandLook look = commandLook(command, settings_, isRecording, countdown);
    GlassButton* button = captioned->button();
    showCommandLook(*button, look, std::nullopt);
    button->setAccessibleName(QString::fromStdString(look.tip));
    captioned->setCaption(QString::fromStdString(look.label), QString::fromStdString(look.keys));
  }
}

// The buttons belong to the sheet's content; the pointers are good only until the next build.
std::map<Command, GlassButton*> CommandPanel::buttonsByCommand() const {
  std::map<Command, GlassButton*> buttons;
  for (const auto& [command, captioned] : items_) buttons[command] = captioned->button();
  return buttons;
}

SymbolButton* CommandPanel::recentsButton() const {
  return recents_;
}

SymbolButton* CommandPanel::quitButton() const {
  return quit_;
}

bool CommandPanel::isOpen() const {
  return sheet_ && sheet_->isVisible();
}

// Refreshes the buttons and the size first, because the place is worked out from the size. Called
// while the sheet is open, it moves the sheet, replaces the press watch and tells onShownChanged
// once more.
void CommandPanel::open(const QRectF& iconFrame) {
  // Captures and recordings leave the panel out.
  if (sheet_->windowHandle() == nullptr) sheet_->winId();
  registerOwnPanel(sheet_->windowHandle());
  refreshButtons();
  sheet_->adjustSize();

  // The icon's frame is turned from Qt's space into the placement space, the origin is chosen
  // there, and windowPosition turns it back for the move. The usable frame is that of the screen
  // under the icon's centre, so the sheet stays with its icon when there are several screens.
  const PlacementScreens space = currentPlacementScreens();
  const QRectF icon = space.toPlacement(iconFrame);
  const QSizeF size = sheet_->size();
  const std::optional<QRectF> usable = space.usableFrameUnder(icon.center());
  const QPointF origin = commandPanelOrigin(icon, size, usable);
  sheet_->move(space.windowPosition(origin, size).toPoint());
  sheet_->show();
  sheet_->raise();

  QPointer<CommandPanel> panel(this);
  outsideClicks_ = std::make_unique<VorellPlatform::PointerPressWatch>([panel] {
    if (panel) panel->outsidePress();
  });
  if (onShownChanged) onShownChanged(true);
}

void CommandPanel::outsidePress() {
  // The recent-captures menu is ours; presses in it or in the panel are no press elsewhere.
  if (isListing_ || !isOpen()) return;
  // Both are in Qt's global coordinates. The frame includes the clear margin around the glass, so
  // a press on that margin counts as inside.
  if (sheet_->frameGeometry().contains(QCursor::pos())) return;
  close();
}

void CommandPanel::close() {
  // A second call does nothing, so onShownChanged(false) and onClose come once for each closing.
  // Pressed commands can therefore call close without checking.
  if (!isOpen()) return;
  outsideClicks_.reset();
  HoverTip::shared().hide();
  sheet_->hide();
  // Stored before the callbacks, so that they already read the new time from closedAt.
  closedAt_ = clock();
  if (onShownChanged) onShownChanged(false);
  if (onClose) onClose();
}

std::vector<CommandPanel::RecentEntry> CommandPanel::recentEntries() const {
  std::vector<RecentEntry> entries;
  auto listed = store_.items(recentCount);
  // A failed listing gives the same empty list as an empty folder; the menu then reads the same,
  // and only the log tells them apart.
  if (const auto* failure = std::get_if<CaptureStore::Failure>(&listed)) {
    logError("recent captures: the captures folder could not be listed: " + failure->description());
    return entries;
  }
  for (const CaptureItem& item : std::get<std::vector<CaptureItem>>(listed)) {
    entries.push_back({QString::fromStdString(item.url.filename().string()), item.url, item.kind});
  }
  return entries;
}

QMenu* CommandPanel::makeRecentsMenu() {
  auto* menu = new QMenu;
  menu->setObjectName(QStringLiteral("commandPanel.recentsMenu"));
  const std::vector<RecentEntry> entries = recentEntries();
  // Symbols are drawn at no less than twice their size, even on a screen with ratio 1.
  const double ratio = qApp ? std::max(qApp->devicePixelRatio(), 2.0) : 2.0;
  QPointer<CommandPanel> panel(this);
  for (const RecentEntry& entry : entries) {
    const bool video = entry.kind == CaptureItem::Kind::video;
    QAction* action = menu->addAction(entry.title);
    // Without a symbol image the entry keeps its title alone.
    if (auto symbol = symbolImage(video ? "vorell.film" : "vorell.picture", 17, 1, 13, ratio)) {
      QImage shown = tintedSymbol(*symbol, (video ? palettePurple() : paletteGreen()).current());
      // Makes the picture as wide as the symbol's side in logical pixels: 34 pixels with a side of
      // 17 give a ratio of 2.
      shown.setDevicePixelRatio(shown.width() / symbol->side);
      action->setIcon(QIcon(QPixmap::fromImage(shown)));
    }
    action->setData(QString::fromStdString(entry.url.string()));
    connect(action, &QAction::triggered, this, [panel, url = entry.url] {
      if (panel) panel->openRecent(url);
    });
  }
  // The line that stands for an empty list is disabled, so it cannot be chosen.
  if (entries.empty()) menu->addAction(phrased(u"尚無擷取", u"No Captures Yet"))->setEnabled(false);
  return menu;
}

void CommandPanel::showRecents() {
  if (!recents_) return;
  QMenu* menu = makeRecentsMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup returns at once, so the flag is set before it and cleared only when the menu hides.
  // Without it, a press in the menu, which reaches outside the sheet, would close the panel.
  isListing_ = true;
  QPointer<CommandPanel> panel(this);
  connect(menu, &QMenu::aboutToHide, this, [panel] {
    if (panel) panel->isListing_ = false;
  });
  menu->popup(recents_->mapToGlobal(QPoint(0, recents_->height() + 6)));
}

// Closes first, so the command starts with the sheet already hidden.
void CommandPanel::pressed(Command command) {
  close();
  if (onCommand_) onCommand_(command);
}

void CommandPanel::openRecent(const std::filesystem::path& url) {
  // An empty path leaves the panel open and calls nothing.
  if (url.empty()) return;
  close();
  if (onOpen_) onOpen_(url);
}

}  // namespace Vorell
