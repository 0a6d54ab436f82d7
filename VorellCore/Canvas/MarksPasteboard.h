#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Vorell {

// The clipboard as the canvas uses it for marks: a count that moves whenever its content
// changes, data under a type, and plain text. Main thread only.
class MarksPasteboard {
public:
  virtual ~MarksPasteboard() = default;

  virtual std::int64_t changeCount() const = 0;
  // Empties the clipboard; false when it could not be taken.
  virtual bool clearContents() = 0;
  // Adds data under the type to what the clipboard holds now; false when it did not get there.
  virtual bool addData(const QString& type, const QByteArray& data) = 0;
  // The data under the type; none when there is none or it is larger than `largest` bytes.
  virtual std::optional<QByteArray> data(const QString& type, std::size_t largest) const = 0;
  // The plain text on the clipboard, none without any.
  virtual std::optional<QString> string() const = 0;
};

}  // namespace Vorell
