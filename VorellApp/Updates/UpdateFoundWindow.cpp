/*
 * Shows one updater window at a time and brings the user's answer back to the updater. Each
 * message takes the previous window down with close(), builds its content and passes it to open().
 * There are two ways out: give() closes silently and passes the choice on itself, while the
 * frame's button, Escape and the looking window's Cancel delete the widget, whose destroyed
 * handler calls cancel_ and answers reply_ with dismiss. Since close() keeps reply_, a scheduled
 * update that the delegate holds back can wait with no window open.
 */
#include "VorellApp/Updates/UpdateFoundWindow.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Settings/HelpPane.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace Vorell {
namespace {

using VorellPlatform::UpdateChoice;

QLabel* plainLabel(const QString& text, double size, double weight, const char* name) {
  auto* label = new QLabel;
  // Texts from the feed are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), size, weight));
  setTextColor(label, primaryTextColor());
  return label;
}

GlassButton* wordsButton(const std::string& symbol, const QString& words, const char* name,
                         std::function<void()> action) {
  auto* button = new GlassButton(QString(), std::move(action));
  button->setObjectName(QString::fromLatin1(name));
  button->configure(symbol, std::nullopt, words, std::nullopt, std::nullopt, false, false);
  return button;
}

// The display version wins: "2.1" with version "210" shows "2.1", while an empty display version
// shows "210".
QString versionShown(const VorellPlatform::FoundUpdate& update) {
  return update.displayVersion.isEmpty() ? update.version : update.displayVersion;
}

}  // namespace

UpdateFoundWindow::UpdateFoundWindow(std::weak_ptr<VorellPlatform::StandardWindowsDelegate> delegate)
    : delegate_(std::move(delegate)) {}

UpdateFoundWindow::~UpdateFoundWindow() {
  // The window has no parent, so without this it would outlive the object its buttons' actions
  // point to.
  close();
}

void UpdateFoundWindow::showFound(const VorellPlatform::FoundUpdate& update, const VorellPlatform::UpdateState& state,
                                  std::function<void(UpdateChoice)> reply) {
  close();
  // Stored before the delegate is asked, so that the early return below leaves the reply waiting
  // and holdsReply() true.
  reply_ = std::move(reply);
  if (const auto delegate = delegate_.lock()) {
    delegate->willHandle(update);
    // A scheduled update waits until the application brings it up itself.
    if (!state.userInitiated && !delegate->shouldShowScheduledUpdate(update, state)) return;
  }
  const QString version = versionShown(update);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(14);
  stack->addWidget(plainLabel(phrased(QStringLiteral("有新版 ") + version,
                                      QStringLiteral("Version ") + version + QStringLiteral(" is available")),
                              16, FontWeight::semibold, "vorell.update.heading"));
  if (!update.notes.trimmed().isEmpty()) {
    auto* notes = new QPlainTextEdit;
    notes->setObjectName(QStringLiteral("vorell.update.notes"));
    notes->setReadOnly(true);
    notes->setPlainText(update.notes.trimmed());
    notes->setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::regular));
    notes->setMinimumSize(420, 160);
    stack->addWidget(notes, 1);
  }
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Such a copy gets neither Install nor Skip: the only answer it can give here is dismiss, from
  // Later or from closing the window.
  if (update.tellOnly) {
    stack->addWidget(
        plainLabel(phrased(u"這份 Vorell 不能自己更新：請用當初安裝它的方式更新。",
                           u"This copy of Vorell cannot update itself: update it the way it was installed."),
                   13, FontWeight::regular, "vorell.update.tell-only"));
    const QUrl page(update.releasePage);
    // An empty or malformed address gives no link button, and the row holds Later alone.
    if (page.isValid() && !page.isEmpty()) buttons->addWidget(makeLinkButton(page));
    buttons->addStretch(1);
    buttons->addWidget(wordsButton("vorell.check", phrased(u"稍後", u"Later"), "vorell.update.later", [this] {
                         give(UpdateChoice::dismiss);
                       })->glass());
  } else {
    buttons->addWidget(
        // Skipping refuses this version; nothing goes back.
        wordsButton("vorell.cancel", phrased(u"略過這個版本", u"Skip This Version"), "vorell.update.skip", [this] {
          give(UpdateChoice::skip);
        })->glass());
    buttons->addStretch(1);
    buttons->addWidget(wordsButton("vorell.check", phrased(u"稍後", u"Later"), "vorell.update.later", [this] {
                         give(UpdateChoice::dismiss);
                       })->glass());
    buttons->addWidget(wordsButton("vorell.upgrade", phrased(u"安裝", u"Install"), "vorell.update.install", [this] {
                         give(UpdateChoice::install);
                       })->glass());
  }
  stack->addLayout(buttons);
  open(content, phrased(u"軟體更新", u"Software Update"));
}

// Has no buttons: the window stays until the next message, dismissInstallation() or the user
// closing it, which cancels nothing because close() has cleared cancel_.
void UpdateFoundWindow::showInstalling(const VorellPlatform::FoundUpdate& update) {
  close();
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  const QString version = versionShown(update);
  stack->addWidget(plainLabel(phrased(QStringLiteral("正在安裝 Vorell ") + version + QStringLiteral("…"),
                                      QStringLiteral("Installing Vorell ") + version + QStringLiteral("…")),
                              15, FontWeight::semibold, "vorell.update.installing"));
  open(content, phrased(u"軟體更新", u"Software Update"));
}

void UpdateFoundWindow::showLooking(std::function<void()> cancel) {
  close();
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(18);
  stack->addWidget(plainLabel(phrased(u"正在尋找新版 Vorell…", u"Looking for a new version of Vorell…"), 15,
                              FontWeight::semibold, "vorell.update.looking"));
  stack->addWidget(wordsButton("vorell.cancel", phrased(u"取消", u"Cancel"), "vorell.update.cancel",
                               [this] {
                                 // The widget's own close(), not this class's: ours would drop
                                 // cancel_ and disconnect the destroyed handler, and the check
                                 // would never be told to stop.
                                 if (window_) window_->close();
                               })
                       ->glass(),
                   0, Qt::AlignRight);
  open(content, phrased(u"軟體更新", u"Software Update"));
  // Set only now, as the close() at the top clears cancel_.
  cancel_ = std::move(cancel);
}

// The failure flag is not used, so good and bad outcomes look alike.
void UpdateFoundWindow::tellOutcome(const QString& text, bool) {
  close();
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(18);
  stack->addWidget(plainLabel(text, 15, FontWeight::semibold, "vorell.update.outcome"));
  stack->addWidget(
      wordsButton("vorell.check", phrased(u"關閉視窗", u"Close Window"), "vorell.update.close", [this] { close(); })
          ->glass(),
      0, Qt::AlignRight);
  open(content, phrased(u"軟體更新", u"Software Update"));
}

// Also ends a held update that has no window: close() then returns at once, but holdsReply() turns
// false.
void UpdateFoundWindow::dismissInstallation() {
  // Whoever dismisses answers the reply themselves.
  reply_ = nullptr;
  close();
}

void UpdateFoundWindow::give(UpdateChoice choice) {
  // The member is emptied and the window taken down before the call, because the reply may lead
  // straight to another message, which must not meet the old state.
  auto reply = std::move(reply_);
  reply_ = nullptr;
  close();
  if (reply) reply(choice);
}

void UpdateFoundWindow::open(QWidget* content, const QString& title) {
  // Wide enough for the title and a sentence on two lines at most.
  content->setMinimumWidth(380);
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setObjectName(QStringLiteral("vorell.update.window"));
  window->setWindowTitle(title);
  // Closing must delete the widget, as its destroyed signal is what reports a close by the user.
  window->setAttribute(Qt::WA_DeleteOnClose);
  installWindowChrome(window, content);
  window->adjustSize();
  if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()) ? QGuiApplication::screenAt(QCursor::pos())
                                                                  : QGuiApplication::primaryScreen()) {
    const QRect usable = screen->availableGeometry();
    // On a usable area of 1920 by 1040 at the origin the centre is (959, 519), so a window of 420
    // by 200 goes to (749, 419).
    window->move(usable.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  window_ = window;
  // Escape closes it as its frame's close button does, wherever the keyboard is in it.
  window->installEventFilter(this);
  countedWindowOpened();
  // Closing the window by its frame is a "later".
  connect(window, &QObject::destroyed, this, [this] {
    // Pairs with countedWindowOpened(). close() disconnects this handler and does the counting
    // itself, so a window is counted out once.
    countedWindowClosed();
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    if (reply_) {
      // Taken out of the member first, so that a callback showing another update can store its own
      // reply.
      auto reply = std::move(reply_);
      reply_ = nullptr;
      reply(UpdateChoice::dismiss);
    }
  });
  comeForward();
  window->show();
  window->raise();
  window->activateWindow();
}

bool UpdateFoundWindow::eventFilter(QObject* watched, QEvent* event) {
  // A key pressed in a child gets here when the child leaves it unaccepted, since Qt then offers
  // it to the parent. A window already let go by close() no longer matches.
  if (window_ && watched == window_.data() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    window_->close();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Takes the window down without telling anyone; reply_ stays for the caller to deal with.
void UpdateFoundWindow::close() {
  if (!window_) return;
  QWidget* window = window_;
  window_ = nullptr;
  cancel_ = nullptr;
  // Closed by us: the destroyed handler must not answer for the caller.
  disconnect(window, &QObject::destroyed, this, nullptr);
  countedWindowClosed();
  window->hide();
  // Not deleted at once: give() runs inside the click of a button in this window, and that button
  // must live until its handler returns.
  window->deleteLater();
}

}  // namespace Vorell
