#pragma once

class QWidget;

namespace Vorell {

class Popover;
class SymbolButton;

// The last section of the Help pane: the product's website, privacy policy and licence
// agreement, the notices of the code from others (when there are any) and the copyright line.
QWidget* buildAboutSection();
// The notices row with its Show button; none when there are no notices.
QWidget* buildThirdPartyRow();
// The popover the last press of a notices button showed, while it is open.
Popover* shownNoticesPopover();

}  // namespace Vorell
