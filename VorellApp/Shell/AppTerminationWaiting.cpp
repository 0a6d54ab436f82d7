/*
 * Builds and manages the single window that stays up while a quit is held back, with a message for
 * the reason and a button to call the quit off. The show method fills a parentless window, then
 * passes it through the replaceable interaction callbacks for placing, counting and presenting.
 * The button and the Escape key both end in cancelQuit, which only tells the owner through
 * onCancel; taking the window down is the job of close. Whether a window is up is read from
 * window_ alone, so the methods set or clear it before they run callbacks that might ask.
 */
#include "VorellApp/Shell/AppTerminationWaiting.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Shell/TrashFailureText.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace Vorell {

namespace {

QString productName() {
  return QString::fromUtf8(Product::name);
}

}  // namespace

// The braces fill opened, closed, place and present by position, so the order here must match the
// order of the struct's fields.
AppTerminationWaiting::Interaction AppTerminationWaiting::Interaction::standard() {
  return {countedWindowOpened, countedWindowClosed,
          [](QWidget* window) {
            QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
            // The pointer can lie outside every screen, so the primary screen stands in; with no
            // screen at all the window stays where it is.
            if (!screen) screen = QGuiApplication::primaryScreen();
            if (!screen) return;
            const QRect usable = screen->availableGeometry();
            // A window larger than the usable area is shrunk to it before centring. With a usable
            // area of 1920 by 1040 at the origin, the centre is (959, 519), and a 400 by 160
            // window goes to (759, 439).
            QSize size = window->size().boundedTo(usable.size());
            window->resize(size);
            window->move(usable.center() - QPoint(size.width() / 2, size.height() / 2));
          },
          [](QWidget* window) {
            comeForward();
            window->show();
            window->raise();
            window->activateWindow();
          }};
}

AppTerminationWaiting::AppTerminationWaiting(QObject* parent) : QObject(parent) {}

AppTerminationWaiting::~AppTerminationWaiting() {
  // The window has no parent, so no other widget deletes it. The guarded pointer is null if it has
  // already gone.
  if (window_) delete window_.data();
}

QString AppTerminationWaiting::message(Reason reason) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  if (reason == Reason::question) {
    return phrase(u"請先回答編輯器中的問題，或取消結束。", u"Answer the question in the editor, or cancel quitting.",
                  language);
  }
  return phrase(QStringLiteral("目前的工作完成後，") + productName() + QStringLiteral(" 就會結束。"),
                productName() + QStringLiteral(" will quit when the current work finishes."), language);
}

void AppTerminationWaiting::show(Reason reason, std::function<void()> surfaceQuestion) {
  // Closing comes before the new values are stored, because close() resets both the reason and the
  // question. For the same reason the window on screen is kept and only the question callback is
  // replaced.
  if (window_ && reason_ != reason) close();
  reason_ = reason;
  surfaceQuestion_ = std::move(surfaceQuestion);
  if (window_) return;

  auto* window = new QWidget(nullptr, Qt::Window);
  window->setObjectName(QStringLiteral("quitWaitingWindow"));
  window->setWindowTitle(productName());
  window->setProperty("waitingReason", static_cast<int>(reason));
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(18);
  auto* label = new QLabel(message(reason));
  label->setObjectName(QStringLiteral("quitWaitingMessage"));
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), 15, FontWeight::semibold));
  setTextColor(label, primaryTextColor());
  auto* button = new GlassButton(QString(), [this] { cancelQuit(); });
  button->setObjectName(QStringLiteral("cancelQuitButton"));
  button->configure("vorell.back", std::nullopt, phrase(u"取消結束", u"Cancel Quit", currentInterfaceLanguage()),
                    std::nullopt, std::nullopt, false, false);
  stack->addWidget(label);
  stack->addWidget(button->glass(), 0, Qt::AlignLeft);
  installWindowChrome(window, content);
  // Escape cancels, wherever the keyboard is in the window.
  window->installEventFilter(this);
  // The window gets its final size here, since the placing step centres it by the size it has
  // then.
  window->adjustSize();

  if (interaction.place) interaction.place(window);
  // Set before the opened and present callbacks, so that isShown() already answers true while they
  // run.
  window_ = window;
  if (interaction.opened) interaction.opened();
  if (interaction.present) interaction.present(window);
}

void AppTerminationWaiting::close() {
  if (!window_) return;
  QWidget* window = window_;
  // Cleared first, so a nested close() returns at once and the closed callback runs once for this
  // window.
  window_ = nullptr;
  surfaceQuestion_ = nullptr;
  reason_ = Reason::work;
  window->hide();
  // Deletion waits for the event loop, because a cancel starts inside a click or key event of this
  // very window, which must not be destroyed under its own handler.
  window->deleteLater();
  if (interaction.closed) interaction.closed();
}

void AppTerminationWaiting::showAgain() {
  if (!window_) return;
  const Reason reason = reason_;
  // A copy, not a reference: close() empties the member before show() needs it.
  auto surfaceQuestion = surfaceQuestion_;
  close();
  show(reason, std::move(surfaceQuestion));
}

bool AppTerminationWaiting::eventFilter(QObject* watched, QEvent* event) {
  // Once close() has cleared window_, late events of the old window no longer match and cannot
  // cancel a second time.
  if (watched == window_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancelQuit();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void AppTerminationWaiting::cancelQuit() {
  // The window stays up after this unless the owner closes it from onCancel.
  if (onCancel) onCancel();
}

QString quittingRefusalMessage(AppTerminationWaiting::Reason reason) {
  return QString::fromStdString(
      quittingRefusalText(reason == AppTerminationWaiting::Reason::question, currentInterfaceLanguage()));
}

}  // namespace Vorell
