#pragma once

#include "VorellCore/Marks/AnnotationStorage.h"

#include <string_view>

namespace Vorell::AnnotationStorage {

// The property the sidecar decoder keeps for any bytes: decoding never fails loudly, and a
// document that decodes is written so that it decodes again to the same entries and crop.
// False when the property does not hold; used by the decoder's fuzzer and its tests.
bool roundTripHolds(std::string_view bytes);
// The same for bytes already decoded into `found`.
bool roundTripHolds(const Found& found);

}  // namespace Vorell::AnnotationStorage
