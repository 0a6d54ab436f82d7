/*
 * Supplies the object that none() hands out: show() answers with its reason in Chinese or English
 * by the current interface language, and copyVideoFile() never calls its callback, as there is no
 * file to give.
 */
#include "VorellApp/Editor/EditorVideos.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

namespace {

class NoVideoWorkbench : public EditorVideos {
public:
  std::optional<std::string> show(const std::filesystem::path&) override {
    return phrase("這個版本的編輯器還不能開啟影片", "this version of the editor does not open videos yet",
                  currentInterfaceLanguage());
  }
  // No video is ever on show.
  void copyVideoFile(const std::function<void(const std::filesystem::path&)>&) override {}
};

}  // namespace

std::shared_ptr<EditorVideos> EditorVideos::none() {
  return std::make_shared<NoVideoWorkbench>();
}

}  // namespace Vorell
