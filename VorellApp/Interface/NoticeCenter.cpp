/*
 * Shows one short message at a time in a floating panel and takes it away after its time. Every
 * request passes through showNotice, which records and logs it, then replaces the panel if showing
 * is on. A generation number, raised with each shown notice, ties the delayed hide and the
 * hourglass timer to their own notice, so a late timer leaves a newer panel alone. Widgets
 * registered as keep-clear views supply rectangles that the placement is given when a panel is
 * positioned. The free functions at the end forward to the shared centre.
 */
#include "VorellApp/Interface/NoticeCenter.h"

#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Interface/TextWidth.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double noticeMargin = 10;
constexpr int lineWidth = 480;

// Read once, when shared() builds the centre, and copied into it.
bool& noticesShownInThisRun() {
  static bool shown = false;
  return shown;
}

// Renders at a pixel ratio of 2 or more, even on a screen of ratio 1 or before the application
// object exists. An unknown symbol gives a null image, which leaves the label empty.
QImage noticeSymbol(std::string_view name) {
  const double ratio = std::max(qApp ? qApp->devicePixelRatio() : 1.0, 2.0);
  if (auto symbol = symbolImage(name, 21, 1.0, 16, ratio)) return tintedSymbol(*symbol, onColorForeground().current());
  return QImage();
}

}  // namespace

// The returned widget has no parent, so the caller must hand it to an owner. The object name
// "noticeSymbol" is also what workingNoticeTick searches for; change both together.
QWidget* buildNoticeContent(const QString& text, NoticeKind kind) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("noticeContent"));
  auto* stack = new QHBoxLayout(content);
  stack->setSpacing(10);
  stack->setContentsMargins(18, 11, 22, 11);

  auto* image = new QLabel;
  image->setObjectName(QStringLiteral("noticeSymbol"));
  image->setPixmap(QPixmap::fromImage(noticeSymbol(noticeSymbolName(kind))));
  image->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  stack->addWidget(image, 0, Qt::AlignVCenter);

  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("noticeText"));
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), 14.5, FontWeight::medium));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, onColorForeground().current());
  label->setPalette(palette);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setWordWrap(true);
  // Long texts wrap at the line width; the panel grows in height instead.
  const int width = wrappingLabelWidth(*label, lineWidth);
  label->setFixedSize(width, label->heightForWidth(width));
  stack->addWidget(label, 1, Qt::AlignVCenter);
  return content;
}

NoticeCenter::NoticeCenter(bool shown) : shown_(shown) {
  workingTimer_.setInterval(workingTickMilliseconds);
  connect(&workingTimer_, &QTimer::timeout, this, &NoticeCenter::workingNoticeTick);
}

NoticeCenter::~NoticeCenter() {
  delete noticePanel_;
}

NoticeCenter& NoticeCenter::shared() {
  // Decided on first use and kept for the whole run.
  static NoticeCenter* center = new NoticeCenter(noticesShownInThisRun());
  return *center;
}

// Has no effect on a shared centre that already exists.
void showNoticesInThisRun() {
  noticesShownInThisRun() = true;
}

// Clears the pointer at once but deletes the panel only when control is back in the event loop, so
// a new panel can take its place in the same call.
void NoticeCenter::hidePanel() {
  if (!noticePanel_) return;
  noticePanel_->hide();
  noticePanel_->deleteLater();
  noticePanel_ = nullptr;
}

// Recording and logging come before the shown_ test, so a centre that shows nothing still reports
// its last notice. In that case the generation does not change and no timer starts.
void NoticeCenter::showNotice(const QString& text, NoticeKind kind, const MessagePlace& place, double seconds) {
  lastNoticeText_ = text;
  lastNoticePlace_ = place;
  lastNoticeIsWorking_ = kind == NoticeKind::working;
  if (noticeLogsAsError(kind)) {
    logError(text.toStdString());
  } else {
    log(text.toStdString());
  }
  if (!shown_) return;

  hidePanel();
  // The number this notice's hide timer must still find. If notice 1 is due to go after 4 seconds
  // and notice 2 comes after 2, the first timer finds 2 instead of 1 and does nothing.
  const std::uint64_t generation = ++noticeGeneration_;

  QWidget* content = buildNoticeContent(text, kind);
  GlassPanel* panel = makeGlassPanel(content, noticeRoleColor(kind).withAlpha(0.86), std::nullopt, true);
  panel->setObjectName(QStringLiteral("noticePanel"));
  panel->setTakesScreenUnderneath(false);

  const PlacementScreens space = currentPlacementScreens();
  const QSizeF size(panel->size());
  // The origin is worked out in placement space and has to be converted to a window position
  // before the move. Moving before show() keeps the panel from appearing elsewhere first.
  const QPointF origin =
      placeMessage(place, space.messageScreens(), keepClearRects(space), size, pointerLocation(space), noticeMargin);
  panel->move(space.windowPosition(origin, size).toPoint());
  panel->show();
  panel->raise();
  noticePanel_ = panel;

  // A negative time becomes 0, which hides the panel on a coming turn of the event loop. The upper
  // limit of one day gives 86,400,000 milliseconds, which fits an int.
  const auto milliseconds = static_cast<int>(std::clamp(seconds, 0.0, 86400.0) * 1000);
  QTimer::singleShot(milliseconds, this, [this, generation] {
    if (noticeGeneration_ == generation) hidePanel();
  });
}

void NoticeCenter::showWorkingNotice(const QString& text) {
  showNotice(text, NoticeKind::working, MessagePlace::bottom(), workingNoticeSeconds);
  // Must follow showNotice, which raises the generation; copied earlier, the number would be out
  // of date and the first tick would stop the timer.
  workingGeneration_ = noticeGeneration_;
  workingFlip_ = false;
  workingSymbol_ = noticeSymbolName(NoticeKind::working);
  if (shown_) workingTimer_.start();
}

// The timer is stopped from here rather than by whoever replaces or hides the panel: the first
// tick that finds another generation, no panel or no symbol label ends it.
void NoticeCenter::workingNoticeTick() {
  QLabel* image = noticePanel_ ? noticePanel_->findChild<QLabel*>(QStringLiteral("noticeSymbol")) : nullptr;
  if (noticeGeneration_ != workingGeneration_ || !noticePanel_ || !image) {
    workingTimer_.stop();
    return;
  }
  // The notice opens with the plain hourglass, so the first tick shows the low one, the second the
  // plain one again; a full cycle takes two ticks, 1200 milliseconds.
  const bool wasFlipped = workingFlip_;
  workingFlip_ = !workingFlip_;
  workingSymbol_ = wasFlipped ? "vorell.hourglass" : "vorell.hourglass.low";
  image->setPixmap(QPixmap::fromImage(noticeSymbol(workingSymbol_)));
}

// Does nothing once another kind of notice has followed, so a result shown before the work is
// wound up stays. Raising the generation makes the pending hide timer stale.
void NoticeCenter::hideWorkingNotice() {
  if (!lastNoticeIsWorking_) return;
  lastNoticeIsWorking_ = false;
  ++noticeGeneration_;
  hidePanel();
}

// Entries of destroyed views are dropped here, on the next addition; keepClearRects is const and
// merely skips them. Adding a view twice keeps one entry.
void NoticeCenter::addKeepClearView(QWidget* view) {
  std::erase_if(keepClearViews_, [](const QPointer<QWidget>& entry) { return entry.isNull(); });
  const bool known = std::any_of(keepClearViews_.begin(), keepClearViews_.end(),
                                 [view](const QPointer<QWidget>& entry) { return entry == view; });
  if (!known) keepClearViews_.emplace_back(view);
}

std::vector<QRectF> NoticeCenter::keepClearRects(const PlacementScreens& space) const {
  std::vector<QRectF> rects;
  for (const auto& entry : keepClearViews_) {
    const QWidget* view = entry.data();
    if (!view) continue;
    const QWidget* window = view->window();
    if (!window || !window->isVisible() || window->isMinimized()) continue;
    // A window that is covered or off the desktop is not exposed.
    const QWindow* handle = window->windowHandle();
    if (!handle || !handle->isExposed()) continue;
    if (!view->isVisible()) continue;
    // The part not clipped by parents, in the view's own coordinates, so a view scrolled out of
    // sight takes up no room. A region of several pieces counts as the one rectangle around them.
    const QRect visible = view->visibleRegion().boundingRect();
    if (visible.isEmpty()) continue;
    rects.push_back(placementRect(space, view, visible));
  }
  return rects;
}

void showNotice(const QString& text, NoticeKind kind, const MessagePlace& place, double seconds) {
  NoticeCenter::shared().showNotice(text, kind, place, seconds);
}
void showWorkingNotice(const QString& text) {
  NoticeCenter::shared().showWorkingNotice(text);
}
void hideWorkingNotice() {
  NoticeCenter::shared().hideWorkingNotice();
}
std::vector<QRectF> keepClearRects() {
  return NoticeCenter::shared().keepClearRects(currentPlacementScreens());
}

// Translates the document's notice kinds, which have no working state, into the centre's. A value
// outside the enum stays info.
void showEditorNotice(const EditorNotice& notice) {
  NoticeKind kind = NoticeKind::info;
  switch (notice.kind) {
    case EditorNotice::Kind::success:
      kind = NoticeKind::success;
      break;
    case EditorNotice::Kind::info:
      kind = NoticeKind::info;
      break;
    case EditorNotice::Kind::warning:
      kind = NoticeKind::warning;
      break;
    case EditorNotice::Kind::failure:
      kind = NoticeKind::failure;
      break;
  }
  showNotice(QString::fromStdString(notice.text), kind, MessagePlace::bottom(), notice.seconds);
}

}  // namespace Vorell
