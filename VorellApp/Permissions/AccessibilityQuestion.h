#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <functional>

class QDialog;

namespace Vorell {

// The question put before accessibility is switched on. The session's switch for
// assistive technologies holds for the whole desktop and stays set after Vorell quits,
// so it is changed only when the user answers Allow.
class AccessibilityQuestion {
public:
  // unanswered: the question went away without the user's word (another capture began and
  // put Vorell's windows aside), so it is to be asked again.
  enum class Answer { allow, notNow, unanswered };

  // The question in the language, with the buttons "allowAccessibilityButton" and
  // "notNowAccessibilityButton"; the caller owns it. Accepted means Allow.
  static QDialog* make(InterfaceLanguage language);

  // Shows the question on the next turn of the main loop and hands the answer over. False,
  // showing nothing and never calling answered, while another modal panel runs.
  static bool ask(std::function<void(Answer)> answered);
};

}  // namespace Vorell
