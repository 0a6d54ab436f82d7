/*
 * Turns a Traditional Chinese text into a Simplified one in up to three stages. A text that
 * matches the fixed table as a whole is answered from there at once. Other texts have their
 * phrases swapped in table order and then pass through ICU's Hant-Hans transform.
 */
#include "VorellCore/Phrases/SimplifiedChinese.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace Vorell::SimplifiedChinese {
namespace {

// Each entry works on what the earlier ones left, so order matters: "擷取資料夾" becomes "截图文件夹", but
// with "資料夾" tried first it would end as "截取文件夹". Keep the array size equal to the number of
// entries, since a spare slot holds an empty search text, on which replaceAll would never finish.
constexpr std::array<Replacement, 72> phrases{{
    {"連網", "联网"},         {"螢幕錄製", "屏幕录制"},
    {"系統設定", "系统设置"}, {"隱私權與安全性", "隐私与安全性"},
    {"輔助使用", "辅助功能"}, {"擷取資料夾", "截图文件夹"},
    {"擷取資料庫", "截图库"}, {"資料夾", "文件夹"},
    {"資料庫", "图库"},       {"診斷資訊", "诊断信息"},
    {"疑難排解", "故障排除"}, {"紀錄檔", "日志文件"},
    {"詳細紀錄", "详细日志"}, {"當機報告", "崩溃报告"},
    {"當機", "崩溃"},         {"壓縮檔", "压缩包"},
    {"螢光筆", "荧光笔"},     {"全螢幕", "全屏"},
    {"螢幕", "屏幕"},         {"擷取圖片", "截图"},
    {"擷取文字", "提取文字"}, {"延遲擷取", "延时截图"},
    {"擷取", "截取"},         {"錄製影片", "录制视频"},
    {"錄影", "录屏"},         {"影片", "视频"},
    {"檔案", "文件"},         {"檔名", "文件名"},
    {"存檔", "保存"},         {"儲存", "保存"},
    {"存成", "存为"},         {"設定", "设置"},
    {"預設", "默认"},         {"滑鼠", "鼠标"},
    {"游標", "指针"},         {"視窗", "窗口"},
    {"選單列", "菜单栏"},     {"選單", "菜单"},
    {"工具列", "工具栏"},     {"剪貼簿", "剪贴板"},
    {"貼上", "粘贴"},         {"拷貝", "复制"},
    {"匯出", "导出"},         {"資訊", "信息"},
    {"訊息", "消息"},         {"程式", "程序"},
    {"軟體", "软件"},         {"透過", "通过"},
    {"登入項目", "登录项"},   {"登入", "登录"},
    {"帳號", "账号"},         {"支援", "支持"},
    {"拖曳", "拖动"},         {"按兩下", "双击"},
    {"介面", "界面"},         {"字型", "字体"},
    {"相容", "兼容"},         {"解析度", "分辨率"},
    {"縮圖", "缩略图"},       {"紀錄", "日志"},
    {"回報", "反馈"},         {"資料", "数据"},
    {"網站", "网站"},         {"麥克風", "麦克风"},
    {"畫面", "画面"},         {"辨識", "识别"},
    {"標註", "标注"},         {"復原", "撤销"},
    {"重做", "重做"},         {"開啟", "打开"},
    {"快捷鍵", "快捷键"},     {"垃圾桶", "废纸篓"},
}};

// Transliterators keep state while they work, so every thread has its own.
icu::Transliterator* transform() {
  // Made on a thread's first call and owned by that thread; callers only borrow the pointer. A
  // failed creation is kept as null too, so it isn't tried again on that thread.
  thread_local std::unique_ptr<icu::Transliterator> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(icu::UnicodeString("Hant-Hans"), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return instance.get();
}

// The search resumes behind the inserted text, so an entry that maps to itself, such as "重做",
// still comes to an end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// These bypass the phrase table, which would give another wording: "進入全螢幕" would come out as
// "进入全屏" through the "全螢幕" entry.
const std::unordered_map<std::string, std::string>& overrides() {
  static const std::unordered_map<std::string, std::string> table{
      {"一般", "通用"},
      {"縮到最小", "最小化"},
      {"將此程式所有視窗移至最前", "前置全部窗口"},
      {"進入全螢幕", "进入全屏幕"},
      {"離開全螢幕", "退出全屏幕"},
  };
  return table;
}

std::span<const Replacement> phraseTable() {
  return phrases;
}

std::string convert(std::string_view traditional) {
  if (auto fixed = overrides().find(std::string(traditional)); fixed != overrides().end()) return fixed->second;

  std::string text(traditional);
  for (const auto& [from, to] : phrases) replaceAll(text, from, to);

  auto* transliterator = transform();
  // Without a transform the text keeps its phrase replacements, and the remaining characters stay
  // Traditional.
  if (transliterator == nullptr) return text;
  auto unicode = icu::UnicodeString::fromUTF8(text);
  transliterator->transliterate(unicode);
  std::string converted;
  unicode.toUTF8String(converted);
  return converted;
}

}  // namespace Vorell::SimplifiedChinese
