#pragma once

#include "VorellCore/Video/MediaFailure.h"
#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/MovieExport.h"

#include <optional>
#include <string>

namespace VorellPlatform::EncodedExport {

// Decodes the composition's kept stretches and encodes them end to end into the descriptor, as
// an MPEG-4 file: the picture on one thread, the sound on another, encoding on a third and
// writing on a fourth. When `joining` and the source's picture stream joins with the encoder's,
// only the head of each stretch up to its next key frame is encoded and the rest copied; should
// that turn out unsafe part way, the file is written again from the start, all encoded. The
// failure, when there is one.
std::optional<Vorell::MediaFailure> run(const Composition& composition, int descriptor, const std::string& preset,
                                        bool joining, MovieExport::Control& control);

}  // namespace VorellPlatform::EncodedExport
