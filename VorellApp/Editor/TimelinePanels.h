#pragma once

#include <QWidget>

namespace Vorell {

class VideoTimelineView;

// Places a floating panel above the timeline at the timeline's x: centred there, its glass
// kept at least 4 points inside the window's sides, starting 4 points above the timeline's top
// edge. The first time, the panel is tied to the timeline's window and from then on moves with
// it (X11 keeps no child windows together). Nothing happens while the timeline has no window.
void placeAboveTimeline(QWidget* panel, VideoTimelineView* timeline, double x);

// Unties a panel from the window it follows and hides it; it stays for the next use.
void hideTimelinePanel(QWidget* panel);

// The window a panel follows now, or none.
QWidget* followedWindow(const QWidget* panel);

}  // namespace Vorell
