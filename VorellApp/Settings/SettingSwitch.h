#pragma once

#include <QAbstractButton>

namespace Vorell {

class SettingsStore;

// A small on/off switch bound to one yes/no setting of the store, read and written only through
// the store's own getter and setter. It only shows and flips its state; whoever made it writes
// the setting when it is toggled (the settings window's `switched`).
class SettingSwitch : public QAbstractButton {
  Q_OBJECT

public:
  using Getter = bool (SettingsStore::*)() const;
  using Setter = void (SettingsStore::*)(bool);

  // On when the setting reads true.
  SettingSwitch(const SettingsStore& settings, Getter getter, Setter setter, QWidget* parent = nullptr);
  // The same switch for a state kept outside the store (opening at login): bound to no setting,
  // its maker flips and reads that state itself.
  explicit SettingSwitch(bool on, QWidget* parent = nullptr);

  Getter getter() const { return getter_; }
  Setter setter() const { return setter_; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Getter getter_ = nullptr;
  Setter setter_ = nullptr;
};

}  // namespace Vorell
