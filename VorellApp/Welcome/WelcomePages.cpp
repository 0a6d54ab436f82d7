/*
 * Builds the widgets of the welcome's pages and of the row below them, and returns each as a
 * widget without a parent, which belongs to the layout it is added to. The small builders at the
 * top make labels, rows and cards, and pageStack puts them in a column. All wording is picked
 * while building, so a change of language shows only after a rebuild. Handlers keep copies of the
 * actions they call, so an Actions object may go away after the build, but the settings store must
 * outlive the hello page, whose menu keeps a pointer to it.
 */
#include "VorellApp/Welcome/WelcomePages.h"

#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/ElidedLabel.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/IconBadge.h"
#include "VorellApp/Interface/KeyCaps.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Permissions/PermissionRows.h"
#include "VorellApp/Settings/SettingsRow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Welcome/WelcomeHero.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/PhraseLineBreaks.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace Vorell {

namespace WelcomePages {

namespace {

constexpr double boldWeight = 0.4;
constexpr int titleWidth = 600;
constexpr int bodyWidth = 620;
// Doubles as the mark by which pageStack tells a card from other views, so card() and pageStack
// must use the same name.
const QString cardName = QStringLiteral("welcome.card");

// A wrapping label of a set width, centred by its page: its height is always the one its text
// needs at that width. Left to QLabel, a layout asks for the height at the page's wider width,
// and a text that wraps at its own width loses its last line.
class WrappingLabel : public QLabel {
public:
  // Japanese lines end between phrases; what is read aloud is the text as written.
  WrappingLabel(const QString& text, int width) : QLabel(keptInPhrases(text, currentInterfaceLanguage())) {
    setAccessibleName(text);
    setWordWrap(true);
    // A fixed width is the maximum width as well, and the overrides below read it back from there
    // as the one width to measure the text at.
    setFixedWidth(width);
  }
  bool hasHeightForWidth() const override { return true; }
  // Ignores the width on offer: a title in a column 672 wide is still measured at 600, the width
  // it wraps at.
  int heightForWidth(int) const override { return QLabel::heightForWidth(maximumWidth()); }
  QSize sizeHint() const override { return {maximumWidth(), heightForWidth(maximumWidth())}; }
  // With the minimum equal to the hint, a layout short of room does not take height away from the
  // text.
  QSize minimumSizeHint() const override { return sizeHint(); }
};

QLabel* titleLabel(const QString& text, double size) {
  auto* label = new WrappingLabel(text, titleWidth);
  label->setObjectName(QStringLiteral("welcome.title"));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), size, boldWeight));
  setTextColor(label, primaryTextColor());
  return label;
}

QLabel* bodyLabel(const QString& text, double size) {
  auto* label = new WrappingLabel(text, bodyWidth);
  label->setObjectName(QStringLiteral("welcome.body"));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), size, FontWeight::regular));
  setTextColor(label, secondaryTextColor());
  return label;
}

QLabel* rowLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::regular));
  setTextColor(label, primaryTextColor());
  return label;
}

// Lays views out from left to right. A null entry stands for a stretch that takes the free width,
// so what comes after it moves to the right end.
QWidget* rowStack(const std::vector<QWidget*>& views, int spacing = 8) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* view : views) {
    if (view == nullptr) {
      layout->addStretch(1);
    } else {
      layout->addWidget(view);
    }
  }
  return row;
}

// The page's views down the middle, cards as wide as the page; centred pages keep equal room
// above and below.
QWidget* pageStack(const QString& name, const std::vector<QWidget*>& views, bool centred, int spacing = 12) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  if (centred) layout->addStretch(1);
  for (QWidget* view : views) {
    // Without an alignment the layout gives a card the full width; with one, a view keeps its own
    // width in the middle. The name decides, so it has to be set before the card gets here.
    if (view->objectName() == cardName) {
      layout->addWidget(view);
    } else {
      layout->addWidget(view, 0, Qt::AlignHCenter);
    }
  }
  // Added whether centred or not: without the matching stretch above, the views gather at the top.
  layout->addStretch(1);
  return page;
}

QWidget* card(const QString& heading, const std::vector<QWidget*>& rows) {
  QWidget* section = makeSettingsSection(heading, rows, std::nullopt);
  // Set last, so that it replaces whatever name the section was made with; pageStack looks for
  // this one.
  section->setObjectName(cardName);
  return section;
}

// One dot per page: the current one in the accent colour, resolved as it is drawn.
class PageDot : public QWidget {
public:
  explicit PageDot(bool current) : current_(current) {
    setObjectName(QStringLiteral("welcome.dot"));
    // For finding the current dot from outside. Painting reads current_, which is set once, so
    // another page needs new dots and not a change of this property.
    setProperty("current", current);
    setFixedSize(7, 7);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush((current_ ? accentColor() : tertiaryTextColor()).current());
    // A radius of 3.5 is half of the 7 point side, which makes the rounded square a full circle.
    painter.drawRoundedRect(QRectF(rect()), 3.5, 3.5);
  }

private:
  bool current_;
};

// Makes one button of the bottom row. The object name goes on the button itself, while the widget
// returned for the layout is the one its glass() gives, so a search by name finds the button and
// not that widget.
QWidget* rowButton(const char* name, const QString& tip, const std::function<void()>& action, const std::string& symbol,
                   const QString& words, const std::optional<NamedColor>& tint,
                   const std::optional<NamedColor>& content, bool symbolAfterWords) {
  // The action is copied into the handler, and an empty one leaves the click without effect.
  auto* button = new GlassButton(tip, [action] {
    if (action) action();
  });
  button->setObjectName(QLatin1String(name));
  button->configure(symbol, std::nullopt, words, tint, content, false, symbolAfterWords);
  return button->glass();
}

// One row of the permissions table. It holds both wordings and a function for the colour rather
// than a chosen text and a colour, because the table is made once while the language and the
// colours are asked for at each build of the page.
struct PermissionLook {
  Permission permission;
  const char* symbol;
  const NamedColor& (*color)();
  const char16_t* nameChinese;
  const char16_t* name;
  const char16_t* explanationChinese;
  const char16_t* explanation;
};

}  // namespace

// Compares the two paths as normalised text, without asking the disk, so a symbolic link that
// leads into the home folder is shown as it is written. With the home "/home/me/", the slash at
// its end is dropped first; then "/home/me" gives "~" and "/home/me/Pictures" gives "~/Pictures".
QString folderText(const std::filesystem::path& folder, const std::filesystem::path& home) {
  const std::string path = folder.lexically_normal().string();
  std::string root = home.lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // An empty home or the root folder is not abbreviated, and the path is shown in full.
  if (!root.empty() && root != "/") {
    if (path == root) return QStringLiteral("~");
    // The character after the shared start must be a slash: "/home/melon" also starts with
    // "/home/me", but its next character is "l", so it stays whole.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
      return QStringLiteral("~") + QString::fromStdString(path.substr(root.size()));
    }
  }
  return QString::fromStdString(path);
}

std::vector<std::pair<InterfaceLanguage, QString>> languageChoices() {
  std::vector<std::pair<InterfaceLanguage, QString>> choices;
  for (InterfaceLanguage language : InterfaceLanguage::allCases()) {
    choices.emplace_back(language, QString::fromStdString(language.nativeName()));
  }
  return choices;
}

QWidget* helloPage(QPointer<WelcomeHero>& hero, SettingsStore& settings, const Actions& actions) {
  // The pointer is null before the first build and again once its hero has been destroyed; either
  // way a new one is made. The height is set only here, since a kept hero still has it.
  if (!hero) {
    hero = new WelcomeHero;
    hero->setFixedHeight(250);
  }
  hero->setObjectName(QStringLiteral("welcome.hero"));

  auto* product = new QLabel(phrased(u"Linux 版 Vorell", u"Vorell for Linux"));
  product->setObjectName(QStringLiteral("welcome.product"));
  product->setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::semibold));
  setTextColor(product, palettePurple());

  // The menu's handler keeps this pointer for as long as the menu lives, so the store must live
  // longer than the page.
  SettingsStore* store = &settings;
  // Copied because the timer below calls it after this function has returned, when the reference
  // to the actions may no longer hold.
  const auto chosen = actions.languageChosen;
  ChoiceMenu* menu = makeChoiceMenu<InterfaceLanguage>(languageChoices(), settings.interfaceLanguage(),
                                                       [store, chosen](const InterfaceLanguage& language) {
                                                         // Choosing the language already in use would
                                                         // otherwise rebuild the page for nothing.
                                                         if (language == store->interfaceLanguage()) return;
                                                         // Stored at once, while the callback waits for the
                                                         // event loop, so whoever is called finds the new
                                                         // language in the settings.
                                                         store->setInterfaceLanguage(language);
                                                         // The menu that asked is inside the page the change rebuilds.
                                                         QTimer::singleShot(0, [chosen] {
                                                           if (chosen) chosen();
                                                         });
                                                       });
  menu->setObjectName(QStringLiteral("welcome.language"));
  QWidget* languageRow =
      rowStack({new IconBadge("vorell.globe", paletteBlue(), 26), rowLabel(phrased(u"語言", u"Language")), menu});

  QLabel* headline = titleLabel(phrased(u"擷取、標註、錄影，一按就好。", u"Capture it. Mark it up. Record it."), 32);
  QLabel* lead = bodyLabel(phrased(u"螢幕上看到的，幾秒鐘就存下來、畫上重點、分享出去。",
                                   u"Whatever is on your screen, saved, marked up and ready to share in seconds."),
                           15);

  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("welcome.page.hello"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  // Makes the new page the hero's parent. From here the hero is deleted along with the page,
  // unless the caller takes it out first.
  layout->addWidget(hero);
  // A spacer adds to the layout's own spacing and does not replace it, so both are written as the
  // wanted gap less 10: 4 points below the hero here, and 20 above the language row further down.
  layout->addSpacing(4 - 10);
  layout->addWidget(product, 0, Qt::AlignHCenter);
  layout->addWidget(headline, 0, Qt::AlignHCenter);
  layout->addWidget(lead, 0, Qt::AlignHCenter);
  layout->addSpacing(20 - 10);
  layout->addWidget(languageRow, 0, Qt::AlignHCenter);
  // There is a stretch only at the bottom, so this page starts at the top with the hero, unlike
  // the two centred pages.
  layout->addStretch(1);
  return page;
}

QWidget* permissionsPage() {
  // Made at the first call and kept. The order here is the order of the rows on the page.
  static const PermissionLook looks[] = {
      {Permission::screenRecording, "vorell.screen.rec", paletteCyan, u"螢幕錄製", u"Screen recording",
       u"擷取圖片、錄影和擷取文字都需要。沒有它，擷取到的只有桌面背景。",
       u"Needed to capture images, record videos and grab text. Without it a capture shows only the desktop "
       u"picture."},
      {Permission::accessibility, "vorell.accessibility", paletteBlue, u"輔助使用", u"Accessibility",
       u"只用來在選取時問系統游標下面是視窗的哪個區塊。不允許也能用，只是只能選整個視窗或自己拖範圍。",
       u"Used only to ask the system which part of a window is under the pointer while selecting. Vorell works "
       u"without it; then only whole windows, or an area dragged by hand, can be chosen."},
      {Permission::microphone, "vorell.mic", palettePink, u"麥克風", u"Microphone",
       u"只在錄影時、而且有開啟「麥克風」才會用到。",
       u"Used only while recording a video with the microphone switched on."},
  };
  std::vector<QWidget*> rows;
  for (const PermissionLook& look : looks) {
    rows.push_back(makeSettingRow(look.symbol, look.color(), phrased(look.nameChinese, look.name),
                                  phrased(look.explanationChinese, look.explanation),
                                  makePermissionRows(look.permission)));
  }
  // The order from top to bottom; the note, when there is one, is appended and so stands below the
  // card.
  std::vector<QWidget*> views{
      new IconBadge("vorell.screen.rec", paletteCyan(), 64),
      titleLabel(phrased(u"讓 Vorell 看得到你的螢幕", u"Let Vorell see your screen"), 26),
      bodyLabel(
          phrased(u"X11 不會詢問：每個程式都能讀取螢幕。Vorell 只在你擷取或錄影時讀取，看到的東西只留在你的電腦。",
                  u"On X11 nothing is asked: every program may read the screen. Vorell reads it only when you "
                  u"capture or record, and what it sees stays on your computer."),
          15),
      card(phrased(u"Linux 權限", u"Linux Permissions"), rows),
  };
  // On X11 every program may read the screen, so the note never shows here; a session that
  // refuses it would need the restart the note tells of.
  if (permissionState(Permission::screenRecording) != Permission::State::allowed) {
    QLabel* note =
        bodyLabel(phrased(u"在系統設定把 Vorell 打開之後，Linux 會請你結束再重新打開它；重新打開後，會回到這一頁。",
                          u"Once you switch Vorell on in the system settings, the system asks you to quit and reopen "
                          u"it. When it opens again, it comes back to this page."),
                  12);
    note->setObjectName(QStringLiteral("welcome.note"));
    views.push_back(note);
  }
  return pageStack(QStringLiteral("welcome.page.permissions"), views, true);
}

// Builds the last page from what holds at this moment: the shortcuts in the settings and the
// folder passed in. A later change of either shows only once the page is built again.
QWidget* readyPage(const SettingsStore& settings, const std::filesystem::path& capturesFolder,
                   QPointer<QWidget>& pageIcon, const Actions& actions) {
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("welcome.icon"));
  icon->setFixedSize(64, 64);
  // Without a bitmap the label stays empty but keeps its fixed size, so the column does not move.
  // Taking the front theme requires the list of themes to have at least one entry.
  if (auto bitmap = appIconBitmap(0, 256, iconThemes().front().colors)) {
    QPixmap pixmap = QPixmap::fromImage(*bitmap);
    // The 256 pixels count as 256 / 4 = 64 points, which fills the label exactly and stays sharp
    // on screens of up to four times the density.
    pixmap.setDevicePixelRatio(256.0 / 64);
    icon->setPixmap(pixmap);
  }
  // The pointer turns null when the page is deleted, so whoever reads it later has to check it
  // first.
  pageIcon = icon;

  std::vector<QWidget*> shortcutRows;
  for (Command command : {Command::capture, Command::markUp, Command::video}) {
    // A command without a shortcut still gets its row, only with an empty text for the keys.
    const auto action = commandShortcut(command);
    const QString keys = action ? QString::fromStdString(settings.shortcut(*action).displayText()) : QString();
    shortcutRows.push_back(makeSettingRow(commandSymbolName(command), commandTint(command),
                                          QString::fromStdString(commandTip(command)), std::nullopt,
                                          new KeyCaps(keys)));
  }

  auto* path = new ElidedLabel;
  path->setObjectName(QStringLiteral("welcome.folder"));
  // Cutting in the middle keeps both the start of the path and the last folder's name readable;
  // the tooltip below has the full path.
  path->setElideMode(Qt::ElideMiddle);
  path->setText(folderText(capturesFolder, QDir::homePath().toStdString()));
  path->setToolTip(QString::fromStdString(capturesFolder.string()));
  path->setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::regular));
  setTextColor(path, primaryTextColor());
  // An ignored width keeps a long path from widening the card. The label then has no width of its
  // own to ask for, which is why it is given the stretch below.
  path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const QString showTip = phrased(u"在檔案管理器顯示", u"Show in File Manager");
  const auto showFolder = actions.showFolder;
  auto* show =
      new SymbolButton("vorell.search", phrased(u"顯示", u"Show"), accentColor(), showTip, 12, 0.23, [showFolder] {
        if (showFolder) showFolder();
      });
  show->setObjectName(QStringLiteral("welcome.show"));
  QWidget* folderRow = rowStack({new IconBadge("vorell.folder", paletteOrange(), 26), path, show});
  // Index 1 is the path, between the badge and the button; a view put before it would shift the
  // index. The cast relies on rowStack, which lays its row out with a QHBoxLayout.
  static_cast<QHBoxLayout*>(folderRow->layout())->setStretch(1, 1);

  return pageStack(QStringLiteral("welcome.page.ready"),
                   {icon, titleLabel(phrased(u"準備好了", u"You're all set"), 26),
                    bodyLabel(phrased(u"隨時按快捷鍵擷取，也可以用浮動工具列或系統匣。",
                                      u"Press a shortcut whenever you like, or use the floating bar or the tray."),
                              15),
                    card(phrased(u"快捷鍵", u"Shortcuts"), shortcutRows),
                    card(phrased(u"擷取存在這裡", u"Captures are kept here"), {folderRow})},
                   true);
}

// Builds the dots at the left and the buttons at the right. On the ready page the order is dots,
// free space, Back, Try a Capture, Done; on the hello page only the dots and Get Started are
// there.
QWidget* bottomRow(Welcome::Page page, const Actions& actions) {
  auto* dots = new QWidget;
  auto* dotLayout = new QHBoxLayout(dots);
  dotLayout->setContentsMargins(0, 0, 0, 0);
  dotLayout->setSpacing(7);
  for (Welcome::Page each : Welcome::allPages) dotLayout->addWidget(new PageDot(each == page));

  // The null entry is the stretch that parts the dots from the buttons.
  std::vector<QWidget*> views{dots, nullptr};
  if (page != Welcome::Page::hello) {
    views.push_back(rowButton("welcome.back", phrased(u"上一頁", u"Back"), actions.back, "vorell.back",
                              phrased(u"上一頁", u"Back"), std::nullopt, std::nullopt, false));
  }
  if (page == Welcome::Page::ready) {
    views.push_back(rowButton("welcome.try",
                              phrased(u"關掉這個視窗，馬上擷取一次", u"Closes this window and starts a capture"),
                              actions.tryCapture, "vorell.capture", phrased(u"試一次", u"Try a Capture"), std::nullopt,
                              accentColor(), false));
  }
  // The forward button has the same name and action on each page; only its words, its symbol and
  // the side the symbol stands on differ. What going on means is decided by whoever supplied the
  // action, which is why Done also calls next.
  switch (page) {
    case Welcome::Page::hello:
      views.push_back(rowButton("welcome.forward", QString(), actions.next, "vorell.next",
                                phrased(u"開始使用", u"Get Started"), accentColor(), onColorForeground(), true));
      break;
    case Welcome::Page::permissions:
      views.push_back(rowButton("welcome.forward", QString(), actions.next, "vorell.next",
                                phrased(u"繼續", u"Continue"), accentColor(), onColorForeground(), true));
      break;
    case Welcome::Page::ready:
      views.push_back(rowButton("welcome.forward", QString(), actions.next, "vorell.check", phrased(u"完成", u"Done"),
                                accentColor(), onColorForeground(), false));
      break;
  }
  QWidget* row = rowStack(views, 10);
  row->setObjectName(QStringLiteral("welcome.bottomRow"));
  return row;
}

}  // namespace WelcomePages

}  // namespace Vorell
