#include "VorellCore/Document/EditorDocument.h"

#include "VorellCore/Document/PictureResolution.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/Cropping.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <set>
#include <string_view>

namespace Vorell {

namespace {

// Enough of a file's start to hold the header segments that record its resolution.
constexpr std::size_t headerBytes = 256 * 1024;

struct DecodedPicture {
  QImage image;
  std::optional<double> dotsPerInch;
};

bool overLimit(double width, double height) {
  return width * height > EditorDocument::mostPixels;
}

// Whether a file that is no picture is a video in a container Vorell does not read, by its
// name or by the first bytes of its container.
bool isOtherVideo(const std::filesystem::path& url, std::string_view header) {
  std::string extension = url.extension().string();
  for (char& letter : extension) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  static const std::set<std::string> videoNames{".mkv", ".webm", ".avi",  ".flv", ".wmv", ".asf", ".mpg", ".mpeg",
                                                ".ts",  ".mts",  ".m2ts", ".ogv", ".3gp", ".3g2", ".vob", ".mxf"};
  if (videoNames.count(extension)) return true;
  const auto startsWith = [&](std::string_view bytes, std::size_t at = 0) {
    return header.size() >= at + bytes.size() && header.substr(at, bytes.size()) == bytes;
  };
  return startsWith("\x1A\x45\xDF\xA3") || (startsWith("RIFF") && startsWith("AVI ", 8)) || startsWith("FLV\x01") ||
         startsWith("\x30\x26\xB2\x75\x8E\x66\xCF\x11");
}

// Qt refuses decodes over 256 MiB by default; the largest picture that opens takes 1 GiB as
// 32-bit pixels and 2 GiB at 16 bits per channel. The pixel count is checked before decoding.
void allowLargestPictures() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int megabytes = 2 * 1024 + 64;
    if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < megabytes) {
      QImageReader::setAllocationLimit(megabytes);
    }
  });
}

std::variant<DecodedPicture, EditorError> decodePicture(const std::filesystem::path& url,
                                                        const EditorDocument::OpenHooks& hooks) {
  // Opened without blocking and checked to be a regular file, so a pipe put in the capture's
  // place cannot stall the opening.
  FileDescriptor opened(::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.isOpen()) return EditorError::unreadableImage();
  QFile file;
  struct ::stat status {};
  if (::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !file.open(opened.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    return EditorError::unreadableImage();
  }
  // The file closes it from here on.
  const int descriptor = opened.release();
  std::string header(headerBytes, '\0');
  const auto count = ::pread(descriptor, header.data(), header.size(), 0);
  header.resize(count > 0 ? static_cast<std::size_t>(count) : 0);

  allowLargestPictures();
  QImageReader reader(&file);
  if (!reader.canRead()) {
    return isOtherVideo(url, header) ? EditorError::notAReadableVideo() : EditorError::unreadableImage();
  }
  const QSize declared = reader.size();
  if (declared.isValid() && overLimit(declared.width(), declared.height())) {
    return EditorError::tooLarge(declared.width(), declared.height());
  }
  if (hooks.beforeDecoding) hooks.beforeDecoding();
  QImage image = reader.read();
  if (image.isNull()) return EditorError::unreadableImage();
  if (overLimit(image.width(), image.height())) return EditorError::tooLarge(image.width(), image.height());
  return DecodedPicture{std::move(image), PictureResolution::dotsPerInch(header)};
}

PictureEdit startEdit(const AnnotationStorage::Reading& reading) {
  if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) return read->edit;
  if (const auto* readOnly = std::get_if<AnnotationStorage::ReadOnly>(&reading)) return readOnly->edit;
  return {};
}

}  // namespace

template class HeldEdits<EditorDocument, PictureEdit, AnnotationStorage::Reading>;

EditorDocument::EditorDocument()
    : HeldEdits(PictureEdit{}, AnnotationStorage::NoFile{}),
      marksReader_(std::make_unique<AnnotationStorage::Reader>()),
      compose_([](const QImage& image, double scale, const std::vector<SharedAnnotation>& marks,
                  const std::optional<PictureRect>& crop) {
        return AnnotationRenderer::render(image, marks, crop, scale);
      }) {}

EditorDocument::Opened EditorDocument::open(const HeldCaptureFiles& files, const OpenHooks& hooks) {
  std::shared_ptr<EditorDocument> document(new EditorDocument());
  const auto& calls = *files.access().files;
  const auto mediaNow = [&] { return files.currentURL().value_or(files.opened()); };

  document->openedMediaState_ = CaptureSourceState::read(mediaNow(), {}, 0, calls);
  auto& reader = *document->marksReader_;

  auto resolved = files.resolution();
  if (auto* error = std::get_if<EditorError>(&resolved)) return *error;
  const auto& resolution = std::get<HeldCaptureFiles::Resolution>(resolved);

  // Every other place that may hold this capture's edits must hold none or the same.
  const auto base = reader.reading(resolution.edits);
  for (const auto& candidate : resolution.candidates) {
    if (isSamePlace(candidate, resolution.edits)) continue;
    const auto other = reader.reading(candidate);
    if (!std::holds_alternative<AnnotationStorage::NoFile>(other) && other != base) {
      return EditorError::uncertainEdits();
    }
  }

  const auto located = files.locate();
  const auto editsURL = located ? located->edits : files.opened();
  auto [reading, snapshot] = reader.readingAndSnapshot(editsURL);
  const auto fileName = AnnotationStorage::existingSidecarURL(editsURL).filename().string();
  if (std::holds_alternative<AnnotationStorage::Unreadable>(reading)) return EditorError::unreadableMarks(fileName);
  if (const auto* beyond = std::get_if<AnnotationStorage::BeyondThisVersion>(&reading)) {
    return beyond->damaged ? EditorError::unreadableMarks(fileName) : EditorError::marksBeyondThisVersion(fileName);
  }
  if (const auto* differs = std::get_if<AnnotationStorage::DiffersUnderTwoNames>(&reading)) {
    return EditorError::keptUnderTwoNames(differs->firstName, differs->secondName);
  }

  auto decoded = decodePicture(mediaNow(), hooks);
  if (auto* error = std::get_if<EditorError>(&decoded)) return *error;
  auto& picture = std::get<DecodedPicture>(decoded);

  if (!document->openedMediaState_) return EditorError::sourceUnavailable();
  if (CaptureSourceState::read(mediaNow(), {}, 0, calls) != document->openedMediaState_) {
    return EditorError::mediaChanged();
  }

  document->url_ = files.opened();
  document->image_ = std::move(picture.image);
  document->scale_ = PictureResolution::scaleFor(picture.dotsPerInch);
  document->isFromLaterVersion_ = std::holds_alternative<AnnotationStorage::ReadOnly>(reading);

  // The crop is clamped to the picture on screen while the kept reading keeps it as read.
  PictureEdit start = startEdit(reading);
  if (start.crop) {
    start.crop = Cropping::clamped(*start.crop, document->size());
  }
  document->history_ = History<PictureEdit>(std::move(start));

  document->captureFiles_ = files;
  document->openedBookmark_ = files.bookmark();
  document->openedIdentity_ = files.identity();
  document->keptReading_ = std::move(reading);
  document->keptSnapshot_ = std::move(snapshot);

  if (!document->isFromLaterVersion_) {
    bool sharedWhenLastChecked = false;
    {
      std::lock_guard hold(files.sharingAtOpen()->lock);
      sharedWhenLastChecked = files.sharingAtOpen()->lastKnown == true && !files.sharingAtOpen()->unavailable;
    }
    if (!sharedWhenLastChecked) {
      document->openedContentProof_ = CaptureContentProof::make(mediaNow(), document->openedMediaState_, hooks.proof);
      if (!document->openedContentProof_) {
        return CaptureSourceState::read(mediaNow(), {}, 0, calls) == document->openedMediaState_
                   ? EditorError::sourceUnavailable()
                   : EditorError::mediaChanged();
      }
    }
  }
  return document;
}

const QImage& EditorDocument::blankImage() {
  static const QImage image = [] {
    QImage transparent(1, 1, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    return transparent;
  }();
  return image;
}

std::shared_ptr<EditorDocument> EditorDocument::blank(double width, double height) {
  std::shared_ptr<EditorDocument> document(new EditorDocument());
  document->url_ = "/dev/null";
  document->image_ = blankImage();
  document->scale_ = 1;
  document->blankSize_ = PictureSize{width, height};
  return document;
}

PictureSize EditorDocument::size() const {
  if (blankSize_) return *blankSize_;
  return {image_.width() / scale_, image_.height() / scale_};
}

EditorDocument::Opened EditorDocument::reopened() const {
  const HeldCaptureFiles files = captureFiles_ ? *captureFiles_ : HeldCaptureFiles(url_);
  const auto inspection = files.inspect(false, false);
  auto toOpen = files.filesToOpen(inspection);
  if (auto* error = std::get_if<EditorError>(&toOpen)) return *error;
  return open(std::get<HeldCaptureFiles>(toOpen));
}

const QImage& EditorDocument::obscured() const {
  if (!obscured_) obscured_ = AnnotationRenderer::pixelated(image_, scale_);
  return *obscured_;
}

}  // namespace Vorell
