#pragma once

#include "VorellCore/Document/EditorError.h"

#include <ostream>

namespace Vorell {

// Failing expectations show the error's English text.
inline void PrintTo(const EditorError& error, std::ostream* out) {
  *out << error.errorDescription(InterfaceLanguage::english);
}

}  // namespace Vorell
