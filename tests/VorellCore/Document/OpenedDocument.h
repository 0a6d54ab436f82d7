#pragma once

#include "VorellCore/Document/EditorDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace VorellTest {

// The picture document of the capture; none, with the test failed, when it does not open.
inline std::shared_ptr<Vorell::EditorDocument> openedDocument(const std::filesystem::path& media,
                                                              Vorell::HeldCaptureFilesAccess access = {}) {
  auto opened = Vorell::EditorDocument::open(Vorell::HeldCaptureFiles(media, access));
  if (auto* error = std::get_if<Vorell::EditorError>(&opened)) {
    ADD_FAILURE() << error->errorDescription(Vorell::InterfaceLanguage::english);
    return nullptr;
  }
  return std::get<std::shared_ptr<Vorell::EditorDocument>>(opened);
}

}  // namespace VorellTest
