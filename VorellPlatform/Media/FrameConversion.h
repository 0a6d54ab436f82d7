#pragma once

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <QImage>
#include <QSize>
#include <QTransform>

#include <optional>

namespace VorellPlatform::FrameConversion {

// A decoded picture as 32-bit RGB of the given size (its own size when the size is empty), its
// colours read as its stream names them.
std::optional<QImage> toImage(const AVFrame& frame, QSize size = {});

// The size to convert a stored picture to so that, turned by the transform, it fits inside
// `largest` with its shape kept; never larger than stored, and the stored size for an empty
// `largest`.
QSize fittedSize(QSize stored, const QTransform& transform, QSize largest);

// The picture turned as the transform shows it (its turn and mirroring; a shift means nothing
// to a picture on its own).
QImage turned(const QImage& image, const QTransform& transform);

}  // namespace VorellPlatform::FrameConversion
