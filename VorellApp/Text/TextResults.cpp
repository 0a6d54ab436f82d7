/*
 * Turns a picture into text and shows text in an editable window with copy, save and one optional
 * extra action. Recognition runs on the global thread pool and passes its outcome to a callback;
 * the window side starts at `copyRecognizedText`, which fills the clipboard, builds a controller,
 * makes it the shown one and presents it. One static pointer owns the shown controller, and the
 * controller owns its window, so closing the window or replacing the controller leads to both
 * being released.
 */
#include "VorellApp/Text/TextResults.h"

#include "VorellApp/Interface/FilePanel.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/ModalRun.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Timing/RunAfterDelay.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"
#include "VorellCore/Text/RecognitionLanguages.h"
#include "VorellCore/Text/TextAssembly.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "VorellPlatform/Text/TextRecognizer.h"

namespace Vorell::TextResults {

namespace {

// Holds the owning reference that keeps a controller alive after the function that made it
// returns; null means that no text window is shown.
std::shared_ptr<Controller>& shownController() {
  static std::shared_ptr<Controller> controller;
  return controller;
}

std::shared_ptr<VorellPlatform::Pasteboard>& pasteboardInUse() {
  static std::shared_ptr<VorellPlatform::Pasteboard> pasteboard;
  return pasteboard;
}

void notice(std::string_view traditionalChinese, std::string_view english, NoticeKind kind, double seconds) {
  showNotice(QString::fromStdString(phrased(traditionalChinese, english)), kind, MessagePlace::bottom(), seconds);
}

QString countText(const QString& text) {
  const std::string count = std::to_string(TextAssembly::characterCount(text));
  return QString::fromStdString(phrased(count + " 個字", count + " characters"));
}

}  // namespace

Recognized recognizeText(const std::vector<std::string>& wantedLanguages, const QImage& picture,
                         VorellPlatform::TextRecognizer& recognizer, const std::string& ownLanguage) {
  // At most two attempts are made: the first with the languages chosen from those the recognizer
  // supports, the second, after missing language data, with what `withoutMissing` leaves.
  const auto languages = RecognitionLanguages::choose(wantedLanguages, recognizer.supportedLanguages());
  auto read = recognizer.recognize(picture, languages);
  if (const auto* error = std::get_if<TextRecognitionError>(&read);
      error && error->kind == TextRecognitionError::languageDataMissing) {
    // With no own language given, the first wanted one stands in: an empty `ownLanguage` and
    // wanted "ja", "en" give "ja". If both are empty it stays empty.
    const std::string own = ownLanguage.empty() && !wantedLanguages.empty() ? wantedLanguages.front() : ownLanguage;
    const auto left = RecognitionLanguages::withoutMissing(languages, *error, own);
    // With no language left a second attempt has nothing to read with, so the first error is the
    // answer.
    if (left.empty()) return *error;
    read = recognizer.recognize(picture, left);
  }
  // Catches a first error of another kind as well as any error of the second attempt; data missing
  // again is reported, not retried.
  if (const auto* error = std::get_if<TextRecognitionError>(&read)) return *error;
  return TextAssembly::assemble(std::get<std::vector<TextFragment>>(read));
}

void recognize(const QImage& picture, std::function<void(Recognized)> done,
               std::shared_ptr<VorellPlatform::TextRecognizer> recognizer) {
  if (!recognizer) recognizer = VorellPlatform::TextRecognizer::shared();
  // The language is read here, before the job starts, so a change of interface language during
  // recognition does not affect this run.
  const InterfaceLanguage language = currentInterfaceLanguage();
  const auto wanted = language.recognitionLanguages();
  const std::string own = RecognitionLanguages::own(language);
  // The job holds its own copies of the picture and the languages and a share of the recognizer,
  // so the caller may let go of them as soon as this returns.
  QThreadPool::globalInstance()->start([wanted, own, picture, recognizer, done = std::move(done)]() mutable {
    auto result = recognizeText(wanted, picture, *recognizer, own);
    // `done` is handed on through `runAfterDelay` rather than called inside the pool job. Both it
    // and the result are moved, which is why the lambdas are mutable; each can run just once.
    runAfterDelay(0, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  });
}

void prepare(std::shared_ptr<VorellPlatform::TextRecognizer> recognizer) {
  if (!recognizer) recognizer = VorellPlatform::TextRecognizer::shared();
  const auto wanted = currentInterfaceLanguage().recognitionLanguages();
  QThreadPool::globalInstance()->start([wanted, recognizer] {
    // Makes the same language choice as the first attempt in `recognizeText`, so that what is
    // prepared matches what will be asked for.
    recognizer->prepare(RecognitionLanguages::choose(wanted, recognizer->supportedLanguages()));
  });
}

VorellPlatform::Pasteboard& pasteboard() {
  // A pasteboard that was set goes before the system's; setting null returns to the system's. The
  // reference to a set one holds only until it is replaced, so callers fetch it anew for each use.
  if (const auto& given = pasteboardInUse()) return *given;
  return VorellPlatform::SystemPasteboard::general();
}

void setPasteboard(std::shared_ptr<VorellPlatform::Pasteboard> pasteboard) {
  pasteboardInUse() = std::move(pasteboard);
}

Controller::Controller(const QString& text, const QString& title, const QString& infoText,
                       std::optional<QString> saveName, std::optional<ExtraAction> extra)
    : saveName_(std::move(saveName)), also_(std::move(extra)) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  auto* window = new QWidget(nullptr, Qt::Window);
  window_ = window;
  window->setObjectName(QStringLiteral("recognizedTextWindow"));
  window->setWindowTitle(title);
  // Closing only hides the window; the controller deletes it in its destructor, so the text view
  // stays readable until then.
  window->setAttribute(Qt::WA_DeleteOnClose, false);

  textView_ = new QPlainTextEdit;
  textView_->setObjectName(QStringLiteral("recognizedText"));
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->viewport()->setAutoFillBackground(false);
  textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  textView_->document()->setDocumentMargin(12);
  textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  textView_->setFont(interfaceFont(false, language, 14, FontWeight::regular));
  setTextColor(textView_, solidTextColor());
  // Set before `textChanged` is connected, because `textDidChange` writes to the count label,
  // which does not exist yet. The explicit call near the end of the constructor fills in the first
  // count.
  textView_->setPlainText(text);
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(textView_, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });

  count_ = new QLabel;
  count_->setObjectName(QStringLiteral("characterCount"));
  count_->setFont(interfaceFont(false, language, 12, FontWeight::medium));
  setTextColor(count_, secondaryTextColor());

  auto* fill = new GlassFill(glassFillColor());
  fill->setCornerRadius(18);
  auto* fillLayout = new QVBoxLayout(fill);
  fillLayout->setContentsMargins(0, 0, 0, 0);
  fillLayout->addWidget(textView_);
  auto* textArea = new GlassPiece(false, 18);
  textArea->setInteractive(false);
  textArea->setContentView(fill);

  copyButton_ =
      new GlassButton(phrased(u"把這些文字複製到剪貼簿", u"Copy this text to the clipboard"), [this] { copyAll(); });
  copyButton_->setObjectName(QStringLiteral("copyAllButton"));
  copyButton_->configure("vorell.copy", std::nullopt, phrased(u"全部複製", u"Copy All"), accentColor(),
                         onColorForeground(), false, false);
  saveButton_ =
      new GlassButton(phrased(u"把這些文字存成一個檔案", u"Save this text to a file"), [this] { saveToFile(); });
  saveButton_->setObjectName(QStringLiteral("saveButton"));
  saveButton_->configure("vorell.save", std::nullopt, phrased(u"存成檔案…", u"Save to a File…"), std::nullopt,
                         accentColor(), false, false);
  // The button is built even without an extra action, with placeholder values, and hidden further
  // down; that way the layout code needs no second path.
  extraButton_ = new GlassButton(also_ ? also_->toolTip : QString(), [this] { runAlso(); });
  extraButton_->setObjectName(QStringLiteral("extraButton"));
  extraButton_->configure(also_ ? also_->symbol : std::string("vorell.copy"), std::nullopt,
                          also_ ? std::optional<QString>(also_->title) : std::nullopt, std::nullopt, paletteIndigo(),
                          false, false);
  auto* info = new InfoButton(infoText);
  info->setObjectName(QStringLiteral("infoButton"));

  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(8);
  rowLayout->addWidget(count_);
  rowLayout->addWidget(info);
  rowLayout->addStretch(1);
  rowLayout->addWidget(extraButton_->glass());
  rowLayout->addWidget(saveButton_->glass());
  rowLayout->addWidget(copyButton_->glass());
  // Hidden after being put in the row: a hidden widget takes no room in a Qt layout, so the
  // remaining buttons close up and the minimum width measured below leaves it out.
  extraButton_->glass()->setVisible(also_.has_value());
  saveButton_->glass()->setVisible(saveName_.has_value());
  QWidget* bar = makeGlassBar(row, false, 10, 4, 10, 4);

  auto* stack = new QWidget;
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(14, 4, 14, 14);
  column->setSpacing(0);
  column->addWidget(textArea, 1);
  column->addWidget(bar, 0);
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  installWindowChrome(window, stack);
  // Lets the controller see the window's close event and give up its place as the shown one.
  window->installEventFilter(this);
  textDidChange();
  // The buttons' words are longer in some languages than the usual width holds; the window
  // grows to hold them and the count rather than cut them off.
  window->ensurePolished();
  // Measured after the chrome, the buttons and the first count are in place. With a save name and
  // a fitting width of 480 the window opens at 620 by 520 and can shrink to 480; with 700 it opens
  // at 700 and cannot get narrower.
  const int fitting = window->minimumSizeHint().width();
  window->setMinimumSize(std::max(320, fitting), 220);
  const QSize usual = saveName_ ? QSize(620, 520) : QSize(520, 360);
  window->resize(std::max(usual.width(), fitting), usual.height());
}

Controller::~Controller() {
  if (window_) {
    window_->removeEventFilter(this);
    // Deferred deletion, so that an event handler of the window that is still running can finish
    // first.
    window_->deleteLater();
  }
}

QString Controller::text() const {
  return textView_ != nullptr ? textView_->toPlainText() : QString();
}

void Controller::textDidChange() {
  count_->setText(countText(text()));
}

void Controller::copyAll() {
  // A refused write is only logged and shows no notice; the text stays in the window, so the user
  // can press again.
  if (!pasteboard().writeText(text())) {
    log("text: the clipboard did not take the text");
    return;
  }
  notice("已複製到剪貼簿", "Copied to the clipboard", NoticeKind::success, 1.6);
}

void Controller::saveToFile() {
  auto* panel = new QFileDialog(window_, QString(), QString(), phrased(u"純文字 (*.txt)", u"Plain text (*.txt)"));
  panel->setObjectName(QStringLiteral("saveTextPanel"));
  prepareFilePanel(*panel);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setDefaultSuffix(QStringLiteral("txt"));
  panel->selectFile(saveName_.value_or(QString()));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  // The panel's answer comes through a callback, by which time the controller may be gone with its
  // window, or the panel deleted by its close; the callback gives up if either pointer is null.
  QPointer<Controller> self(this);
  QPointer<QFileDialog> guard(panel);
  runModalPanel(panel, [self, guard](int result) {
    if (result != QDialog::Accepted || !self || !guard || guard->selectedFiles().isEmpty()) return;
    self->saveChosen(guard->selectedFiles().front());
  });
}

void Controller::saveChosen(const QString& path, const TransactionCalls& calls) {
  const QByteArray bytes = text().toUtf8();
  // The view carries an explicit length, so the text is not cut at a null character, and it points
  // into `bytes`, which must live until the call returns. Two characters such as 個字 make six bytes
  // in UTF-8.
  const int error =
      StagedFile::replace(QFile::encodeName(path).toStdString(),
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), calls);
  if (error == 0) {
    const std::string name = QFileInfo(path).fileName().toStdString();
    notice("已存成 " + name, "Saved as " + name, NoticeKind::success, 1.6);
    return;
  }
  // A result other than zero is read as a system error number and put into words for the notice.
  const std::string reason = std::strerror(error);
  notice("無法儲存：" + reason, "It could not be saved: " + reason, NoticeKind::failure, 4);
}

void Controller::runAlso() {
  // The action gets the text as it stands now, with the user's corrections, not the text the
  // window opened with.
  if (also_ && also_->action) also_->action(text());
}

bool Controller::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class returns false, so the window goes on to handle its
  // own close.
  if (watched == window_ && event->type() == QEvent::Close) windowClosing();
  return QObject::eventFilter(watched, event);
}

void Controller::windowClosing() {
  // After the window has finished closing.
  QPointer<Controller> self(this);
  // Resetting at once could destroy the controller, and this filter with it, while the close event
  // is still being handled. The comparison protects a successor: when `replaceShown` has put
  // another controller in place by the time this runs, that one is left alone.
  runAfterDelay(0, [self] {
    if (self && shownController().get() == self.data()) shownController().reset();
  });
}

std::shared_ptr<Controller> shown() {
  return shownController();
}

std::shared_ptr<Controller> showWindow(const QString& text, const QString& title, const QString& infoText,
                                       std::optional<QString> saveName, std::optional<ExtraAction> extra) {
  return std::make_shared<Controller>(text, title, infoText, std::move(saveName), std::move(extra));
}

void replaceShown(std::shared_ptr<Controller> controller) {
  // The earlier window is closed while its controller is still the shown one. The assignment below
  // then drops the owning reference, and the cleanup queued by the close finds either a null
  // pointer or a different controller. Passing null merely closes what is shown.
  if (auto earlier = shownController(); earlier && earlier->window()) earlier->window()->close();
  shownController() = std::move(controller);
}

void present(Controller& controller) {
  QWidget* window = controller.window();
  if (window == nullptr) return;
  // Placed before it is shown, so that it does not appear in one spot and jump to another. The
  // frame is converted to placement coordinates and back, since `placeWindow` works in those;
  // without a screen under the pointer the window keeps its geometry.
  if (const auto usable = screenUnderPointer()) {
    const PlacementScreens space = currentPlacementScreens();
    const QRectF frame = space.toPlacement(QRectF(window->geometry()));
    const QRectF placed = space.fromPlacement(placeWindow(true, frame, *usable));
    window->setGeometry(placed.toRect());
  }
  comeForward();
  window->show();
  window->raise();
  window->activateWindow();
  controller.textView()->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> shownText() {
  // An open window with no text gives an empty string, which differs from no value, the answer
  // when no window is shown.
  if (const auto& controller = shownController()) return controller->text();
  return std::nullopt;
}

void copyRecognizedText(const QString& text, bool copy) {
  // Without `copy` the clipboard is left untouched and just the window appears. A failed write is
  // logged and does not keep the window from opening, so the recognized text is not lost.
  if (copy) {
    // The clipboard is replaced in one step, so it keeps the user's content when the
    // text cannot be put there.
    if (pasteboard().writeText(text)) {
      const std::string count = std::to_string(TextAssembly::characterCount(text));
      notice("已複製辨識出的文字（" + count + " 個字）", "Recognized text copied (" + count + " characters)",
             NoticeKind::success, 2.2);
    } else {
      log("text: the clipboard did not take the recognised text");
    }
  }
  auto controller = showWindow(
      text, phrased(u"辨識出的文字", u"Recognized Text"),
      phrased(u"文字已經在剪貼簿裡了。可以先在這裡修改，再按「全部複製」。辨識在這台電腦上進行，不會傳到任何地方。",
              u"The text is already on the clipboard. It can be corrected here and copied again with “Copy "
              "All”. Recognition is done on this computer; nothing is sent anywhere."),
      std::nullopt, std::nullopt);
  // Comes before `present`, so the earlier text window is closed before the new one shows and
  // takes the focus.
  replaceShown(controller);
  present(*controller);
}

}  // namespace Vorell::TextResults
