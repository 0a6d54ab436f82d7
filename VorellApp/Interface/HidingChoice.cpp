/*
 * Builds one glass button for each entry of allHidings and keeps them in the same order, so one
 * index serves both lists in markChosen and pressed. A press only calls onChoose; the buttons
 * change their look when the owner calls markChosen.
 */
#include "VorellApp/Interface/HidingChoice.h"

#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QWidget>

namespace Vorell {

HidingChoice::Look HidingChoice::look(Annotation::Hiding hiding) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  switch (hiding) {
    case Annotation::Hiding::blur:
      return {phrase(u"模糊", u"Blur", language),
              phrase(u"打成馬賽克，看得出底下大概的樣子", u"Coarse blocks of the picture: its outline still shows",
                     language),
              "vorell.tool.blur"};
    case Annotation::Hiding::block:
      return {phrase(u"色塊", u"Block", language),
              phrase(u"用目前的顏色整塊蓋住，底下的字完全看不到",
                     u"Solid color, the color in use: nothing under it can be read", language),
              "vorell.tool.block"};
  }
  // Reached only by a value outside the cases above; the look is then empty.
  return {};
}

HidingChoice::HidingChoice(QObject* parent) : QObject(parent), view_(new QWidget) {
  view_->setObjectName(QStringLiteral("hidingChoice"));
  auto* row = new QHBoxLayout(view_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  for (std::size_t index = 0; index < Annotation::allHidings.size(); ++index) {
    const Annotation::Hiding hiding = Annotation::allHidings[index];
    auto* button = new GlassButton(look(hiding).explanation, [this, index] { pressed(index); });
    button->setObjectName(hiding == Annotation::Hiding::blur ? QStringLiteral("hidingBlur")
                                                             : QStringLiteral("hidingBlock"));
    buttons_.push_back(button);
    row->addWidget(button->glass());
  }
  // Until the owner says otherwise, blur looks chosen and the buttons can be pressed.
  markChosen(Annotation::Hiding::blur, true);
}

HidingChoice::~HidingChoice() {
  if (view_ && !view_->parent()) delete view_.data();
}

// Configures every button again, not just the one that changed, so the earlier choice loses its
// look. Labels are looked up anew and follow the language in use at the call. With (block, false)
// no button counts as chosen, so all get the plain look and are disabled.
void HidingChoice::markChosen(Annotation::Hiding hiding, bool enabled) {
  for (std::size_t index = 0; index < Annotation::allHidings.size() && index < buttons_.size(); ++index) {
    const Annotation::Hiding kind = Annotation::allHidings[index];
    const Look shown = look(kind);
    const bool chosen = enabled && kind == hiding;
    GlassButton* button = buttons_[index];
    if (chosen) {
      button->configure(shown.symbol, std::nullopt, shown.label, paletteCyan(), onColorForeground(), false, false);
    } else {
      button->configure(shown.symbol, std::nullopt, shown.label, std::nullopt, paletteCyan(), false, false);
    }
    button->setEnabled(enabled);
  }
}

void HidingChoice::pressed(std::size_t index) {
  // Without a receiver in onChoose a press has no effect.
  if (onChoose && index < Annotation::allHidings.size()) onChoose(Annotation::allHidings[index]);
}

}  // namespace Vorell
