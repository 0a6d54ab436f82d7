/*
 * Builds a two-button dialog about switching accessibility on and turns the way it ends into one
 * of three answers. ask makes the dialog in the current language, hands it to the modal runner and
 * reports through the callback. A flag set by the dialog's finished signal tells a real answer
 * from a dialog that was only hidden.
 */
#include "VorellApp/Permissions/AccessibilityQuestion.h"

#include "VorellApp/Interface/ModalRun.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace Vorell {

QDialog* AccessibilityQuestion::make(InterfaceLanguage language) {
  auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
  dialog->setObjectName(QStringLiteral("accessibilityQuestion"));
  dialog->setWindowTitle(QStringLiteral("Vorell"));
  // The result callback in ask still uses the dialog after it closes and deletes it there, so
  // closing must not delete it first.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);

  auto* message = new QLabel(
      phrase(u"允許「輔助使用」後，就能只選視窗裡的一塊，例如側邊欄。不允許也能照常擷取。",
             u"Allow Accessibility to pick out part of a window, such as a sidebar. Capturing works without it too.",
             language),
      dialog);
  message->setObjectName(QStringLiteral("accessibilityQuestionMessage"));
  message->setWordWrap(true);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  auto* detail =
      new QLabel(phrase(u"允許會為整個桌面打開輔助使用，結束 Vorell 後也會一直開著，直到你在桌面的設定裡關掉。",
                        u"Allowing switches accessibility on for the whole desktop. It stays on after "
                        u"Vorell quits, until you switch it off in the desktop's settings.",
                        language),
                 dialog);
  detail->setObjectName(QStringLiteral("accessibilityQuestionDetail"));
  detail->setWordWrap(true);

  auto* notNow = new QPushButton(phrase(u"稍後再說", u"Not Now", language), dialog);
  notNow->setObjectName(QStringLiteral("notNowAccessibilityButton"));
  auto* allow = new QPushButton(phrase(u"允許", u"Allow", language), dialog);
  allow->setObjectName(QStringLiteral("allowAccessibilityButton"));
  // Return must not change a desktop-wide setting by accident.
  notNow->setDefault(true);
  // Buttons in a QDialog are auto-default, so without this Allow would become the Return button as
  // soon as it had the focus.
  allow->setAutoDefault(false);
  QObject::connect(allow, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(notNow, &QPushButton::clicked, dialog, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(notNow);
  buttons->addWidget(allow);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(message);
  layout->addWidget(detail);
  layout->addLayout(buttons);
  dialog->setMinimumWidth(420);
  return dialog;
}

bool AccessibilityQuestion::ask(std::function<void(Answer)> answered) {
  // Checked before the dialog is made, so a refused call leaves nothing behind to delete.
  if (modalInProgress()) return false;
  QDialog* dialog = make(currentInterfaceLanguage());
  // A button, Esc and the close box all finish the dialog; hiding it does not.
  auto finished = std::make_shared<bool>(false);
  QObject::connect(dialog, &QDialog::finished, dialog, [finished] { *finished = true; });
  runModalPanel(dialog, [dialog, finished, answered = std::move(answered)](int result) {
    // Comes before the test for an empty callback, so the dialog is released even when nobody
    // waits for the answer.
    dialog->deleteLater();
    if (!answered) return;
    // The result alone cannot tell hidden from declined: with the flag still false the answer is
    // unanswered, whatever number came back.
    if (!*finished) {
      answered(Answer::unanswered);
    } else {
      answered(result == QDialog::Accepted ? Answer::allow : Answer::notNow);
    }
  });
  return true;
}

}  // namespace Vorell
