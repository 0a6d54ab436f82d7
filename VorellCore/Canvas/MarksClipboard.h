#pragma once

#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/SharedAnnotation.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// Marks on the clipboard: a JSON array of marks in drawing order, each coded as the marks
// sidecar codes its entries, under the product's own type.
namespace Vorell::MarksClipboard {

// The most bytes read as marks; larger data is not marks.
inline constexpr std::size_t largestData = 16'777'216;

// The bundle identifier followed by ".annotations".
const QString& annotationsType();

// None when a mark has a number JSON cannot hold.
std::optional<QByteArray> encoded(const std::vector<SharedAnnotation>& marks);
// The marks of an array whose every element is a mark; none for anything else, larger data
// included. Marks beyond the storage limits are left out.
std::optional<std::vector<Annotation>> decoded(const QByteArray& data);

}  // namespace Vorell::MarksClipboard
