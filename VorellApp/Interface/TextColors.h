#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QEvent>

class QWidget;

namespace Vorell {

// Gives a view's text a named colour and remembers which shared colour it was,
// so that a popover can later swap the shared text colours for its own. Labels,
// text fields, text views and buttons take it as their text colour. The view keeps
// the colour's address, so it must live as long as the view: one of the shared
// colours, never a temporary.
void setTextColor(QWidget* view, const NamedColor& color);
// The named colour last given, or none.
const NamedColor* textColorOf(const QWidget* view);

// The same for a text field's placeholder.
void setPlaceholderColor(QWidget* view, const NamedColor& color);
const NamedColor* placeholderColorOf(const QWidget* view);

// After the desktop turned light or dark, or its contrast changed: every view given a named
// text or placeholder colour takes that colour's new value, every view is sent the
// appearance-change event, and every window is drawn again, so that fills resolved while
// drawing take theirs too.
void refreshNamedColors();

// Sent to every view when the desktop's look changed, after its named colours were given
// again: a view that keeps something made in the old look (a tinted symbol, a colour fixed
// for one look) makes it again.
QEvent::Type appearanceChangeEvent();

}  // namespace Vorell
