#pragma once

namespace Vorell {

class VideoWorkbench;

// Gives the workbench its cutting and saving: the actions behind its buttons, keys and timeline,
// and the save road with its Save As panel. They hold the workbench weakly and do nothing once
// it is gone.
void installVideoEditing(VideoWorkbench& workbench);

}  // namespace Vorell
