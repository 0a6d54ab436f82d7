/*
 * Asks what to do with unsaved edits and reports one answer. make() creates the prompt and builds
 * its dialog, and present() attaches that dialog to the editor window and opens it without
 * blocking. A button goes through chosen() and finish(), which records the answer and ends the
 * dialog; the dialog's finished signal then leads to ended(), which makes the callback. A dialog
 * that ends with no recorded answer reports stay. A process-wide list of weak references lets
 * hasOpenPrompt() find prompts without keeping them alive.
 */
#include "VorellApp/Editor/EditorLeavePrompt.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace Vorell {

namespace {

// Ends the dialog when the window it belongs to is closed or hidden, so that a prompt never
// outlives the capture it asks about without an answer.
class ParentWatch : public QObject {
public:
  // The watch is a child of the window it watches, so it can outlast the prompt. The callback must
  // therefore cope with a prompt that is gone or already closed.
  ParentWatch(QWidget* parent, std::function<void()> gone) : QObject(parent), gone_(std::move(gone)) {
    parent->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) gone_();
    // The event is only observed: the base filter returns false, so the window still handles its
    // own close or hide.
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> gone_;
};

QLabel* wrappingLabel(const QString& text, double size, double weight) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // File names reach this label. With Qt's automatic detection, a name such as <b>a</b>.png could
  // be rendered as markup instead of being shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), size, weight));
  setTextColor(label, primaryTextColor());
  return label;
}

}  // namespace

std::shared_ptr<EditorLeavePrompt> EditorLeavePrompt::make(const QString& name, const QString& reason, bool canSaveCopy,
                                                           bool isVideo, Answered answered) {
  // Construction and build() are separate because weak_from_this() gives an empty pointer until a
  // shared_ptr owns the object, and build() hands such pointers to its closures.
  std::shared_ptr<EditorLeavePrompt> prompt(new EditorLeavePrompt(name, reason, isVideo, std::move(answered)));
  prompt->build(canSaveCopy, isVideo);
  return prompt;
}

EditorLeavePrompt::EditorLeavePrompt(const QString& name, const QString& reason, bool, Answered answered)
    : answered_(std::move(answered)),
      message_(phrase(QStringLiteral("「") + name + QStringLiteral("」的編輯還沒存進去"),
                      QStringLiteral("The edits to “") + name + QStringLiteral("” have not been saved"),
                      currentInterfaceLanguage())),
      reason_(reason) {}

EditorLeavePrompt::~EditorLeavePrompt() {
  // The pointer is already null when the dialog was destroyed together with the window it was
  // parented to.
  if (!window_) return;
  // The dialog may be ending right now; it goes once the event loop is back.
  QObject::disconnect(window_, nullptr, nullptr, nullptr);
  window_->hide();
  window_->deleteLater();
}

std::vector<std::weak_ptr<EditorLeavePrompt>>& EditorLeavePrompt::registry() {
  static std::vector<std::weak_ptr<EditorLeavePrompt>> references;
  return references;
}

bool EditorLeavePrompt::hasOpenPrompt(const QWidget* owner) {
  // owner_ turns null when its window is destroyed, so a null argument would otherwise match
  // prompts whose window is gone.
  if (!owner) return false;
  return std::any_of(registry().begin(), registry().end(), [owner](const std::weak_ptr<EditorLeavePrompt>& reference) {
    const auto prompt = reference.lock();
    return prompt && prompt->owner_ == owner && !prompt->answer_;
  });
}

void EditorLeavePrompt::build(bool canSaveCopy, bool isVideo) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  // The title hint alone beside CustomizeWindowHint asks for a title bar without a close button.
  // Escape still rejects the dialog, which counts as staying.
  auto* window = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window->setObjectName(QStringLiteral("leavePrompt"));
  window->setWindowTitle(QString::fromUtf8(Product::name));
  // The prompt deletes the dialog in its destructor, so closing must not delete it earlier.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window_ = window;

  auto* messageLabel = wrappingLabel(message_, 15, FontWeight::semibold);
  messageLabel->setObjectName(QStringLiteral("leavePromptMessage"));
  reasonLabel_ = wrappingLabel(reason_, 12, FontWeight::regular);
  reasonLabel_->setObjectName(QStringLiteral("leavePromptReason"));

  struct Face {
    Choice choice;
    const char* objectName;
    const char* symbol;
    QString title;
  };
  // The array order is the order of the buttons from top to bottom.
  const Face faces[] = {
      {Choice::saveCopy, "leavePromptSaveCopy", "vorell.save", phrase(u"另存一份…", u"Save a Copy…", language)},
      {Choice::discard, "leavePromptDiscard", "vorell.trash",
       phrase(u"放掉未存編輯", u"Discard Unsaved Edits", language)},
      {Choice::stay, "leavePromptStay", "vorell.back",
       isVideo ? phrase(u"留在這支", u"Stay Here", language) : phrase(u"留在這張", u"Stay Here", language)},
  };
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("leavePromptButtons"));
  auto* rowStack = new QVBoxLayout(row);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(8);
  for (const Face& face : faces) {
    const int tag = static_cast<int>(face.choice);
    // A strong pointer here would form a cycle: the prompt's dialog owns the button, and the
    // button would own the prompt.
    std::weak_ptr<EditorLeavePrompt> weak = weak_from_this();
    auto* button = new GlassButton(QString(), [weak, tag] {
      if (auto prompt = weak.lock()) prompt->chosen(tag);
    });
    button->setObjectName(QString::fromLatin1(face.objectName));
    button->setProperty("choiceTag", tag);
    if (face.choice == Choice::saveCopy) {
      button->configure(face.symbol, std::nullopt, face.title, accentColor(), onColorForeground(), false, false);
      // finish() consults this enabled state, so a disabled button also blocks saveCopy when it is
      // requested from code.
      button->setEnabled(canSaveCopy);
    } else {
      button->configure(face.symbol, std::nullopt, face.title, std::nullopt, std::nullopt, false, false);
    }
    buttons_[face.choice] = button;
    rowStack->addWidget(button->glass(), 0, Qt::AlignRight);
  }

  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("leavePromptColumn"));
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(24, 20, 24, 24);
  stack->setSpacing(14);
  stack->addWidget(messageLabel);
  stack->addWidget(reasonLabel_);
  stack->addWidget(row);
  column_ = column;

  // The 48 is the column's left and right margins of 24 each. A row hint of 200 gives max(480,
  // 248) = 480 and labels 432 wide; a hint of 500 gives 548 and labels 500 wide. The fixed label
  // width settles where the text wraps, and so the height.
  const int width = std::max(leastWidth, row->sizeHint().width() + 48);
  column->setFixedWidth(width);
  messageLabel->setFixedWidth(width - 48);
  reasonLabel_->setFixedWidth(width - 48);
  row->setFixedWidth(width - 48);

  installWindowChrome(window, column);
  std::weak_ptr<EditorLeavePrompt> weak = weak_from_this();
  QObject::connect(window, &QDialog::finished, window, [weak](int) {
    if (auto prompt = weak.lock()) prompt->ended();
  });
  fitWindow();
}

GlassButton* EditorLeavePrompt::button(Choice choice) const {
  const auto found = buttons_.find(choice);
  return found == buttons_.end() ? nullptr : found->second;
}

void EditorLeavePrompt::registerWith(QWidget* window) {
  // The owner is set and the prompt listed before present() checks whether it can show anything,
  // so hasOpenPrompt() sees a prompt even when no dialog opens.
  owner_ = window;
  auto& references = registry();
  std::erase_if(references, [](const std::weak_ptr<EditorLeavePrompt>& reference) { return reference.expired(); });
  const bool present =
      std::any_of(references.begin(), references.end(),
                  [this](const std::weak_ptr<EditorLeavePrompt>& reference) { return reference.lock().get() == this; });
  if (!present) references.push_back(weak_from_this());
}

void EditorLeavePrompt::present(QWidget* window) {
  registerWith(window);
  if (!window_ || !window || answer_) return;
  parent_ = window;
  if (!window->isVisible()) {
    comeForward();
    window->show();
    window->raise();
    window->activateWindow();
  }
  // The flags are passed along because setParent() without them clears the window flag and would
  // embed the dialog in the editor window as a plain child.
  window_->setParent(window, window_->windowFlags());
  window_->setWindowModality(Qt::WindowModal);
  std::weak_ptr<EditorLeavePrompt> weak = weak_from_this();
  new ParentWatch(window, [weak] {
    auto prompt = weak.lock();
    // Rejecting emits finished with no answer recorded, which ended() turns into stay. The
    // visibility check leaves a dialog that has already ended alone.
    if (prompt && prompt->window_ && prompt->window_->isVisible()) prompt->window_->reject();
  });
  window_->open();
}

void EditorLeavePrompt::chosen(int tag) {
  // The range is checked before the cast because Choice is stored in one byte: a tag of 258 would
  // wrap to 2 and pass for stay.
  if (tag < 0 || tag > 2) return;
  finish(static_cast<Choice>(tag));
}

void EditorLeavePrompt::finish(Choice choice) {
  if (answer_) return;
  GlassButton* chosenButton = button(choice);
  if (!chosenButton || !chosenButton->isEnabled()) return;
  // The answer must be recorded before done(), which emits finished at once; ended() would
  // otherwise find none and fill in stay.
  answer_ = choice;
  if (parent_ && window_ && window_->isVisible()) {
    // The dialog's end calls back with the answer recorded here.
    window_->done(static_cast<int>(choice));
    return;
  }
  // A prompt that is not on screen has no dialog ending to wait for, so the callback is made
  // directly.
  ended();
}

void EditorLeavePrompt::ended() {
  // Guards against a second ending, so that the callback runs at most once.
  if (called_) return;
  called_ = true;
  if (!answer_) answer_ = Choice::stay;
  if (window_ && window_->isVisible()) window_->hide();
  // The answer may let go of the last holder of this prompt.
  const auto keep = shared_from_this();
  // Moving the callback out of the member also releases whatever it captured once this call
  // returns.
  const Answered answered = std::exchange(answered_, nullptr);
  if (answered) answered(*answer_);
}

void EditorLeavePrompt::update(const QString& reason, bool canSaveCopy) {
  if (answer_) return;
  reason_ = reason;
  if (reasonLabel_) reasonLabel_->setText(reason);
  if (GlassButton* save = button(Choice::saveCopy)) save->setEnabled(canSaveCopy);
  // A longer reason wraps onto more lines, so the size is worked out again after the text changes.
  fitWindow();
}

void EditorLeavePrompt::fitWindow() {
  if (!window_ || !column_) return;
  // The column is sized first, so that the dialog's own adjustment starts from the new content
  // height.
  column_->adjustSize();
  window_->adjustSize();
  window_->resize(std::max(window_->width(), leastWidth), window_->height());
}

}  // namespace Vorell
