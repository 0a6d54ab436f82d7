#pragma once

#include "VorellCore/Text/TextFragment.h"
#include "VorellCore/Text/TextRecognitionError.h"

#include <QImage>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace VorellPlatform {

// Reads the text in a picture on this machine. recognize blocks and may be called from
// any thread, several at once; tests give a fake.
class TextRecognizer {
public:
  using Result = std::variant<std::vector<Vorell::TextFragment>, Vorell::TextRecognitionError>;

  virtual ~TextRecognizer() = default;

  // The languages it can read, as language codes ("en-US", "ja-JP"); empty when the
  // list cannot be read.
  virtual std::vector<std::string> supportedLanguages() const = 0;
  // The pieces of text in the picture, boxes normalised with the origin at the bottom
  // left; none for a picture without text. `languages` are codes it supports, the
  // first the most likely.
  virtual Result recognize(const QImage& picture, const std::vector<std::string>& languages) = 0;
  // Makes an engine for the languages ready, so that a reading about to come starts at once;
  // blocks while it is made. Nothing for a reader without engines.
  virtual void prepare(const std::vector<std::string>& languages) { (void)languages; }

  // The reader of the running application; its warm engines are kept between uses.
  static std::shared_ptr<TextRecognizer> shared();
};

}  // namespace VorellPlatform
