#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/StandardTexts.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellCore/Defaults/UnkeptSettingsFiles.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/CarryoverAtLaunch.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/InstanceLock.h"
#include "VorellCore/Shell/SystemLanguageList.h"
#include "VorellCore/Library/Thumbnails.h"

#include <QApplication>
#include <QProcess>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>

#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"
#include "VorellPlatform/Instance/RunningCopyListener.h"
#include "VorellPlatform/Media/VideoThumbnail.h"
#include "VorellPlatform/Process/FreeMemory.h"
#include "VorellPlatform/Process/OpenFileLimit.h"
#include "VorellPlatform/Process/QuitSignals.h"

#include <filesystem>
#include <memory>

#ifdef VORELL_DEVELOPER_BUILD
#include "VorellApp/Developer/HarnessEnd.h"
#include "VorellApp/Developer/ToolModes.h"
#include "VorellPlatform/Developer/IsolatedRun.h"
#endif

namespace {

// Kept until the process ends, so the lock file stays locked as long as this copy runs.
std::unique_ptr<Vorell::InstanceLock> instanceLock;

// The captures folder under the user's Pictures folder, named after a product name.
std::filesystem::path picturesFolderNamed(const char* productName) {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return std::filesystem::path(pictures.toStdString()) / productName;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Vorell;
#ifdef VORELL_DEVELOPER_BUILD
  // A tool mode or a check runs again in a home of its own, before it could touch the user's
  // log, lock or settings; this process waits for it and ends as it ended.
  if (const auto status = VorellPlatform::runAgainIsolatedWhenAsked(commandLineArguments())) {
    return *status < 0 ? 1 : *status;
  }
#endif
  // The log file is opened at the first line; a copy that gives way writes none.
  setUpLog(LogFileUse::thisRun);
  VorellPlatform::raiseOpenFileLimit();
  VorellPlatform::limitAllocatorPools();

  const auto lockFile = instanceLockURL();
  instanceLock = std::make_unique<InstanceLock>(acquireInstanceLock(lockFile));

  const auto& arguments = commandLineArguments();
  if (!hasDeveloperOption("--rehearse-first-run", arguments)) {
    auto defaults = Vorell::Defaults::standard();
    carryOverFromEarlierName(defaults, Product::bundleIdentifier(), Product::earlierBundleIdentifiers(),
                             picturesFolderNamed(Product::earlierName), picturesFolderNamed(Product::name),
                             fileExistsAtPath);
    carryOverWindowState(defaults, Product::bundleIdentifier());
  }

  SettingsStore& settings = launchSettings();
  const InterfaceLanguage language = settings.interfaceLanguage();
  setAppInterfaceLanguage(language);
  writeSystemLanguageList(*Vorell::Defaults::standard(), language);
  setCurrentGlassMaterial(settings.glassMaterial());
  // A developer run may choose its own look; the stored settings keep theirs.
  if (const PreviewKnobs knobs = applyPreviewKnobs(arguments); knobs.glass) setCurrentGlassMaterial(*knobs.glass);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(Product::name));
  // The application lives in the background: closing its last window does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  // This is the application itself, so its notices show.
  showNoticesInThisRun();
  setPermissionNoticePresenter([](const std::string& traditionalChinese, const std::string& english) {
    showNotice(QString::fromStdString(phrase(traditionalChinese, english, currentInterfaceLanguage())),
               NoticeKind::info, MessagePlace::bottom(), 6);
  });
  // Picture documents tell of refused or held changes through the same notices.
  EditorNotice::setShower(showEditorNotice);
  // A settings file that cannot be read as one is left alone, and this run's changes go with it.
  UnkeptSettingsFiles::setTeller([](const std::filesystem::path& file) {
    const std::string name = file.string();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [name] {
          showNotice(QString::fromStdString(phrased("無法讀取設定檔 " + name + "，已保持原狀，因此更改的設定不會保存。",
                                                    "The settings file " + name +
                                                        " cannot be read and is left as it is, so changed "
                                                        "settings will not be kept.")),
                     NoticeKind::warning, MessagePlace::bottom(), 8);
        },
        Qt::QueuedConnection);
  });
  // Video tiles show the first frame as cut, drawn by the media layer.
  // Until the library window opens, only the editor's strip shows thumbnails.
  Thumbnails::shared().setCacheBudget(Thumbnails::stripCacheBytes);
  Thumbnails::shared().setVideoRenderer([](const std::filesystem::path& media, double size, double scale) {
    return VorellPlatform::VideoThumbnail::render(media, size, scale);
  });
  useStandardTexts(appInterfaceLanguage());
  // Open windows follow the desktop turning light or dark, or asking for more contrast.
  VorellPlatform::DesktopAppearanceWatcher appearanceWatcher;
  QObject::connect(&appearanceWatcher, &VorellPlatform::DesktopAppearanceWatcher::appearanceChanged, &application,
                   [] { refreshNamedColors(); });

  AppDelegate delegate(settings);
  delegate.launchArguments = arguments;
#ifdef VORELL_DEVELOPER_BUILD
  delegate.startToolMode = [&delegate, &arguments] { return startToolMode(delegate, arguments); };
  delegate.offerChecks = [&delegate, &arguments] { offerChecks(delegate, arguments); };
#endif
  QObject::connect(&appearanceWatcher, &VorellPlatform::DesktopAppearanceWatcher::appearanceChanged, &application,
                   [&delegate] { delegate.followAppearance(); });

  // Only the lock holder can be asked to come forward by a later launch.
  std::unique_ptr<VorellPlatform::RunningCopyListener> listener;
  if (instanceLock->descriptor() && lockFile) {
    listener = std::make_unique<VorellPlatform::RunningCopyListener>([&delegate] { delegate.answerAnotherLaunch(); });
    if (!listener->listen(VorellPlatform::runningCopySocketPath(lockFile->parent_path()))) {
      logError("instance: a later launch cannot ask this Vorell to come forward; its local socket could not be made");
    }
  }

  // SIGTERM and SIGINT, and the session manager's request before logging out, are the
  // session's quit: they go through the quit decision, so that no unkept edit or capture being
  // written is dropped.
  AppQuitting& quitting = delegate.quitting();
  VorellPlatform::watchQuitSignals(
      [&quitting](int) { quitting.terminateRequested(AppQuitting::TerminateSource::session); });
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate, [&quitting](QSessionManager& manager) {
    if (quitting.shouldQuit(AppQuitting::TerminateSource::session) == AppQuitting::TerminateReply::now) {
      return;
    }
    // The quit now waits for its review; the logout is called off where the session allows.
    if (manager.allowsInteraction()) {
      manager.cancel();
      manager.release();
    }
  });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, [&quitting] { quitting.aboutToQuit(); });
  QTimer::singleShot(0, &delegate, [&delegate] { delegate.finishLaunching(); });
  application.exec();
  removeRehearsalSettings(arguments, *Vorell::Defaults::standard());
  if (const auto& program = delegate.updates().relaunchAfterQuit()) {
    // The new copy waits for the lock, so it is given up before the copy is started.
    listener.reset();
    instanceLock.reset();
    if (!QProcess::startDetached(QString::fromStdString(program->string()), {})) {
      logError("update: the updated Vorell could not be started");
    }
  }
#ifdef VORELL_DEVELOPER_BUILD
  return harnessExitStatus();
#else
  return 0;
#endif
}
