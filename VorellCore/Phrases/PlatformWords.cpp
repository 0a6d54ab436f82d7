/*
 * Turns interface texts worded for macOS into the words of a Linux desktop, in eight languages.
 * `apply` runs the rows of the language's table over the text from top to bottom, then spells out
 * key symbols through `keyNames`. Each row works on what the rows above it left, so a longer
 * wording must stand above a shorter one that it contains. `commandWords` is a path of its own: it
 * looks up a complete command in a separate table and uses neither the rewordings nor `keyNames`.
 * The two Chinese tables are joined at first use from a shared part and their own rows.
 */
#include "VorellCore/Phrases/PlatformWords.h"

#include "VorellCore/Phrases/SimplifiedChinese.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace Vorell::PlatformWords {
namespace {

// clang-format off
constexpr Rewording english[] = {
    // Screen reading needs an X11 session; there is no permission page to send the user to.
    {"Switch Vorell on in System Settings > Privacy & Security > Screen & System Audio Recording, then quit Vorell and start it again.",
     "Vorell can read the screen only in an X11 session: log out, choose an X11 session when you log in, then start Vorell again."},
    {"Switch Vorell on in System Settings, then quit Vorell and open it again",
     "Vorell can read the screen only in an X11 session: log in to one, then open Vorell again"},
    {"Opens Privacy & Security in System Settings", "Asks the desktop to allow it"},
    // X11 cannot keep a window off a shared screen, nor does it draw glass of its own.
    {"Hide capturing from a shared screen", "Hide capturing from a shared screen (not possible on X11)"},
    {"Vorell asks macOS to keep the dimmed selection, the countdown, the messages at the bottom, the floating bar, and the frame and bar of a recording off a shared screen and out of what other applications record, and applications that respect this leave them out; you see them as usual. The canvas for marking up in place is not hidden, as it is there to be shown, and ordinary windows such as the editor show as usual.",
     "X11 has no way to keep windows off a shared screen: the dimmed selection, the countdown, the messages at the bottom, the floating bar, and the frame and bar of a recording show on a shared screen and in what other applications record, whatever this setting says."},
    {"The system's: the Liquid Glass of macOS 26, which bends what is behind it at its edges and looks as the system draws it.",
     "The system's: X11 draws no glass, so this looks like Vorell's own."},
    // Applications start at login through the desktop's autostart, and wait in the tray.
    {"Adds Vorell to the system's login items,", "Adds Vorell to the applications that start when you log in,"},
    {"The login item could not be changed", "Starting at login could not be changed"},
    {"menu-bar icon", "tray icon"},
    {"Menu bar only", "Tray only"},
    {"menu bar", "tray"},
    {"move it to the Trash in Finder", "move it to the Trash in the file manager"},
    {"Show in Finder", "Show in File Manager"},
    {"In Finder is", "In the file manager is"},
    {"In Finder are", "In the file manager are"},
    {"in Finder", "in the file manager"},
    {"this Mac (to tell whose Mac it is, and which)", "this computer (to tell whose computer it is, and which)"},
    {"the versions of Vorell and macOS", "the versions of Vorell and Linux"},
    {"the Liquid Glass of macOS 26,", "the glass that the desktop draws,"},
    {"Vorell asks macOS to keep", "Vorell asks the system to keep"},
    {"macOS Permissions", "Linux Permissions"},
    {"macOS asks for permission", "The system asks for permission"},
    {"macOS asks just once", "The system asks just once"},
    {"macOS asks you", "the system asks you"},
    {"on this Mac", "on this computer"},
    {"on your Mac", "on your computer"},
    {"Vorell for Mac", "Vorell for Linux"},
    {"Open System Settings", "Open system settings"},
    {"in System Settings", "in the system settings"},
    {"System Settings", "system settings"},
    {"the Dock", "the task bar"},
    {"Dock", "task bar"},
    {"Finder", "file manager"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "computer"},
};

// What X11 does not have, written once in Traditional Chinese; Simplified Chinese texts are
// converted from Traditional ones, so these are converted along with them.
constexpr Rewording chineseOnX11[] = {
    {"請在「系統設定 > 隱私權與安全性 > 螢幕與系統錄音」開啟 Vorell，然後結束並重新啟動 Vorell。",
     "Vorell 只能在 X11 工作階段讀取螢幕：請登出，登入時選擇 X11 工作階段，再重新啟動 Vorell。"},
    {"在系統設定把 Vorell 打開，然後結束 Vorell 再開一次", "Vorell 只能在 X11 工作階段讀取螢幕：請用 X11 工作階段登入，再開一次 Vorell"},
    {"開啟系統設定的「隱私權與安全性」", "請桌面允許"},
    {"螢幕分享時不讓對方看到擷取", "螢幕分享時不讓對方看到擷取（X11 上做不到）"},
    {"Vorell 會請 macOS 不要讓選取時變暗的畫面、倒數、底部的訊息、浮動工具列、錄影的框和工具列出現在螢幕分享和別的程式錄下的畫面裡，照這個要求做的程式就不會拍到它們；你自己照常看得到。就地標註的畫布不在此列，它本來就是要給對方看的；編輯器等一般視窗也照常顯示。",
     "X11 沒有辦法讓視窗不出現在螢幕分享裡：選取時變暗的畫面、倒數、底部的訊息、浮動工具列、錄影的框和工具列，都會出現在螢幕分享和別的程式錄下的畫面裡，不管這個設定怎麼選。"},
    {"macOS 的：macOS 26 的 Liquid Glass，邊緣會折射後面的東西，樣子由系統決定。", "系統的：X11 不畫玻璃，所以看起來和 Vorell 自己的一樣。"},
    {"系統的登入項目", "登入時自動啟動的程式"},
    {"登入項目", "登入時自動啟動"},
    {"選單列", "系統匣"},
};

// Chinese texts set Latin words off with spaces, which go with the word they stood around.
constexpr Rewording traditionalChinese[] = {
    // The product's name for this platform, not "the computer's edition".
    {"Mac 版 Vorell", "Linux 版 Vorell"},
    {" Finder ", "檔案管理器"}, {" Finder", "檔案管理器"}, {"Finder ", "檔案管理器"}, {"Finder", "檔案管理器"},
    {" Dock ", "工作列"},       {" Dock", "工作列"},       {"Dock ", "工作列"},       {"Dock", "工作列"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {" Mac ", "電腦"},          {" Mac", "電腦"},          {"Mac ", "電腦"},          {"Mac", "電腦"},
};

// These rows run after the converted X11 wordings. The forms with spaces go from both sides to
// none, so that the spaces leave with the Latin word: "在 Finder 中" becomes "在文件管理器中", while a bare
// "Finder" row placed first would leave "在 文件管理器 中". "Linux" is a Latin word itself, so the
// "macOS" row keeps the spaces around it. The product's name must come before the "Mac" rows,
// which would make it "电脑版 Vorell".
constexpr Rewording simplifiedChinese[] = {
    {"Mac 版 Vorell", "Linux 版 Vorell"},
    {"访达", "文件管理器"},     {"程序坞", "任务栏"},
    {" Finder ", "文件管理器"}, {" Finder", "文件管理器"}, {"Finder ", "文件管理器"}, {"Finder", "文件管理器"},
    {" Dock ", "任务栏"},       {" Dock", "任务栏"},       {"Dock ", "任务栏"},       {"Dock", "任务栏"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {" Mac ", "电脑"},          {" Mac", "电脑"},          {"Mac ", "电脑"},          {"Mac", "电脑"},
};

// The X11 sentence about shared screens still writes ウインドウ; the row near the end turns it into
// ウィンドウ, since later rows also work on the text that earlier ones put in. "macOSが" becomes
// "システムが", whereas a "macOS" that none of the phrases covers falls to the general row and becomes
// "Linux", so the phrases must stay above it. The same holds for "このMac" and the plain "Mac".
constexpr Rewording japanese[] = {
    {"システム設定 > プライバシーとセキュリティ > 画面収録とシステムオーディオ録音 でVorellをオンにしてから、Vorellを終了してもう一度起動してください。",
     "Vorellが画面を読み取れるのはX11セッションだけです。ログアウトし、ログイン時にX11セッションを選んでから、Vorellをもう一度起動してください。"},
    {"システム設定でVorellをオンにしてから、Vorellを終了してもう一度開いてください",
     "Vorellが画面を読み取れるのはX11セッションだけです。X11セッションでログインしてから、Vorellをもう一度開いてください"},
    {"システム設定の「プライバシーとセキュリティ」を開きます", "デスクトップに許可を求めます"},
    {"画面共有でキャプチャを隠す", "画面共有でキャプチャを隠す（X11では不可）"},
    {"Vorellは、暗くした選択範囲、カウントダウン、下部のメッセージ、フローティングバー、録画の枠とバーを、共有画面やほかのアプリケーションの録画に映さないようmacOSに依頼します。これに従うアプリケーションはそれらを除外しますが、あなたにはいつもどおり見えます。その場でマークアップするためのキャンバスは見せるためのものなので隠されず、エディタなど通常のウインドウもいつもどおり表示されます。",
     "X11にはウインドウを共有画面から外す方法がありません。暗くした選択範囲、カウントダウン、下部のメッセージ、フローティングバー、録画の枠とバーは、この設定にかかわらず共有画面やほかのアプリケーションの録画に映ります。"},
    {"システム：macOS 26のLiquid Glassで、縁で背後を屈折させ、システムが描くとおりに見えます。", "システム：X11はガラスを描かないため、Vorell独自と同じ見た目になります。"},
    {"システムのログイン項目に追加し", "ログイン時に起動するアプリケーションに追加し"},
    {"ログイン項目を変更できませんでした", "ログイン時の起動を変更できませんでした"},
    {"メニューバー", "システムトレイ"},
    {"このMacの名前（誰のどのMacかを知るため）", "このコンピュータの名前（誰のどのコンピュータかを知るため）"},
    {"macOS 26のLiquid Glassで、", "デスクトップが描くガラスで、"},
    {"macOSに依頼", "システムに依頼"},
    {"macOSの権限", "システムの権限"},
    {"macOSが", "システムが"},
    {"Vorell for Mac", "Vorell for Linux"},
    {"このMac", "このコンピュータ"},
    {"あなたのMac", "あなたのコンピュータ"},
    {"Finder", "ファイルマネージャ"},
    {"Dock", "タスクバー"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "コンピュータ"},
    // Linux desktops write the window with a small ィ, paste as 貼り付け and Save As as
    // 名前を付けて保存.
    {"ウインドウ", "ウィンドウ"},
    {"別名で保存", "名前を付けて保存"},
    {"ペーストされます", "貼り付けられます"},
    {"ペーストする", "貼り付ける"},
};

// A Korean particle follows the last sound of its noun, so rows that change the noun carry the
// particle with them: "macOS가" becomes "시스템이", and "macOS는" becomes "시스템은". They must stay above
// the plain "macOS" row, which would take the noun and leave the old particle. In the same way a
// bare "윈도우" row placed first would turn "윈도우를" into "창를". The X11 sentence about shared screens
// brings in "윈도우를" itself, and the window rows below make it "창을".
constexpr Rewording korean[] = {
    {"시스템 설정 > 개인정보 보호 및 보안 > 화면 및 시스템 오디오 녹음에서 Vorell을 켠 다음 Vorell을 종료하고 다시 시작하십시오.",
     "Vorell은 X11 세션에서만 화면을 읽을 수 있습니다. 로그아웃하고 로그인할 때 X11 세션을 고른 다음 Vorell을 다시 시작하십시오."},
    {"시스템 설정에서 Vorell을 켠 다음 Vorell을 종료하고 다시 여십시오",
     "Vorell은 X11 세션에서만 화면을 읽을 수 있습니다. X11 세션으로 로그인한 다음 Vorell을 다시 여십시오"},
    {"시스템 설정에서 개인정보 보호 및 보안을 엽니다", "데스크탑에 허용을 요청합니다"},
    {"공유 화면에서 캡처 가리기", "공유 화면에서 캡처 가리기(X11에서는 불가)"},
    {"Vorell은 어둡게 한 선택 영역, 카운트다운, 아래쪽 메시지, 떠 있는 막대, 녹화의 테두리와 막대를 공유 화면과 다른 응용 프로그램의 녹화에서 빼 달라고 macOS에 요청하며, 이를 따르는 응용 프로그램은 그것들을 뺍니다. 사용자에게는 평소처럼 보입니다. 그 자리에서 마크업하는 캔버스는 보여 주기 위한 것이므로 숨기지 않으며, 편집기 같은 일반 윈도우도 평소처럼 보입니다.",
     "X11에는 윈도우를 공유 화면에서 뺄 방법이 없습니다. 어둡게 한 선택 영역, 카운트다운, 아래쪽 메시지, 떠 있는 막대, 녹화의 테두리와 막대는 이 설정과 상관없이 공유 화면과 다른 응용 프로그램의 녹화에 보입니다."},
    {"시스템: macOS 26의 Liquid Glass로, 가장자리에서 뒤에 있는 것을 굴절시키며 시스템이 그리는 대로 보입니다.", "시스템: X11은 유리를 그리지 않으므로 Vorell 고유와 같은 모습입니다."},
    {"시스템의 로그인 항목에 추가하여", "로그인할 때 시작되는 응용 프로그램에 추가하여"},
    {"로그인 항목을 변경할 수 없었습니다", "로그인 시 시작을 변경할 수 없었습니다"},
    {"메뉴 막대", "시스템 트레이"},
    {"이 Mac의 이름(누구의 어느 Mac인지", "이 컴퓨터의 이름(누구의 어느 컴퓨터인지"},
    {"macOS 26의 Liquid Glass로,", "데스크탑이 그리는 유리로,"},
    {"macOS에 요청", "시스템에 요청"},
    {"macOS 권한", "시스템 권한"},
    {"macOS가", "시스템이"},
    {"macOS는", "시스템은"},
    {"Mac용 Vorell", "Linux용 Vorell"},
    {"이 Mac", "이 컴퓨터"},
    {"사용자의 Mac", "사용자의 컴퓨터"},
    {"Finder", "파일 관리자"},
    {"Dock", "작업 표시줄"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "컴퓨터"},
    // Linux desktops call a window 창; it ends in a consonant, so the particles after it change.
    {"윈도우를", "창을"},
    {"윈도우가", "창이"},
    {"윈도우는", "창은"},
    {"윈도우와", "창과"},
    {"윈도우로", "창으로"},
    {"윈도우", "창"},
    // The Copy command, as the editor's button and menu name it.
    {"복사하기", "복사"},
};

// Article and noun change together where the gender differs: "das Dock" becomes "die Taskleiste"
// and "im Dock" becomes "in der Taskleiste". "die Menüleiste" is both subject and object, but
// "Infobereich" needs "der" for one and "den" for the other, so the word next to it decides: "die
// Menüleiste dafür" gives "der Infobereich dafür", and "oder die Menüleiste" gives "oder den
// Infobereich". "Macs" needs its own row, because the "Mac" row matches whole words and passes it
// by.
constexpr Rewording german[] = {
    {"Schalten Sie Vorell unter Systemeinstellungen > Datenschutz & Sicherheit > Bildschirm- & System-Audioaufnahme ein, beenden Sie Vorell und starten Sie es erneut.",
     "Vorell kann den Bildschirm nur in einer X11-Sitzung lesen: Melden Sie sich ab, wählen Sie bei der Anmeldung eine X11-Sitzung und starten Sie Vorell erneut."},
    {"Schalten Sie Vorell in den Systemeinstellungen ein, beenden Sie Vorell und öffnen Sie es erneut",
     "Vorell kann den Bildschirm nur in einer X11-Sitzung lesen: Melden Sie sich in einer an und öffnen Sie Vorell erneut"},
    {"Öffnet „Datenschutz & Sicherheit“ in den Systemeinstellungen", "Bittet den Schreibtisch um die Erlaubnis"},
    {"Aufnehmen vor einem geteilten Bildschirm verbergen", "Aufnehmen vor einem geteilten Bildschirm verbergen (unter X11 nicht möglich)"},
    {"Vorell bittet macOS, die abgedunkelte Auswahl, den Countdown, die Meldungen am unteren Rand, die schwebende Leiste sowie Rahmen und Leiste einer Aufnahme von einem geteilten Bildschirm und aus dem fernzuhalten, was andere Programme aufnehmen, und Programme, die das beachten, lassen sie weg; Sie sehen sie wie gewohnt. Die Leinwand zum Markieren an Ort und Stelle wird nicht verborgen, da sie gezeigt werden soll, und gewöhnliche Fenster wie der Editor erscheinen wie gewohnt.",
     "X11 kann Fenster nicht von einem geteilten Bildschirm fernhalten: Die abgedunkelte Auswahl, der Countdown, die Meldungen am unteren Rand, die schwebende Leiste sowie Rahmen und Leiste einer Aufnahme erscheinen auf einem geteilten Bildschirm und in dem, was andere Programme aufnehmen, gleich wie diese Einstellung steht."},
    {"Das des Systems: das Liquid Glass von macOS 26, das an seinen Rändern bricht, was dahinter liegt, und so aussieht, wie das System es zeichnet.",
     "Das des Systems: X11 zeichnet kein Glas, daher sieht es aus wie das eigene von Vorell."},
    {"Fügt Vorell den Anmeldeobjekten des Systems hinzu", "Fügt Vorell den Programmen hinzu, die bei der Anmeldung starten"},
    {"Das Anmeldeobjekt konnte nicht geändert werden", "Der Start bei der Anmeldung konnte nicht geändert werden"},
    {"das Symbol in der Menüleiste", "das Symbol im Infobereich"},
    {"in der Menüleiste", "im Infobereich"},
    {"die Menüleiste dafür", "der Infobereich dafür"},
    {"oder die Menüleiste", "oder den Infobereich"},
    {"Menüleiste", "Infobereich"},
    {"dieses Macs (um zu erkennen, wessen Mac es ist", "dieses Computers (um zu erkennen, wessen Computer es ist"},
    {"das Liquid Glass von macOS 26,", "das Glas, das der Schreibtisch zeichnet,"},
    {"Vorell bittet macOS,", "Vorell bittet das System,"},
    {"bittet macOS Sie", "bittet das System Sie"},
    {"macOS-Berechtigungen", "Systemberechtigungen"},
    {"macOS fragt", "Das System fragt"},
    {"Vorell für Mac", "Vorell für Linux"},
    {"auf diesem Mac", "auf diesem Computer"},
    {"auf Ihrem Mac", "auf Ihrem Computer"},
    {"Im Finder", "Im Dateimanager"},
    {"im Finder", "im Dateimanager"},
    {"Finder", "Dateimanager"},
    {"das Dock", "die Taskleiste"},
    {"im Dock", "in der Taskleiste"},
    {"Dock", "Taskleiste"},
    // Undo is "rückgängig machen" and Save As "Speichern unter" on Linux desktops.
    {"Letzte Markierung widerrufen", "Letzte Markierung rückgängig machen"},
    {"Sichern unter …", "Speichern unter …"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Macs", "Computers"},
    {"Mac", "Computer"},
};

// The determiner is part of the wording where the new noun needs another one: "ce Mac" becomes
// "cet ordinateur" and "le Dock" becomes "la barre des tâches". Those rows must stay above the
// bare "Mac" and "Dock", which would leave "ce ordinateur" and "le barre des tâches". Matching is
// case-sensitive, so "Barre des menus" at the start of a label and "barre des menus" within a
// sentence each have a row.
constexpr Rewording french[] = {
    {"Activez Vorell dans Réglages Système > Confidentialité et sécurité > Enregistrement de l’écran et de l’audio système, puis quittez Vorell et relancez-le.",
     "Vorell ne peut lire l’écran que dans une session X11 : fermez la session, choisissez une session X11 à la connexion, puis relancez Vorell."},
    {"Activez Vorell dans Réglages Système, puis quittez Vorell et rouvrez-le",
     "Vorell ne peut lire l’écran que dans une session X11 : ouvrez une session X11, puis rouvrez Vorell"},
    {"Ouvre Confidentialité et sécurité dans Réglages Système", "Demande l’autorisation au bureau"},
    {"Cacher la capture d’un écran partagé", "Cacher la capture d’un écran partagé (impossible sous X11)"},
    {"Vorell demande à macOS de garder la sélection assombrie, le compte à rebours, les messages en bas, la barre flottante, ainsi que le cadre et la barre d’un enregistrement hors d’un écran partagé et de ce que d’autres applications enregistrent, et les applications qui respectent cette demande les omettent ; vous les voyez comme d’habitude. Le canevas pour annoter sur place n’est pas caché, car il est là pour être montré, et les fenêtres ordinaires comme l’éditeur s’affichent comme d’habitude.",
     "X11 ne permet pas de tenir des fenêtres hors d’un écran partagé : la sélection assombrie, le compte à rebours, les messages en bas, la barre flottante, ainsi que le cadre et la barre d’un enregistrement apparaissent sur un écran partagé et dans ce que d’autres applications enregistrent, quel que soit ce réglage."},
    {"Celui du système : le Liquid Glass de macOS 26, qui courbe ce qui est derrière lui sur ses bords et a l’aspect que le système lui donne.",
     "Celui du système : X11 ne dessine pas de verre, il a donc l’aspect de celui de Vorell."},
    {"Ajoute Vorell aux éléments d’ouverture du système", "Ajoute Vorell aux applications lancées à l’ouverture de session"},
    {"L’élément d’ouverture n’a pas pu être modifié", "Le lancement à l’ouverture de session n’a pas pu être modifié"},
    {"Barre des menus", "Zone de notification"},
    {"barre des menus", "zone de notification"},
    {"de ce Mac (pour savoir à qui est ce Mac,", "de cet ordinateur (pour savoir à qui est cet ordinateur,"},
    {"le Liquid Glass de macOS 26,", "le verre que dessine le bureau,"},
    {"Vorell demande à macOS", "Vorell demande au système"},
    {"Autorisations de macOS", "Autorisations du système"},
    {"macOS demande", "Le système demande"},
    {"macOS ne le demande", "Le système ne le demande"},
    {"macOS vous demande", "le système vous demande"},
    {"Vorell pour Mac", "Vorell pour Linux"},
    {"sur ce Mac", "sur cet ordinateur"},
    {"sur votre Mac", "sur votre ordinateur"},
    {"ce Mac", "cet ordinateur"},
    {"Ouvrir Réglages Système", "Ouvrir les paramètres du système"},
    {"dans Réglages Système", "dans les paramètres du système"},
    {"Réglages Système", "les paramètres du système"},
    {"Dans le Finder", "Dans le gestionnaire de fichiers"},
    {"dans le Finder", "dans le gestionnaire de fichiers"},
    {"le Finder", "le gestionnaire de fichiers"},
    {"Finder", "gestionnaire de fichiers"},
    {"le Dock", "la barre des tâches"},
    {"Dock", "barre des tâches"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "ordinateur"},
    // The settings carry the name Linux desktops give them; the system's are reworded above.
    {"Réglages", "Préférences"},
};

// The capital letter of a replacement fits the place where the phrase stands: "macOS pide" opens a
// sentence and becomes "El sistema pide", while "macOS te pedirá" comes within one and becomes "el
// sistema te pedirá". "barra de menús" needs no rows with articles, as "bandeja del sistema" is
// feminine too; "el Dock" does, because it becomes "la barra de tareas".
constexpr Rewording spanish[] = {
    {"Activa Vorell en Ajustes del Sistema > Privacidad y seguridad > Grabación de pantalla y audio del sistema, luego sal de Vorell y vuelve a iniciarlo.",
     "Vorell solo puede leer la pantalla en una sesión X11: cierra la sesión, elige una sesión X11 al entrar y vuelve a iniciar Vorell."},
    {"Activa Vorell en Ajustes del Sistema, luego sal de Vorell y vuelve a abrirlo",
     "Vorell solo puede leer la pantalla en una sesión X11: entra en una y vuelve a abrir Vorell"},
    {"Abre Privacidad y seguridad en Ajustes del Sistema", "Pide permiso al escritorio"},
    {"Ocultar la captura en una pantalla compartida", "Ocultar la captura en una pantalla compartida (no es posible en X11)"},
    {"Vorell pide a macOS que mantenga la selección oscurecida, la cuenta atrás, los mensajes de abajo, la barra flotante, y el marco y la barra de una grabación fuera de una pantalla compartida y de lo que graban otras aplicaciones, y las aplicaciones que lo respetan los dejan fuera; tú los ves como siempre. El lienzo para marcar en el sitio no se oculta, ya que está para mostrarse, y las ventanas normales como el editor se ven como siempre.",
     "X11 no tiene forma de dejar ventanas fuera de una pantalla compartida: la selección oscurecida, la cuenta atrás, los mensajes de abajo, la barra flotante, y el marco y la barra de una grabación se ven en una pantalla compartida y en lo que graban otras aplicaciones, diga lo que diga este ajuste."},
    {"El del sistema: el Liquid Glass de macOS 26, que curva lo que hay detrás en sus bordes y se ve como el sistema lo dibuja.",
     "El del sistema: X11 no dibuja cristal, así que se ve como el de Vorell."},
    {"Añade Vorell a los ítems de inicio del sistema", "Añade Vorell a las aplicaciones que se abren al iniciar sesión"},
    {"No se ha podido cambiar el ítem de inicio", "No se ha podido cambiar el inicio al iniciar sesión"},
    {"barra de menús", "bandeja del sistema"},
    {"de este Mac (para saber de quién es el Mac", "de este ordenador (para saber de quién es el ordenador"},
    {"el Liquid Glass de macOS 26,", "el cristal que dibuja el escritorio,"},
    {"Vorell pide a macOS", "Vorell pide al sistema"},
    {"Permisos de macOS", "Permisos del sistema"},
    {"macOS pide", "El sistema pide"},
    {"macOS lo pregunta", "El sistema lo pregunta"},
    {"macOS te pedirá", "el sistema te pedirá"},
    {"Vorell para Mac", "Vorell para Linux"},
    {"en este Mac", "en este ordenador"},
    {"en tu Mac", "en tu ordenador"},
    {"Abrir Ajustes del Sistema", "Abrir la configuración del sistema"},
    {"en Ajustes del Sistema", "en la configuración del sistema"},
    {"Ajustes del Sistema", "la configuración del sistema"},
    {"En el Finder", "En el gestor de archivos"},
    {"en el Finder", "en el gestor de archivos"},
    {"el Finder", "el gestor de archivos"},
    {"Finder", "gestor de archivos"},
    {"el Dock", "la barra de tareas"},
    {"Dock", "barra de tareas"},
    {"Retina", "HiDPI"},
    {"macOS", "Linux"},
    {"Mac", "ordenador"},
    // The settings carry the name Linux desktops give them; the system's are reworded above.
    {"Ajustes", "Preferencias"},
};

// One command with its word in each language, read by `commandWords`. The English text is the key
// and is compared exactly, case and dots included, so "Settings" and "Settings…" are two rows. A
// "%@" in the key stands for one value, and then all eight words must hold a "%@" as well, since
// the value is put in its place.
struct CommandRow {
  std::string_view english;
  // In the order of InterfaceLanguage: Traditional and Simplified Chinese, English, Japanese,
  // Korean, German, French, Spanish.
  std::array<std::string_view, 8> words;
  // When set, the row words only the command of this Traditional Chinese text: the video
  // editor's Cut takes a stretch out, which is not the clipboard's Cut, and the settings' Help
  // tab is a troubleshooting page in Chinese, not the Help menu.
  std::string_view onlyTraditional = {};
};

// Where GNOME and KDE word a command differently, the row holds the word both know: German Redo
// (KDE "Wiederherstellen"), French Redo (KDE "Refaire"), French Settings (KDE "Configuration"),
// Simplified Chinese View (KDE "视图") and Undo (GNOME "撤消"), Traditional Chinese Help (GNOME
// "求助") and Quit (KDE "離開"). Zoom is the window's maximize.
constexpr CommandRow commandRows[] = {
    {"File",                 {"檔案", "文件", "File", "ファイル", "파일", "Datei", "Fichier", "Archivo"}},
    {"Edit",                 {"編輯", "编辑", "Edit", "編集", "편집", "Bearbeiten", "Édition", "Editar"}},
    {"View",                 {"檢視", "查看", "View", "表示", "보기", "Ansicht", "Affichage", "Ver"}},
    {"Window",               {"視窗", "窗口", "Window", "ウィンドウ", "창", "Fenster", "Fenêtre", "Ventana"}},
    {"Help",                 {"說明", "帮助", "Help", "ヘルプ", "도움말", "Hilfe", "Aide", "Ayuda"}, "說明"},
    {"Undo",                 {"復原", "撤销", "Undo", "元に戻す", "실행 취소", "Rückgängig", "Annuler", "Deshacer"}},
    {"Redo",                 {"重做", "重做", "Redo", "やり直す", "다시 실행", "Wiederholen", "Rétablir", "Rehacer"}},
    {"Undo (⌘Z)",            {"復原（⌘Z）", "撤销（⌘Z）", "Undo (⌘Z)", "元に戻す（⌘Z）", "실행 취소(⌘Z)", "Rückgängig (⌘Z)", "Annuler (⌘Z)", "Deshacer (⌘Z)"}},
    {"Redo (⇧⌘Z)",           {"重做（⇧⌘Z）", "重做（⇧⌘Z）", "Redo (⇧⌘Z)", "やり直す（⇧⌘Z）", "다시 실행(⇧⌘Z)", "Wiederholen (⇧⌘Z)", "Rétablir (⇧⌘Z)", "Rehacer (⇧⌘Z)"}},
    {"Cut",                  {"剪下", "剪切", "Cut", "切り取り", "잘라내기", "Ausschneiden", "Couper", "Cortar"}, "剪下"},
    {"Copy",                 {"複製", "复制", "Copy", "コピー", "복사", "Kopieren", "Copier", "Copiar"}},
    {"Paste",                {"貼上", "粘贴", "Paste", "貼り付け", "붙여넣기", "Einfügen", "Coller", "Pegar"}},
    {"Delete",               {"刪除", "删除", "Delete", "削除", "삭제", "Löschen", "Supprimer", "Eliminar"}},
    {"Select All",           {"全選", "全选", "Select All", "すべて選択", "모두 선택", "Alles auswählen", "Tout sélectionner", "Seleccionar todo"}},
    {"Minimize",             {"最小化", "最小化", "Minimize", "最小化", "최소화", "Minimieren", "Réduire", "Minimizar"}},
    {"Zoom",                 {"最大化", "最大化", "Maximize", "最大化", "최대화", "Maximieren", "Maximiser", "Maximizar"}},
    {"Close",                {"關閉", "关闭", "Close", "閉じる", "닫기", "Schließen", "Fermer", "Cerrar"}},
    {"Close Window",         {"關閉視窗", "关闭窗口", "Close Window", "ウィンドウを閉じる", "창 닫기", "Fenster schließen", "Fermer la fenêtre", "Cerrar ventana"}},
    {"Quit",                 {"結束", "退出", "Quit", "終了", "끝내기", "Beenden", "Quitter", "Salir"}},
    {"Quit Vorell",          {"結束 Vorell", "退出 Vorell", "Quit Vorell", "Vorellを終了", "Vorell 끝내기", "Vorell beenden", "Quitter Vorell", "Salir de Vorell"}},
    {"Settings",             {"設定", "设置", "Settings", "設定", "설정", "Einstellungen", "Préférences", "Preferencias"}},
    {"Settings…",            {"設定…", "设置…", "Settings…", "設定…", "설정…", "Einstellungen …", "Préférences…", "Preferencias…"}},
    {"Vorell Settings",      {"Vorell 設定", "Vorell 设置", "Vorell Settings", "Vorellの設定", "Vorell 설정", "Vorell-Einstellungen", "Préférences de Vorell", "Preferencias de Vorell"}},
    {"About %@",             {"關於 %@", "关于 %@", "About %@", "%@ について", "%@ 정보", "Über %@", "À propos de %@", "Acerca de %@"}},
    {"Show in Finder",       {"在檔案管理器中顯示", "在文件管理器中显示", "Show in File Manager", "ファイルマネージャで表示", "파일 관리자에서 보기", "Im Dateimanager anzeigen", "Afficher dans le gestionnaire de fichiers", "Mostrar en el gestor de archivos"}},
};
// clang-format on

bool isAsciiLetter(char c) {
  // Bytes of é, ü, kana or Chinese characters lie above 0x7F in UTF-8 and count as no letter. That
  // lets `reword` find "Mac" in text that writes it without spaces, such as Japanese.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Words are matched whole, so that "Mac" inside another word is left alone.
void reword(std::string& text, const Rewording& rewording) {
  // Goes through the text once from left to right. With "Mac" to "computer", "Mac, iMac, Macs"
  // becomes "computer, iMac, Macs": the "i" before the second and the "s" after the third show
  // that the word goes on. The wording must not be empty, as its first and last characters are
  // read.
  const auto& [from, to] = rewording;
  for (auto at = text.find(from); at != std::string::npos;) {
    // Two ASCII letters side by side mean the match begins inside a longer word. A wording that
    // begins with a space or with a character of another script passes this test wherever it
    // stands, so メニューバー is also replaced within a longer run of kana. The end of the match is
    // tested the same way.
    const bool startsWord = at == 0 || !isAsciiLetter(from.front()) || !isAsciiLetter(text[at - 1]);
    const auto end = at + from.size();
    const bool endsWord = end == text.size() || !isAsciiLetter(from.back()) || !isAsciiLetter(text[end]);
    if (startsWord && endsWord) {
      text.replace(at, from.size(), to);
      // The search goes on behind the new text, because a replacement may contain its own wording:
      // "Hide capturing from a shared screen" is replaced by the same words with an addition, and
      // searching from `at` again would find it without end.
      at = text.find(from, at + to.size());
    } else {
      // A rejected match is left as it is and the search moves on by one byte. It cannot stop
      // inside a character, since the wording begins with a whole UTF-8 character.
      at = text.find(from, at + 1);
    }
  }
}

// A key's symbol in UTF-8 and the name that replaces it. Both key tables use it: `modifierKeys`,
// whose order also sets the order of the names in a shortcut, and `namedKeys`, whose symbols are
// replaced one for one.
struct ModifierKey {
  std::string_view symbol;
  std::string_view name;
};

// Listed in the order their names are joined.
constexpr std::array<ModifierKey, 4> modifierKeys{{
    {"\u2318", "Ctrl"},
    {"\u2325", "Alt"},
    {"\u21E7", "Shift"},
    {"\u2303", "Super"},
}};

// Key symbols a text may hold (⎋, ↩, ⌫…), by the names printed on a PC keyboard.
constexpr std::array<ModifierKey, 13> namedKeys{{
    {"\u238B", "Esc"},
    {"\u21A9", "Enter"},
    {"\u23CE", "Enter"},
    {"\u2324", "Enter"},
    {"\u232B", "Backspace"},
    {"\u2326", "Delete"},
    {"\u21E5", "Tab"},
    {"\u21E4", "Shift+Tab"},
    {"\u21DE", "Page Up"},
    {"\u21DF", "Page Down"},
    {"\u2196", "Home"},
    {"\u2198", "End"},
    {"\u21EA", "Caps Lock"},
}};

// Replaces the symbols of single keys and leaves the modifiers alone, so "⌘⌫" becomes "⌘Backspace"
// and `keyNames` can then join the two. ⇤ turns into "Shift+Tab", a shortcut in itself, and "⌘⇤"
// ends as "Ctrl+Shift+Tab".
std::string withKeyNames(std::string_view text) {
  std::string result(text);
  for (const auto& [symbol, name] : namedKeys) {
    for (auto at = result.find(symbol); at != std::string::npos; at = result.find(symbol, at + name.size())) {
      result.replace(at, symbol.size(), name);
    }
  }
  return result;
}

// Gives the place in `modifierKeys` of the symbol that starts at byte `at`, or none. The caller
// uses the index both as a slot in its `held` flags and to learn how many bytes to step over. `at`
// may equal the text's length, where nothing is left to match, but must not exceed it, as `substr`
// throws then.
std::optional<size_t> modifierAt(std::string_view text, size_t at) {
  for (size_t index = 0; index < modifierKeys.size(); ++index) {
    if (text.substr(at).starts_with(modifierKeys[index].symbol)) return index;
  }
  return std::nullopt;
}

// A run of symbols that ends right before a key joins that key with "+"; one followed by a
// space, punctuation or a word stands alone, as in "hold Shift to scroll".
bool joinsFollowingKey(std::string_view rest) {
  // Symbols at the very end of the text have no key to join: "hold ⇧" becomes "hold Shift".
  if (rest.empty()) return false;
  // Taken as unsigned, because `std::isalnum` must not be given a negative value and the byte
  // tests below compare with numbers above 0x7F.
  const auto first = static_cast<unsigned char>(rest.front());
  if (first < 0x80) {
    // Punctuation that can itself be the key: "⌘[" becomes "Ctrl+[" and "⌘+" becomes "Ctrl++".
    // Characters outside this list end the shortcut, so "(⌘)" becomes "(Ctrl)" without a plus
    // sign.
    constexpr std::string_view keySymbols = "+-=[]\\/`";
    return std::isalnum(first) != 0 || keySymbols.find(rest.front()) != std::string_view::npos;
  }
  // Arrows, technical key symbols and the minus sign are keys; letters of other scripts are not.
  // All of them are three bytes long in UTF-8.
  if ((first & 0xF0) != 0xE0 || rest.size() < 3) return false;
  // Puts the character together from its three bytes, four bits from the first and six from each
  // of the others. The left arrow is E2 86 90, which gives 0x2000 + 0x180 + 0x10 = 0x2190, the
  // lower end of the range, so "⌘←" becomes "Ctrl+←". A Chinese character or a full-width bracket
  // has a higher number and is not joined.
  const auto codePoint = ((first & 0x0Fu) << 12) | ((static_cast<unsigned char>(rest[1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(rest[2]) & 0x3Fu);
  return codePoint == 0x2212 || (codePoint >= 0x2190 && codePoint <= 0x23FF);
}

}  // namespace

// Copies the text and replaces each run of modifier symbols by their names, joined with "+" in the
// order of `modifierKeys` and not in the order written: "（⇧⌘Z）" becomes "（Ctrl+Shift+Z）". Text
// without key symbols comes back unchanged, and so does a result passed in again, since the names
// hold no symbols.
std::string keyNames(std::string_view symbols) {
  // Named keys first, so that a modifier run before one joins it as it joins a letter.
  const auto named = withKeyNames(symbols);
  // A view into `named`, so that taking the rest of the text at each step copies nothing; `named`
  // must live as long as the loop.
  const std::string_view text = named;
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    if (!modifierAt(text, at)) {
      // Copying byte by byte keeps longer characters whole, as their bytes follow each other
      // unchanged. A modifier symbol cannot be found in the middle of one, because its first byte
      // never occurs inside a UTF-8 character.
      result += text[at++];
      continue;
    }
    // One flag for each entry of `modifierKeys`, so the size must follow that table. Flags also
    // drop repeats: a symbol that stands twice in one run is named once. They start anew with each
    // run, so two shortcuts in one text do not mix.
    std::array<bool, 4> held{};
    while (at < text.size()) {
      const auto index = modifierAt(text, at);
      if (!index) break;
      held[*index] = true;
      at += modifierKeys[*index].symbol.size();
    }
    std::string names;
    // Walking the table and not the text gives the names their fixed order. At least one flag is
    // set here, as the run began with a modifier, so `names` is not empty.
    for (size_t index = 0; index < modifierKeys.size(); ++index) {
      if (!held[index]) continue;
      if (!names.empty()) names += '+';
      names += modifierKeys[index].name;
    }
    result += names;
    // `at` now stands behind the run. The character there is only looked at and is copied by the
    // next turn of the outer loop: for "⌘Z" this adds "Ctrl" and "+", and the "Z" follows. With a
    // space between them, "⌘ Z" becomes "Ctrl Z".
    if (joinsFollowingKey(text.substr(at))) result += '+';
  }
  return result;
}

namespace {

// The X11 wordings first, as whole sentences come before single words.
std::vector<Rewording> joined(std::span<const Rewording> first, std::span<const Rewording> then) {
  // Copies the rows but not the texts they point to, so the texts behind both spans must live as
  // long as the result. Those of the constant tables do, and `convertedTexts` holds the others.
  std::vector<Rewording> all(first.begin(), first.end());
  all.insert(all.end(), then.begin(), then.end());
  return all;
}

// Builds the tables of both Chinese languages at the first call for either, once and safely among
// threads, as the language guarantees for local statics. They are set up from top to bottom, and
// `simplified` reads `convertedTexts`, so it must stay below it. The spans returned point into
// these statics and stay valid while the process runs.
std::span<const Rewording> chineseRewordings(InterfaceLanguage language) {
  static const std::vector<Rewording> traditional = joined(chineseOnX11, traditionalChinese);
  // The converted texts are kept for the process; the rewordings point into them.
  static const std::vector<std::string> convertedTexts = [] {
    // Filled completely before any view of it is taken. A view made while the vector still grows
    // could be left pointing at a string that has moved.
    std::vector<std::string> texts;
    for (const auto& [from, to] : chineseOnX11) {
      // The texts are stored in pairs, the wording to find at an even index and its replacement
      // right behind it. The loop below relies on this and steps by two: the nine rows of
      // `chineseOnX11` give 18 texts, and row 4 lies at 8 and 9, counting from 0.
      texts.push_back(SimplifiedChinese::convert(from));
      texts.push_back(SimplifiedChinese::convert(to));
    }
    return texts;
  }();
  static const std::vector<Rewording> simplified = [] {
    std::vector<Rewording> converted;
    for (std::size_t index = 0; index < convertedTexts.size(); index += 2) {
      // The row holds views of the two strings. `converted` itself may go away afterwards, since
      // `joined` copies its rows and the strings stay in `convertedTexts`.
      converted.push_back({convertedTexts[index], convertedTexts[index + 1]});
    }
    return joined(converted, simplifiedChinese);
  }();
  return language == InterfaceLanguage::simplifiedChinese ? std::span<const Rewording>(simplified)
                                                          : std::span<const Rewording>(traditional);
}

}  // namespace

// The rows for a language in the order in which they must be applied. The plain names returned
// here are the tables above, while the names after `InterfaceLanguage::` are enum values. There is
// no default case, so a compiler that checks switches can point out a language that was added
// without a table.
std::span<const Rewording> rewordings(InterfaceLanguage language) {
  switch (language) {
    case InterfaceLanguage::traditionalChinese:
    case InterfaceLanguage::simplifiedChinese:
      return chineseRewordings(language);
    case InterfaceLanguage::english:
      return english;
    case InterfaceLanguage::japanese:
      return japanese;
    case InterfaceLanguage::korean:
      return korean;
    case InterfaceLanguage::german:
      return german;
    case InterfaceLanguage::french:
      return french;
    case InterfaceLanguage::spanish:
      return spanish;
  }
  // Reached only by a value outside the enum; the empty span then leaves the wording as it is.
  return {};
}

// Rewords first and names keys last: "Show in Finder (⌘R)" becomes "Show in File Manager (⌘R)" and
// then "Show in File Manager (Ctrl+R)". A text should pass through here once only, because some
// replacements contain their own wording: a second pass would add "(not possible on X11)" to the
// shared-screen label again.
std::string apply(std::string_view text, InterfaceLanguage language) {
  std::string result(text);
  for (const auto& rewording : rewordings(language)) reword(result, rewording);
  return keyNames(result);
}

// Returns the words of the first row that fits the whole text, or none; a command inside a longer
// sentence does not count. English has its words looked up as well, since they can differ from the
// key: "Zoom" gives "Maximize". Key symbols in a row come back as symbols, because `keyNames` is
// not called here.
std::optional<std::string> commandWords(std::string_view text, InterfaceLanguage language,
                                        std::string_view traditional) {
  constexpr std::string_view value = "%@";
  for (const auto& [command, words, onlyTraditional] : commandRows) {
    // A row bound to one Chinese text is passed over when the caller gives a different one: "Cut"
    // with "剪下" is the clipboard's command, and with another Chinese text it finds no row and
    // gives none. A caller that gives no Chinese gets the row by its English alone.
    if (!onlyTraditional.empty() && !traditional.empty() && traditional != onlyTraditional) continue;
    // The language's enum value is the index, so the words of a row must stand in the order of the
    // enum. All eight must be filled in, as an empty word would be returned as the command's text.
    const std::string_view chosen = words[static_cast<std::size_t>(static_cast<InterfaceLanguage::Value>(language))];
    const auto at = command.find(value);
    if (at == std::string_view::npos) {
      // Without a value in the key only an exact match counts. A row that does not match passes
      // the search on to the next one, as the same English may stand in more than one row.
      if (text == command) return std::string(chosen);
      continue;
    }
    const auto before = command.substr(0, at);
    const auto after = command.substr(at + value.size());
    // The text must be longer than the fixed parts together, so the value has at least one
    // character and the two parts cannot overlap. For "About %@" the parts are "About " and
    // nothing: "About Vorell" has 12 bytes against 6 and fits, while "About " alone does not.
    if (text.size() <= before.size() + after.size() || !text.starts_with(before) || !text.ends_with(after)) {
      continue;
    }
    std::string shown(chosen);
    // Puts the value where the chosen language has it, which need not be the end: "About Vorell"
    // becomes "Über Vorell" in German and "Vorell 정보" in Korean. `replace` throws if the word has
    // no "%@", as `find` then gives no position.
    shown.replace(shown.find(value), value.size(),
                  text.substr(before.size(), text.size() - before.size() - after.size()));
    return shown;
  }
  return std::nullopt;
}

}  // namespace Vorell::PlatformWords
