#pragma once

#include "VorellCore/Video/MediaFailure.h"
#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/MovieExport.h"

#include <optional>
#include <string>

namespace VorellPlatform::EncodedExport {

// Decodes the composition's kept stretches and encodes them end to end into the descriptor, as
// an MPEG-4 file: the picture on one thread, the sound on another, encoding on a third and
// writing on a fourth. The failure, when there is one.
std::optional<Vorell::MediaFailure> run(const Composition& composition, int descriptor, const std::string& preset,
                                        MovieExport::Control& control);

}  // namespace VorellPlatform::EncodedExport
