#pragma once

#include <QString>

#include <optional>

namespace Vorell {

// The version text of the update known to be waiting, as the user is shown it.
struct UpdateKnown {
  std::optional<QString> version;

  // The display version, with the build in parentheses when the display version alone would
  // read the same as the running one; the build alone when there is no display version.
  static std::optional<QString> versionText(const QString& display, const QString& build, const QString& running);

  // Each answers whether the known text changed.
  bool record(const QString& display, const QString& build, const QString& running);
  bool forget();
  bool forgetIfSame(const QString& display, const QString& build, const QString& running);

  friend bool operator==(const UpdateKnown&, const UpdateKnown&) = default;
};

}  // namespace Vorell
