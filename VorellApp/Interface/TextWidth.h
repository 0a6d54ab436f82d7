#pragma once

class QLabel;

namespace Vorell {

// The width a word-wrapping label needs: its text as the label lays it out, unwrapped, rounded
// up to whole pixels, and at most `greatest`, where longer texts wrap. A text that fits within
// `greatest` then stays on one line in every language, which a width measured in whole-pixel
// advances does not promise.
int wrappingLabelWidth(const QLabel& label, int greatest);

}  // namespace Vorell
