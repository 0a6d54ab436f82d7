#include "VorellApp/Editor/PictureClipboard.h"

#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellPlatform/Clipboard/Pasteboard.h"

#include <variant>

namespace Vorell::PictureClipboard {

bool put(MarksPasteboard& pasteboard, const PictureCopy::Representation& picture, CanvasModel* canvas) {
  const double scale = picture.scale();
  auto png = Screenshot::pngData(picture.image, scale);
  const auto* bytes = std::get_if<QByteArray>(&png);
  if (bytes == nullptr) return false;
  // The desktop's clipboard takes the picture for every image type at once; a clipboard that
  // only knows typed data gets the PNG.
  if (auto* images = dynamic_cast<VorellPlatform::Pasteboard*>(&pasteboard)) {
    if (!images->writeImage(picture.image, scale, *bytes)) return false;
  } else if (!pasteboard.clearContents() || !pasteboard.addData(QStringLiteral("image/png"), *bytes)) {
    return false;
  }
  if (canvas != nullptr) canvas->copySelection(pasteboard);
  return true;
}

}  // namespace Vorell::PictureClipboard
