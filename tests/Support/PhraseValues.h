#pragma once

#include <QRegularExpression>
#include <QString>

#include <string>
#include <string_view>

namespace VorellTest {

// The text with every value's marker ("%1", "%2"…) filled in with the one value given, as a
// caller would fill it.
inline std::string withValues(std::string_view text, std::string_view value) {
  static const QRegularExpression marker(QStringLiteral("%\\d+"));
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .replace(marker, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())))
      .toStdString();
}

}  // namespace VorellTest
