#pragma once

#include "VorellCore/Capture/ElementCandidate.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Vorell::ElementChain {

// At most this many elements are looked at on the way out from the one under the point.
inline constexpr int elementsLooked = 40;

// How one element of an accessibility tree is read; each may fail.
template <typename Element>
struct Reader {
  std::function<QString(const Element&)> role;
  std::function<std::optional<QRectF>(const Element&)> frame;
  std::function<std::optional<Element>(const Element&)> parent;
};

// The picker's name for a role of the desktop's accessibility interface ("list item"
// is "AXRow"); roles without a counterpart keep their own name.
QString pickerRole(const QString& desktopRole);

// The elements from the one under the point outwards, each with its frame and role;
// elements without a frame are left out but walked through, and the walk ends at the
// window or the application, at an unreadable parent, or after `elementsLooked` elements.
template <typename Element>
std::vector<ElementCandidate> walk(const Element& innermost, const Reader<Element>& reader) {
  std::vector<ElementCandidate> chain;
  std::optional<Element> element = innermost;
  for (int looked = 0; element && looked < elementsLooked; ++looked) {
    const QString role = reader.role(*element);
    if (const auto frame = reader.frame(*element)) chain.push_back(ElementCandidate{*frame, role});
    if (role == QStringLiteral("AXWindow") || role == QStringLiteral("AXApplication")) break;
    element = reader.parent(*element);
  }
  return chain;
}

}  // namespace Vorell::ElementChain
