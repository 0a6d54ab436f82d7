/*
 * Builds the settings window's Help pane as a tree of Qt widgets and wires up its buttons.
 * buildHelpPane first calls buildTroubleshootingPane, which reads the update state from the
 * controller once, makes its rows with makeSettingRow and wraps them in a section. Switches reach
 * SettingsStore through the controller, by a getter and a setter, while the update and welcome
 * buttons call back through a guarded pointer at the moment of the press. Texts are chosen while
 * building, so another language or a newly found version shows only in a pane built again.
 */
#include "VorellApp/Settings/HelpPane.h"

#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Settings/AboutSection.h"
#include "VorellApp/Settings/DiagnosticsReportWriter.h"
#include "VorellApp/Settings/DiagnosticsWindow.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Diagnostics/DiagnosticReport.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>

namespace Vorell {

namespace {

// A one-line label that gives way first, cutting its text in the middle.
class MiddleElidedLabel : public QLabel {
public:
  using QLabel::QLabel;
  // With no minimum width a layout may squeeze the label below its text, where QLabel's own hint
  // would hold the row open for the whole path. The height stays QLabel's, so there is still room
  // for the line.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
  // Replaces QLabel's drawing altogether, so colour, font and alignment have to be applied by
  // hand. text() stays whole and is shortened anew at each paint for the width of the moment, so
  // widening the window brings characters back.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
  }
};

std::string websiteHost() {
  return Product::website().host().toStdString();
}

// For phrases put together at run time, such as those naming the host: these come as std::string,
// while the u"" phrases are used directly as QString.
QString phrasedText(const std::string& traditionalChinese, const std::string& english) {
  return QString::fromStdString(phrased(traditionalChinese, english));
}

// Calls one of the owner's callbacks while the window's controller lives and the owner set it.
void callOwnerCallback(const QPointer<SettingsWindowController>& controller,
                       SettingsWindowController::Callback SettingsWindowController::*callback) {
  // The member pointer is followed at the press, not when the button is made, so a callback set or
  // exchanged after the pane was built still counts. The controller is tested first, because its
  // members cannot be read once it is destroyed.
  if (controller && ((*controller).*callback)) ((*controller).*callback)();
}

SymbolButton* rowButton(const std::string& symbol, const QString& title, const QString& tip,
                        std::function<void()> action) {
  // The action runs long after the builder has returned, so the lambdas given here must own or
  // guard what they use; a captured reference to a local would dangle.
  return new SymbolButton(symbol, title, accentColor(), tip, 13, FontWeight::medium, std::move(action));
}

// Adding a view to the layout makes it a child of the pair, which then owns it. The pair itself
// has no parent until the caller puts it into a row.
QWidget* sideBySide(const std::vector<QWidget*>& views) {
  auto* pair = new QWidget;
  auto* layout = new QHBoxLayout(pair);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  for (QWidget* view : views) layout->addWidget(view);
  return pair;
}

// Used only when updates work. A known version changes the button's symbol, title and tip but not
// its action: both forms call onCheckForUpdates, so any difference in what follows has to be made
// behind that callback.
QWidget* updateRow(SettingsWindowController& controller, const std::optional<std::string>& known) {
  QPointer<SettingsWindowController> owner(&controller);
  const std::string host = websiteHost();
  SymbolButton* button =
      known ? rowButton("vorell.upgrade", phrased(u"看更新內容…", u"See What's New…"),
                        phrased(u"看新版改了什麼，再決定要不要安裝",
                                u"Shows what changed in the new version, for you to decide whether to install it"),
                        [owner] { callOwnerCallback(owner, &SettingsWindowController::onCheckForUpdates); })
            : rowButton(
                  "vorell.refresh", phrased(u"立即檢查…", u"Check Now…"),
                  phrasedText("現在就到 " + host + " 看有沒有新版", "Looks on " + host + " for a newer version now"),
                  [owner] { callOwnerCallback(owner, &SettingsWindowController::onCheckForUpdates); });
  // One name for both forms, so a search by object name finds the button whether or not a version
  // is known.
  button->setObjectName(QStringLiteral("vorell.settings.update-button"));
  // Getter and setter must belong to the same setting. Pairs of other on-off settings look alike
  // to the type system, so a mixed pair could compile, then read one setting and write another.
  SettingSwitch* control =
      controller.makeSettingSwitch(&SettingsStore::checksForUpdates, &SettingsStore::setChecksForUpdates);
  const QString explanation = phrasedText(
      "開著時，Vorell 會自動到 " + host +
          " 看有沒有新版。找到了會先給你看改了什麼，你按了才安裝；Vorell 不會自己安裝更新。只會連到 " + host +
          "，除了 Vorell 的版本，不會送出你的任何資料。",
      "When this is on, Vorell looks on " + host +
          " for a new version by itself. When there is one, it shows you what changed first, and installs only "
          "when you say so; Vorell never installs an update by itself. Only " +
          host + " is asked, and nothing about you is sent besides Vorell's version.");
  return makeSettingRow("vorell.upgrade", paletteGreen(), phrased(u"自動檢查更新", u"Check for updates automatically"),
                        explanation, sideBySide({button, control}));
}

QWidget* logFilesControl(SettingsWindowController& controller) {
  const std::filesystem::path folder = logFolderURL();
  // Only the text shown goes through maskHome; the button below keeps the real folder, since a
  // path altered for display need not be one that can be opened.
  auto* path = new MiddleElidedLabel(
      QString::fromStdString(DiagnosticReport::maskHome(folder.string(), QDir::homePath().toStdString())));
  path->setObjectName(QStringLiteral("vorell.settings.log-folder"));
  path->setFont(interfaceFont(false, currentInterfaceLanguage(), 12, FontWeight::regular));
  setTextColor(path, secondaryTextColor());
  path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // An explicit minimum wins over the zero width from minimumSizeHint, so the path shrinks to 40
  // pixels and no further.
  path->setMinimumWidth(40);
  QPointer<SettingsWindowController> owner(&controller);
  SymbolButton* show =
      rowButton("vorell.search", phrased(u"顯示", u"Show"),
                phrased(u"在檔案管理器顯示紀錄檔", u"Show the log files in the file manager"), [owner, folder] {
                  // The folder may have been deleted since the pane was built, so it is made
                  // before it is opened. The error_code form reports a failure in its argument
                  // instead of throwing out of the button's action, and the file manager is asked
                  // either way.
                  std::error_code ignored;
                  std::filesystem::create_directories(folder, ignored);
                  openFolderInFileManager(QUrl::fromLocalFile(QString::fromStdString(folder.string())),
                                          owner ? owner->window() : nullptr);
                });
  show->setObjectName(QStringLiteral("vorell.settings.show-log-files"));
  return sideBySide({path, show});
}

}  // namespace

// Gives a bare label when no version is known and a two-line stack otherwise, so callers can count
// only on a QWidget. With "2.2" known, the second line reads "Version 2.2 is available". The
// result has no parent; the caller must place it in a layout or delete it.
QWidget* makeUpdateVersionLabel(const std::optional<std::string>& knownVersion) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  const std::string version = appVersionTextShown();
  auto* running = new QLabel(QString::fromStdString(phrased("版本 " + version, "Version " + version)));
  running->setObjectName(QStringLiteral("vorell.settings.version"));
  running->setFont(interfaceFont(false, language, 13, FontWeight::regular));
  setTextColor(running, primaryTextColor());
  if (!knownVersion) return running;
  auto* known = new QLabel(
      QString::fromStdString(phrased("有新版 " + *knownVersion, "Version " + *knownVersion + " is available")));
  known->setObjectName(QStringLiteral("vorell.settings.update-known"));
  known->setFont(interfaceFont(false, language, 12, FontWeight::regular));
  setTextColor(known, successColor());
  auto* stack = new QWidget;
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(running, 0, Qt::AlignLeading);
  layout->addWidget(known, 0, Qt::AlignLeading);
  return stack;
}

// For "2.1 (57)" the subject is "Vorell 2.1 (57)": each space becomes %20, while the parentheses
// stay because they are in the list of characters left alone. Letters outside ASCII are encoded
// too, so fromLatin1 loses nothing.
QUrl writeToUsAddress(const std::string& versionText) {
  const QString subject = QString::fromStdString(std::string(Product::name) + " " + versionText);
  // What a URL's query may hold unescaped, as mail applications read it.
  const QByteArray encoded = QUrl::toPercentEncoding(subject, "!$&'()*+,;=:@/?");
  // StrictMode takes the string as already encoded and gives an invalid QUrl on a mistake, where
  // the tolerant mode would try to repair it. writeToUs tests for that before opening anything.
  return QUrl(QStringLiteral("mailto:") + QString::fromStdString(Product::supportAddress()) +
                  QStringLiteral("?subject=") + QString::fromLatin1(encoded),
              QUrl::StrictMode);
}

void writeToUs() {
  const QUrl address = writeToUsAddress(appVersionTextShown());
  if (!address.isValid()) return;
  openLink(address);
}

// The address is copied into the action, as the caller's reference may be gone by the press. Title
// and tip show the form from displayText, but the full address is opened. Buttons made here share
// one object name, so a search by it can give several.
SymbolButton* makeLinkButton(const QUrl& address) {
  const std::string shown = Product::displayText(address);
  auto* button = new SymbolButton("vorell.open.out", QString::fromStdString(shown), accentColor(),
                                  phrasedText("在瀏覽器開啟 " + shown, "Opens " + shown + " in your browser"), 13,
                                  FontWeight::regular, [address] { openLink(address); });
  button->setObjectName(QStringLiteral("vorell.settings.link"));
  return button;
}

QWidget* buildTroubleshootingPane(SettingsWindowController& controller) {
  // An unset callback counts as updates not working, and updateKnown is asked only when they do
  // work. Without working updates there is therefore neither a green line under the version nor an
  // update row.
  const bool updatesWork = controller.updatesAvailable && controller.updatesAvailable();
  const std::optional<std::string> known =
      updatesWork && controller.updateKnown ? controller.updateKnown() : std::nullopt;
  QPointer<SettingsWindowController> owner(&controller);
  // The diagnostics action keeps this plain pointer, without the guard that owner gives, so the
  // store must outlive the pane's widgets.
  SettingsStore* settings = &controller.settings();
  std::vector<QWidget*> rows;

  SymbolButton* diagnostics = rowButton(
      "vorell.diagnostics", phrased(u"診斷資訊…", u"Diagnostics…"),
      phrased(u"列出版本、系統、螢幕、權限、設定、自我檢查和最近的紀錄",
              u"Lists the versions, the screens, the permissions, the settings, Vorell's checks on itself and the "
              u"latest of the log"),
      [settings] { showDiagnostics(*settings); });
  diagnostics->setObjectName(QStringLiteral("vorell.settings.diagnostics"));
  rows.push_back(makeSettingRow(
      "vorell.help", paletteGray(), QString(),
      phrased(u"回報問題時用的。列出 Vorell 和 Linux "
              u"的版本、螢幕配置、權限、設定、Vorell 對自己的檢查，以及這次和上次執行做過什麼、出過什麼錯；沒有截圖的"
              u"內容。Vorell "
              u"不會自己傳送：你先看過、刪掉不想給的，再複製、存成文字檔，或連同紀錄檔和當機報告存成一個壓縮檔。",
              u"For reporting a problem. It lists the versions of Vorell and Linux, the screens, the permissions, the "
              u"settings, Vorell's checks on itself, and what Vorell did and what went wrong in this run and the one "
              u"before; nothing that was captured. Vorell sends it nowhere: you read it, delete what you would rather "
              u"not give, then copy it, save it as text, or save an archive with the log files and crash reports as "
              u"well."),
      diagnostics));
  // The version view stands where the row's title would.
  if (auto* title = rows.back()->findChild<QLabel*>(QStringLiteral("settingTitle"))) {
    // The cast is unchecked, so this depends on makeSettingRow laying out its row in a
    // QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(rows.back()->layout());
    // The place is taken before the title is removed: afterwards indexOf would give -1, and
    // insertWidget appends at the end for a negative index.
    const int at = layout->indexOf(title);
    layout->removeWidget(title);
    delete title;
    layout->insertWidget(at, makeUpdateVersionLabel(known));
  }

  if (updatesWork) rows.push_back(updateRow(controller, known));

  rows.push_back(makeSettingRow(
      "vorell.log", paletteCyan(), phrased(u"詳細紀錄", u"Detailed log"),
      phrased(
          u"平常只記做了什麼和出了什麼錯。開啟後多記每一步的細節（選取的範圍、影片的尺寸、哪些視窗進了影片等），排查"
          u"問題時再開。不管開不開，都不會記截圖的內容。",
          u"Ordinarily the log says what was done and what went wrong. On, it also takes down the particulars of "
          u"each step (the area chosen, the size of a video, which windows were let into it), for looking into a "
          u"problem. Either way, nothing that was captured is written."),
      controller.makeSettingSwitch(&SettingsStore::logsDetails, &SettingsStore::setLogsDetails)));

  // The action captures nothing and needs no controller: writeToUs puts the address together from
  // Product and the running version at the press.
  SymbolButton* mail = rowButton("vorell.mail", QString::fromStdString(Product::supportAddress()),
                                 phrased(u"用你的郵件 App 寫信給 Vorell", u"Opens your mail app to write to Vorell"),
                                 [] { writeToUs(); });
  mail->setObjectName(QStringLiteral("vorell.settings.write-to-us"));
  rows.push_back(makeSettingRow(
      "vorell.mail", paletteBlue(), phrased(u"寫信給我們", u"Write to us"),
      phrased(u"回報問題時，先用上面的「診斷資訊…」存一份附在信裡，我們比較快找到原因。",
              u"When reporting a problem, save the diagnostics above and attach them to your mail: it helps us find "
              u"the cause sooner."),
      mail));

  SymbolButton* welcome =
      rowButton("vorell.next", phrased(u"再看一次", u"Show Again"),
                phrased(u"打開第一次啟動時的歡迎畫面", u"Opens the welcome shown the first time Vorell ran"),
                [owner] { callOwnerCallback(owner, &SettingsWindowController::onShowWelcome); });
  welcome->setObjectName(QStringLiteral("vorell.settings.show-welcome"));
  rows.push_back(
      makeSettingRow("vorell.info", palettePurple(), phrased(u"歡迎畫面", u"Welcome"), std::nullopt, welcome));

  rows.push_back(makeSettingRow(
      "vorell.folder", paletteBrown(), phrased(u"紀錄檔", u"Log files"),
      phrased(
          u"Vorell 的紀錄也寫在這個資料夾，只留這次和上一次執行的，更早的每次啟動時刪掉。當機後重開，還看得到當機前做了"
          u"什麼。",
          u"Vorell's log is also written in this folder, for this run and the one before it; anything older is "
          u"thrown away each time Vorell starts. After a crash, what Vorell was doing before it can still be "
          u"read."),
      logFilesControl(controller)));

  // The section is given the rows in the order they were pushed, so a new row has to be pushed at
  // its place above this call.
  QWidget* section = makeSettingsSection(phrased(u"疑難排解", u"Troubleshooting"), rows, std::nullopt);
  section->setObjectName(QStringLiteral("vorell.settings.troubleshooting"));
  return section;
}

std::vector<QWidget*> buildHelpPane(SettingsWindowController& controller) {
  return {buildTroubleshootingPane(controller), buildAboutSection()};
}

}  // namespace Vorell
