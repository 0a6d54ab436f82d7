#include "VorellApp/Interface/TextWidth.h"

#include <QLabel>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace Vorell {

int wrappingLabelWidth(const QLabel& label, int greatest) {
  // The label lays wrapping text out in a text document without margins, as here.
  QTextDocument document;
  document.setDocumentMargin(0);
  document.setDefaultFont(label.font());
  document.setPlainText(label.text());
  const int needed = static_cast<int>(std::ceil(document.idealWidth()));
  return std::min(greatest, needed);
}

}  // namespace Vorell
