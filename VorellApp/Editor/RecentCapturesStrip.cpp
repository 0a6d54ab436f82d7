/*
 * Shows a list of recent captures beside the editor's workspace and steps through it. Clicks,
 * buttons, shortcuts and drags lead to calls on the host, which opens, trashes and loads captures.
 * The strip keeps its own width and hidden state, reads both from the defaults when built and
 * writes them back on change. Stepping and removal ask the host afterwards which capture is shown
 * and mark that one in the grid.
 */
#include "VorellApp/Editor/RecentCapturesStrip.h"

#include "VorellApp/Editor/ResizeHandle.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Library/RecentCaptures.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace Vorell {

// One host shared by every strip built without its own, so the constructor never leaves host_ null
// and later calls need no check.
RecentCapturesHost& RecentCapturesHost::none() {
  static RecentCapturesHost host;
  return host;
}

namespace {

// Goes through portable text, which Qt parses the same way in every interface language. The keys
// are those of the action's default combination.
QKeySequence keysOf(ShortcutAction action) {
  return QKeySequence::fromString(QString::fromStdString(defaultCombo(action).displayText()),
                                  QKeySequence::PortableText);
}

}  // namespace

RecentCapturesStrip::RecentCapturesStrip(RecentCapturesHost* host, std::shared_ptr<Defaults> defaults, QWidget* parent)
    : QWidget(parent),
      host_(host ? host : &RecentCapturesHost::none()),
      defaults_(std::move(defaults)),
      history_(new CaptureGridView) {
  setObjectName(QStringLiteral("vorell.history"));
  const InterfaceLanguage language = currentInterfaceLanguage();
  // The callbacks below hold this pointer instead of the bare this. It turns null when the strip
  // is destroyed, so a late call does nothing.
  QPointer<RecentCapturesStrip> strip(this);

  history_->setMaximumColumns(RecentCaptures::columns);
  history_->onClick = [strip](const CaptureItem& item, int) {
    if (strip) strip->host_->openFromHistory(item);
  };
  history_->onTrash = [strip](const CaptureItem& item) {
    if (strip) strip->host_->trash(item);
  };

  title_ = new QLabel(phrase(u"最近擷取", u"Recent", language));
  title_->setObjectName(QStringLiteral("vorell.history.title"));
  title_->setFont(interfaceFont(false, language, 12, FontWeight::semibold));
  setTextColor(title_, secondaryTextColor());

  previousButton_ =
      new SymbolButton("vorell.up", std::nullopt, accentColor(), phrase(u"上一個擷取", u"Previous capture", language),
                       12, FontWeight::medium, [strip] {
                         if (strip) strip->showPreviousCapture();
                       });
  previousButton_->setObjectName(QStringLiteral("vorell.history.previous"));
  previousButton_->setToolTip(previousButton_->accessibleDescription());
  nextButton_ = new SymbolButton("vorell.down", std::nullopt, accentColor(),
                                 phrase(u"下一個擷取", u"Next capture", language), 12, FontWeight::medium, [strip] {
                                   if (strip) strip->showNextCapture();
                                 });
  nextButton_->setObjectName(QStringLiteral("vorell.history.next"));
  nextButton_->setToolTip(nextButton_->accessibleDescription());

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->setContentsMargins(14, 0, 14, 0);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(previousButton_);
  header->addWidget(nextButton_);

  browse_ = new SymbolButton("vorell.library", phrase(u"全部擷取…", u"All Captures…", language), accentColor(),
                             phrase(u"瀏覽資料夾裡的所有擷取", u"Browse every capture in the folder", language), 12,
                             FontWeight::medium, [strip] {
                               if (strip) strip->host_->showLibrary();
                             });
  browse_->setObjectName(QStringLiteral("vorell.history.browse"));
  browse_->setToolTip(browse_->accessibleDescription());

  auto* fill = new GlassFill(editorStripFillColor());
  fill->setCornerRadius(18);
  auto* column = new QVBoxLayout(fill);
  column->setSpacing(8);
  column->setContentsMargins(0, 12, 0, 12);
  column->addLayout(header);
  column->addWidget(history_, 1);
  column->addWidget(browse_, 0, Qt::AlignHCenter);
  // The same radius as the fill, so both pieces round their corners alike.
  auto* glass = new GlassPiece(false, 18);
  glass->setContentView(fill);

  handle_ = new ResizeHandle(phrase(u"拖曳以調整寬度", u"Drag to change the width", language));
  handle_->onDrag = [strip](double dx) {
    if (strip) strip->resizeHistoryStrip(dx);
  };
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(handle_);
  row->addWidget(glass, 1);

  previous_ = new QAction(this);
  previous_->setObjectName(QStringLiteral("vorell.history.previousAction"));
  previous_->setShortcut(keysOf(ShortcutAction::previousCapture));
  previous_->setShortcutContext(Qt::WindowShortcut);
  connect(previous_, &QAction::triggered, this, &RecentCapturesStrip::showPreviousCapture);
  next_ = new QAction(this);
  next_->setObjectName(QStringLiteral("vorell.history.nextAction"));
  next_->setShortcut(keysOf(ShortcutAction::nextCapture));
  next_->setShortcutContext(Qt::WindowShortcut);
  connect(next_, &QAction::triggered, this, &RecentCapturesStrip::showNextCapture);
  // A shortcut works only once its action belongs to a widget. The window context lets it fire
  // while the focus is elsewhere in the window.
  addAction(previous_);
  addAction(next_);

  std::optional<double> stored;
  // The key is looked up first, so a width that was never saved reaches storedWidth as empty and
  // not as a number.
  if (defaults_->object(RecentCaptures::widthKey)) stored = defaults_->doubleForKey(RecentCaptures::widthKey);
  width_ = RecentCaptures::storedWidth(stored);
  hidden_ = defaults_->boolForKey(RecentCaptures::hiddenKey);
  // width_ leaves out the drag handle, which is added here. A width_ of 200.7 with a handle of 8
  // gives 208, while width_ itself keeps its fraction.
  setFixedWidth(static_cast<int>(width_) + handle_->width());
  setVisible(!hidden_);
}

// Only the first RecentCaptures::listed items are kept, so the caller's order decides which ones
// stay. Stepping and removal read this shortened list back from the grid.
void RecentCapturesStrip::refreshHistory(std::vector<CaptureItem> items) {
  if (items.size() > RecentCaptures::listed) items.resize(RecentCaptures::listed);
  history_->setItems(std::move(items));
  history_->reloadData();
  history_->setMarkedURL(host_->shownCapture());
}

// Picks where a step starts. With A, B and C listed and A shown, a step to B that fails leaves A
// shown; the next step then starts at B and reaches C. Had B opened, the shown capture would
// differ from the one noted, and the step would start from what is shown.
std::optional<CaptureItem> RecentCapturesStrip::neighbour(int offset) const {
  const auto shown = host_->shownCapture();
  const auto standardised = [](const std::optional<std::filesystem::path>& url) {
    return url ? std::optional(RecentCaptures::standardisedPath(*url)) : std::nullopt;
  };
  // A capture that did not open is stepped past, not run into again.
  const auto& items = history_->items();
  // Paths are standardised so that two spellings of one file match, and two empty ones match too.
  // The lookup with offset 0 must also find an item for steppedTo_, else the step starts from the
  // shown capture.
  if (steppedTo_ && standardised(shown) == standardised(shownWhenStepped_) &&
      RecentCaptures::neighbour(items, steppedTo_, 0)) {
    return RecentCaptures::neighbour(items, steppedTo_, offset);
  }
  return RecentCaptures::neighbour(items, shown, offset);
}

void RecentCapturesStrip::stepCapture(int offset) {
  const auto item = neighbour(offset);
  if (!item) {
    systemBeep();
    return;
  }
  // Both notes are taken before opening, since opening may change what the host shows. Noted
  // afterwards, a capture that opened would look like one that failed.
  shownWhenStepped_ = host_->shownCapture();
  steppedTo_ = item->url;
  host_->openFromHistory(*item);
  // The mark follows what the host shows now, but the scroll goes to the capture asked for, even
  // if it did not open.
  history_->setMarkedURL(host_->shownCapture());
  history_->scrollTo(item->url);
}

// Tries the candidates in order and stops at the first that loads. They are worked out once, from
// the list and the capture shown on entry. When there are none, or none loads, the host takes down
// and closes.
void RecentCapturesStrip::showNeighbourAfterRemoval() {
  for (const CaptureItem& candidate :
       RecentCaptures::candidatesAfterRemoval(history_->items(), host_->shownCapture())) {
    if (host_->loadAfterRemoval(candidate)) {
      history_->setMarkedURL(host_->shownCapture());
      history_->scrollTo(candidate.url);
      return;
    }
  }
  host_->takeDownAndClose();
}

// Runs for each drag step, so the width is saved and the workspace laid out during the drag, not
// just at its end.
void RecentCapturesStrip::resizeHistoryStrip(double dx) {
  width_ = RecentCaptures::draggedWidth(width_, dx);
  setFixedWidth(static_cast<int>(width_) + handle_->width());
  defaults_->setDouble(RecentCaptures::widthKey, width_);
  layoutWorkspace();
}

// width_ is left alone, so showing the strip again brings back the width it had.
void RecentCapturesStrip::toggleHistory() {
  hidden_ = !hidden_;
  setVisible(!hidden_);
  defaults_->setBool(RecentCaptures::hiddenKey, hidden_);
  layoutWorkspace();
}

void RecentCapturesStrip::layoutWorkspace() {
  // The hidden state goes along with the width, because width_ keeps its value while the strip
  // takes no room.
  host_->layoutWorkspace(RecentCaptures::workspaceTrailing(hidden_, width_));
}

}  // namespace Vorell
