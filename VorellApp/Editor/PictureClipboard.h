#pragma once

#include "VorellCore/Canvas/MarksPasteboard.h"
#include "VorellCore/Document/PictureCopy.h"

namespace Vorell {

class CanvasModel;

// The picture with its marks on the clipboard, and beside it on the same content the marks
// selected on the canvas: a paste into a canvas brings the marks, a paste anywhere else the
// picture.
namespace PictureClipboard {

// The picture takes the clipboard's place as an image of its size in points, then the selected
// marks, if any, join it. False when the picture did not get there.
bool put(MarksPasteboard& pasteboard, const PictureCopy::Representation& picture, CanvasModel* canvas);

}  // namespace PictureClipboard
}  // namespace Vorell
