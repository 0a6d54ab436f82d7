#pragma once

#include "VorellCore/Interface/ZoomScale.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Marks/RGBAColor.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Settings/SettingsChoices.h"

#include "VorellCore/Defaults/Defaults.h"

#include <QPointF>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// The one typed view of the user's settings. Nothing is cached: every read goes to
// the defaults and every write goes there at once, so two stores over one domain
// agree and a hand edit is seen on the next read. A missing, mistyped or unaccepted
// value reads as the setting's default, silently.
class SettingsStore {
public:
  static constexpr std::array<int, 3> captureDelayChoices{3, 5, 10};
  static constexpr std::array<int, 4> screenDrawFadeChoices{3, 5, 10, 0};

  explicit SettingsStore(std::shared_ptr<Vorell::Defaults> defaults);

  Vorell::Defaults& defaults() const { return *defaults_; }
  const std::shared_ptr<Vorell::Defaults>& sharedDefaults() const { return defaults_; }

  InterfaceLanguage interfaceLanguage() const;
  void setInterfaceLanguage(InterfaceLanguage language);
  GlassMaterial glassMaterial() const;
  void setGlassMaterial(GlassMaterial material);
  WheelZoom editorWheelZoom() const;
  void setEditorWheelZoom(WheelZoom zoom);
  BarOnOpening barOnOpening() const;
  void setBarOnOpening(BarOnOpening choice);
  AfterCapture afterCapture() const;
  void setAfterCapture(AfterCapture choice);
  AfterRecording afterRecording() const;
  void setAfterRecording(AfterRecording choice);

  bool concealsCapturing() const;
  void setConcealsCapturing(bool value);
  bool showsLauncher() const;
  void setShowsLauncher(bool value);
  bool launcherIsFolded() const;
  void setLauncherIsFolded(bool value);
  bool playsSounds() const;
  void setPlaysSounds(bool value);
  bool checksForUpdates() const;
  void setChecksForUpdates(bool value);
  bool askedForAccessibility() const;
  void setAskedForAccessibility(bool value);
  bool launcherShowsLabels() const;
  void setLauncherShowsLabels(bool value);
  bool capturesOwnWindows() const;
  void setCapturesOwnWindows(bool value);
  bool logsDetails() const;
  void setLogsDetails(bool value);
  bool editorShrinksToFit() const;
  void setEditorShrinksToFit(bool value);
  bool autoCopyToClipboard() const;
  void setAutoCopyToClipboard(bool value);
  bool showsMagnifier() const;
  void setShowsMagnifier(bool value);
  bool shownHowToChooseAStretch() const;
  void setShownHowToChooseAStretch(bool value);
  bool recordsMicrophone() const;
  void setRecordsMicrophone(bool value);
  bool recordsSystemAudio() const;
  void setRecordsSystemAudio(bool value);
  bool showsCursorInVideo() const;
  void setShowsCursorInVideo(bool value);
  bool showsVideoCountdown() const;
  void setShowsVideoCountdown(bool value);
  bool downsamplesHiDpiVideo() const;
  void setDownsamplesHiDpiVideo(bool value);
  bool detectsWindowParts() const;
  void setDetectsWindowParts(bool value);

  std::optional<std::int64_t> welcomeReached() const;
  void setWelcomeReached(std::optional<std::int64_t> page);
  // Top-left corner of the launcher bar's frame, in screen coordinates.
  std::optional<QPointF> launcherCorner() const;
  void setLauncherCorner(std::optional<QPointF> corner);
  // The folder the user chose, none when the usual one is in use.
  std::optional<std::filesystem::path> capturesFolder() const;
  void setCapturesFolder(std::optional<std::filesystem::path> folder);
  // Where captures go: the chosen folder, else the usual one.
  std::filesystem::path capturesFolderInUse() const;

  int captureDelay() const;
  void setCaptureDelay(std::int64_t seconds);
  int editorWheelStep() const;
  void setEditorWheelStep(std::int64_t percent);
  int screenDrawFade() const;
  void setScreenDrawFade(std::int64_t seconds);
  int videoFrameRate() const;
  void setVideoFrameRate(std::int64_t framesPerSecond);

  // The user's combination for an action; its default when none usable is stored.
  KeyCombo shortcut(ShortcutAction action) const;
  // Writes nothing for a combination that cannot be a shortcut.
  void setShortcut(KeyCombo combo, ShortcutAction action);
  void resetShortcut(ShortcutAction action);
  void resetAllShortcuts();
  bool isDefaultShortcut(ShortcutAction action) const;
  // The first other action (global and editor alike) whose combination this is.
  std::optional<ShortcutAction> shortcutClash(KeyCombo combo, ShortcutAction except) const;
  KeyCombo imageCaptureHotkey() const { return shortcut(ShortcutAction::imageCapture); }
  void setImageCaptureHotkey(KeyCombo combo) { setShortcut(combo, ShortcutAction::imageCapture); }
  KeyCombo videoCaptureHotkey() const { return shortcut(ShortcutAction::videoCapture); }
  void setVideoCaptureHotkey(KeyCombo combo) { setShortcut(combo, ShortcutAction::videoCapture); }

  // The colours used lately, most recent first, stored as colour codes without alpha.
  std::vector<RGBAColor> recentColors() const;
  void setRecentColors(const std::vector<RGBAColor>& colors);

  // The user's preferred system languages, for the diagnostics report.
  std::vector<std::string> systemLanguages() const;

private:
  std::optional<KeyCombo> storedShortcut(ShortcutAction action) const;
  bool readBool(const char* key, bool fallback) const;
  void writeBool(const char* key, bool value);
  template <typename Choice>
  Choice readChoice(const char* key, Choice fallback) const;
  template <typename Choice>
  void writeChoice(const char* key, Choice value);

  std::shared_ptr<Vorell::Defaults> defaults_;
};

// The suite a rehearsal launch keeps its settings in, made once per process.
const std::string& rehearsalSuiteName();
// A store over the rehearsal suite when rehearsing a first run, else the standard one.
SettingsStore settingsStoreForLaunch();
// At quit, a rehearsal launch takes its suite away, so that rehearsing leaves nothing behind;
// any other launch keeps everything.
void removeRehearsalSettings(const std::vector<std::string>& options, Defaults& defaults);
// The store of this launch, made once on first use.
SettingsStore& launchSettings();

}  // namespace Vorell
