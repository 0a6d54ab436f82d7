/*
 * Supplies the standard answers for the moments when leaving a capture needs the user: showing the
 * prompt, choosing a file for a copy, and bringing an editor forward. standard() fills the three
 * replaceable functions, and the destination step opens a save panel that proposes the name from
 * proposedCopyName(). The panel doesn't block: the choice comes back later through the callback.
 */
#include "VorellApp/Editor/EditorRecoveryInteraction.h"

#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/FilePanel.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFileDialog>
#include <QPointer>

namespace Vorell {

// Just the last extension is dropped: "trip.day1.png" is proposed as "trip.day1 annotated.png" in
// English. A picture's copy is proposed as PNG whatever the capture's own format.
QString EditorRecoveryInteraction::proposedCopyName(const std::filesystem::path& capture, bool isVideo) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  const QString stem = QString::fromStdString(capture.stem().string());
  const QString suffix =
      isVideo ? phrase(u" 剪輯.mp4", u" edited.mp4", language) : phrase(u" 標註.png", u" annotated.png", language);
  return stem + suffix;
}

namespace {

void chooseDestination(const std::filesystem::path& capture, bool isVideo, QWidget* window,
                       EditorRecoveryInteraction::Chosen chosen) {
  const QString filters =
      isVideo ? QStringLiteral("MPEG-4 (*.mp4)") : QStringLiteral("PNG (*.png);;JPEG (*.jpg *.jpeg)");
  auto* panel = new QFileDialog(window, QString(), QString::fromStdString(capture.parent_path().string()), filters);
  panel->setObjectName(QStringLiteral("copyDestinationPanel"));
  prepareFilePanel(*panel);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->selectFile(EditorRecoveryInteraction::proposedCopyName(capture, isVideo));
  panel->setWindowModality(Qt::WindowModal);
  QPointer<QFileDialog> guard(panel);
  // Runs for both accept and cancel, so the callback gets exactly one answer for each closing of
  // the panel; a cancelled or empty choice arrives as no path.
  QObject::connect(panel, &QFileDialog::finished, panel, [guard, chosen = std::move(chosen)](int result) {
    std::optional<std::filesystem::path> url;
    if (guard && result == QDialog::Accepted && !guard->selectedFiles().isEmpty()) {
      url = std::filesystem::path(guard->selectedFiles().front().toStdString());
    }
    // Deletion is deferred because the panel is still emitting this very signal.
    if (guard) guard->deleteLater();
    chosen(url);
  });
  // open() returns at once, so nothing after this call may count on a choice having been made.
  panel->open();
}

}  // namespace

EditorRecoveryInteraction EditorRecoveryInteraction::standard() {
  EditorRecoveryInteraction interaction;
  interaction.present = [](const std::shared_ptr<EditorLeavePrompt>& prompt, QWidget* window) {
    // The prompt is registered with the window before it is presented there.
    prompt->registerWith(window);
    prompt->present(window);
  };
  interaction.destination = chooseDestination;
  interaction.presentEditor = [](EditorWindowController& window, bool keepFrame) { window.present(keepFrame); };
  return interaction;
}

}  // namespace Vorell
