#pragma once

#include <QByteArray>
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace Vorell {

// A key and the modifiers held with it. The key code is the key's position on the
// keyboard in the numbering the stored settings use, whatever the layout prints on it.
struct KeyCombo {
  // Modifier bits as stored. Bits that name no member are carried along (they take
  // part in equality) and ignored by texts and by hot keys.
  class Modifiers {
  public:
    static const Modifiers super;
    static const Modifiers alt;
    static const Modifiers shift;
    static const Modifiers ctrl;

    constexpr Modifiers() = default;
    constexpr explicit Modifiers(std::int64_t raw) : rawValue_(raw) {}
    constexpr Modifiers(std::initializer_list<Modifiers> members) {
      for (auto member : members) rawValue_ |= member.rawValue_;
    }

    constexpr std::int64_t rawValue() const { return rawValue_; }
    constexpr bool contains(Modifiers members) const { return (rawValue_ & members.rawValue_) == members.rawValue_; }
    constexpr Modifiers operator|(Modifiers other) const { return Modifiers(rawValue_ | other.rawValue_); }
    friend constexpr bool operator==(Modifiers, Modifiers) = default;

  private:
    std::int64_t rawValue_ = 0;
  };

  std::uint32_t keyCode = 0;
  Modifiers modifiers;

  static const KeyCombo imageCaptureDefault;
  static const KeyCombo videoCaptureDefault;

  // Key code to name, built once.
  static const std::map<std::uint32_t, std::string>& keyNames();

  // "Ctrl+Alt+Shift+Super+" for the members present, then the key's name, or
  // "Key " and the key code when it has none.
  std::string displayText() const;
  // The character a menu item shows for this key; empty when it has none.
  std::string menuKey() const;
  // A user's shortcut needs Ctrl, Alt or Super; Shift alone is not enough.
  bool canBeShortcut() const;

  // The stored form: compact JSON {"keyCode":…,"modifiers":…}.
  QByteArray encoded() const;
  // Members in any order, others ignored; none for anything else.
  static std::optional<KeyCombo> decode(const QByteArray& data);

  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

inline constexpr KeyCombo::Modifiers KeyCombo::Modifiers::super{std::int64_t{1}};
inline constexpr KeyCombo::Modifiers KeyCombo::Modifiers::alt{std::int64_t{2}};
inline constexpr KeyCombo::Modifiers KeyCombo::Modifiers::shift{std::int64_t{4}};
inline constexpr KeyCombo::Modifiers KeyCombo::Modifiers::ctrl{std::int64_t{8}};

// The modifiers of a key event as the shortcut recorder reads them; keypad and
// group-switch states are dropped.
KeyCombo::Modifiers keyComboModifiers(Qt::KeyboardModifiers flags);

}  // namespace Vorell
