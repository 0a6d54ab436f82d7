#pragma once

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace Vorell {

class GlassPiece;

// The builders windows assemble their controls with; each returns a view for
// the caller to place and keeps no state.

// A row of views on a rounded glass strip 32 points high, `sideInset` in from
// either end. Fields use spacing 6 and inset 12.
GlassPiece* makeGlassStrip(const std::vector<QWidget*>& views, int spacing, int sideInset);

// A bar around a row (a widget laid out as a row): the row sits at the given
// insets; a dragging bar moves its window and acts on a double click as a
// title bar does. With the desktop's own glass the container is wrapped so
// the row's glass pieces merge; otherwise the container is returned.
QWidget* makeGlassBar(QWidget* row, bool dragsWindow, int top, int leading, int bottom, int trailing);

// Content on a colourful sheet: a clear glass piece of that radius.
GlassPiece* makeSheetPiece(QWidget* view, double cornerRadius);

// A settings card: a heading (with an info symbol when an explanation is
// given) over a glass card that holds the rows, each as wide as the card's
// inside.
QWidget* makeSettingsSection(const QString& title, const std::vector<QWidget*>& rows,
                             const std::optional<QString>& explanation);

// The short vertical divider between groups of a bar.
QWidget* makeBarDivider();

// A square whose side is the shorter of the two lengths.
QSizeF squareOfShorterSide(double first, double second);

}  // namespace Vorell
