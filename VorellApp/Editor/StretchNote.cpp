/*
 * Wraps one line of text in a glass capsule and moves that over the timeline. The label sits in a
 * row and the row in the panel, so a change of words has to travel outwards through all three
 * before the panel is placed.
 */
#include "VorellApp/Editor/StretchNote.h"

#include "VorellApp/Editor/TimelinePanels.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Vorell {

StretchNote::StretchNote() {
  label_ = new QLabel;
  label_->setObjectName(QStringLiteral("stretchNoteLabel"));
  label_->setFont(interfaceFont(true, currentInterfaceLanguage(), 11.5, FontWeight::semibold));
  setTextColor(label_, primaryTextColor());
  row_ = new QWidget;
  auto* layout = new QHBoxLayout(row_);
  layout->setContentsMargins(12, 5, 12, 5);
  layout->addWidget(label_);
  row_->adjustSize();
  // No radius given: a capsule, half its height but at most 24.
  panel_ = makeGlassPanel(row_, hintFillColor(), std::nullopt, false);
  panel_->setObjectName(QStringLiteral("stretchNote"));
}

StretchNote::~StretchNote() {
  // The guarded pointer is null if the panel has already been destroyed, which makes this delete
  // harmless.
  delete panel_.data();
}

QString StretchNote::text() const {
  return label_->text();
}

bool StretchNote::isShowing() const {
  return panel_ && panel_->isVisible();
}

void StretchNote::show(const QString& text, VideoTimelineView* timeline, double x) {
  if (text != label_->text()) {
    label_->setText(text);
    row_->adjustSize();
    // The row must have its new size first, and placing comes last because it centres by the
    // panel's width.
    fitGlassPanel(panel_, row_);
  }
  placeAboveTimeline(panel_, timeline, x);
}

}  // namespace Vorell
