#pragma once

#include "VorellCore/Commands/Command.h"

#include <filesystem>
#include <functional>

class QWidget;

namespace Vorell {

class CaptionedButton;

// The product's card of the application's own controls: its icon, name and tagline over the
// buttons of the first five commands, on glass, centred in a 640 × 360 scene. Its fonts and
// captions are those of the interface language of the moment.
QWidget* productScene();
// One command's button as the card shows it: the symbol alone, its caption under it.
CaptionedButton* productButton(Command command, double captionWidth);

// Shows the card in a borderless window on the screen with the finest pixels, photographs that
// window and writes the picture as "product-image.png" in the folder. Calls `done` once, with
// 0 even when nothing could be made: the picture is the only answer.
void makeProductImage(const std::filesystem::path& folder, std::function<void(int status)> done);

}  // namespace Vorell
