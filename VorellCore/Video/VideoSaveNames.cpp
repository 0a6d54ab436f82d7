/*
 * Proposes names for a saved copy of a video, checks whether a chosen destination may take it, and
 * words the result. The destination check compares file identities first and then asks the general
 * destination rules, once for each place the original is known at. The texts are built from the
 * language chosen at the time of the call, and one of them is also recognised by its wording.
 */
#include "VorellCore/Video/VideoSaveNames.h"

#include "VorellCore/Files/FileIdentity.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <charconv>

namespace Vorell::VideoSaveNames {

namespace {

// With a decimal point whatever the C library's locale says.
std::string withOneDecimal(double value) {
  // Room for the largest double in fixed form: 309 digits, a sign, the point and one decimal.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// Only the last extension goes: "a.b.mov" gives "a.b edited" in English.
std::string suggestedName(const std::filesystem::path& video, const VideoEdit& edit) {
  const std::string suffix = edit.isOriginal() ? phrased(" 副本", " copy") : phrased(" 剪輯", " edited");
  return video.stem().string() + suffix;
}

CaptureStore::Result<std::filesystem::path> besideOriginalURL(const std::filesystem::path& video,
                                                              const VideoEdit& edit) {
  return CaptureStore(video.parent_path()).newCaptureURL(suggestedName(video, edit), "mp4", false);
}

std::optional<CaptureDestination::Refusal> destinationRefusal(const std::filesystem::path& destination,
                                                              const std::filesystem::path& original,
                                                              const std::vector<std::filesystem::path>& further,
                                                              const FolderAccess& access) {
  std::vector<std::filesystem::path> candidates{original};
  candidates.insert(candidates.end(), further.begin(), further.end());
  // The identity of what a name leads to, links followed: a link to the capture is the capture.
  const auto destinationIdentity = FileIdentity::of(destination);
  std::optional<CaptureDestination::Refusal> remembered;
  for (const auto& candidate : candidates) {
    // The destination must have an identity first; otherwise a destination not yet there would
    // equal a candidate that is missing too.
    if (destinationIdentity && FileIdentity::of(candidate) == destinationIdentity) {
      return CaptureDestination::Refusal::sharesOriginalEdits();
    }
    auto refusal = CaptureDestination::refusal(destination, candidate, CaptureItem::Kind::video, access);
    if (!refusal) continue;
    if (refusal->kind == CaptureDestination::Refusal::Case::sharesOriginalEdits) return refusal;
    // Keeps looking, because a later candidate may still share its edits with the destination,
    // which outranks other refusals.
    remembered = std::move(refusal);
  }
  return remembered;
}

std::string heldOnlyHereReason() {
  return phrased("這支影片的編輯只留在這裡。請另存一份來保留。",
                 "This video's edits are held only here. Save a copy to keep them.");
}

// The reason is matched by its text, so one phrased before a change of language is not recognised
// and is shown as it stands.
std::string savedNote(const std::filesystem::path& saved, const std::string& reason) {
  const std::string said =
      reason == heldOnlyHereReason()
          ? phrased("新影片包含這些剪輯；原本擷取的編輯仍然只留在這裡。",
                    "The new video includes these cuts; the original capture's edits are still held only here.")
          : reason;
  const std::string name = saved.filename().string();
  return phrased("已另存為新影片：" + name + "。" + said, "Saved as a new video: " + name + ". " + said);
}

std::string chosenLengthText(double chosen, double length) {
  const std::string chosenText = withOneDecimal(chosen);
  const std::string lengthText = withOneDecimal(length);
  return phrased("已選 " + chosenText + " 秒，共 " + lengthText + " 秒",
                 chosenText + " s chosen of " + lengthText + " s");
}

}  // namespace Vorell::VideoSaveNames
