/*
 * Runs one export into a new file. `run` creates the destination, hands its descriptor to the
 * writer that `composition.writing` picks, then syncs and closes it, and unlinks it on failure.
 * The two writers here copy the source's bytes, or move its video packets from a MediaInput to a
 * MovieOutput without decoding; encoding is left to EncodedExport. They share `Control`, which
 * they poll for a stop and report progress to, and an empty optional from them means success.
 */
#include "VorellPlatform/Media/MovieExport.h"

#include "VorellCore/Files/FileCopy.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellPlatform/Media/EncodedExport.h"
#include "VorellPlatform/Media/ExportControl.h"
#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/MediaInput.h"
#include "VorellPlatform/Media/MovieOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace VorellPlatform {

using Vorell::MediaFailure;

namespace {

// The original byte for byte, reporting the share copied as it goes.
std::optional<MediaFailure> copyFile(const std::filesystem::path& source, int to, MovieExport::Control& control) {
  const Vorell::FileDescriptor opened(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!opened.isOpen()) return MediaFailure::cannotRead(errno);
  struct stat status {};
  if (::fstat(opened.get(), &status) != 0) return MediaFailure::cannotRead(errno);
  if (!S_ISREG(status.st_mode)) return MediaFailure::damaged();
  // Handed to copyAll as its callback: 50 of 200 bytes report 0.25, and false asks it to stop,
  // which is told from a real error below by ECANCELED. The cap at 1 covers a source that grows
  // during the copy, and an empty one reports 1 instead of dividing by zero.
  const auto goOn = [&](std::int64_t copied) {
    control.report(status.st_size > 0 ? std::min(1.0, static_cast<double>(copied) / static_cast<double>(status.st_size))
                                      : 1.0);
    return !control.isStopping();
  };
  const auto failed = Vorell::FileCopy::copyAll(opened.get(), to, Vorell::TransactionCalls::system(), goOn);
  if (!failed) return std::nullopt;
  if (failed->error == ECANCELED) return MediaFailure::cancelled();
  return failed->reading ? MediaFailure::cannotRead(failed->error) : MediaFailure::cannotWrite(failed->error);
}

// The picture's packets as they are, every one, with their times and the display matrix.
std::optional<MediaFailure> copyPicture(const Composition& composition, int to, MovieExport::Control& control) {
  auto opened = MediaInput::open(composition.source, &control.cancelled);
  if (auto* failure = std::get_if<MediaFailure>(&opened)) return *failure;
  auto& input = std::get<MediaInput>(opened);
  AVFormatContext* format = input.format();
  const auto index = composition.picture->stream;
  // The index comes from the composition, not from this opening of the file, so it is checked
  // before it is used on the streams found now.
  if (index >= format->nb_streams || format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    return MediaFailure::damaged();
  }
  for (unsigned other = 0; other < format->nb_streams; ++other) {
    if (other != index) format->streams[other]->discard = AVDISCARD_ALL;
  }
  const AVStream* source = format->streams[index];
  auto made = MovieOutput::make(to);
  if (auto* failure = std::get_if<MediaFailure>(&made)) return *failure;
  auto& output = *std::get<std::unique_ptr<MovieOutput>>(made);
  AVStream* stream = output.addStream(*source->codecpar, source->time_base, source);
  if (!stream) return MediaFailure::cannotWrite(ENOMEM);
  if (auto failure = output.writeHeader()) return failure;

  // Samples past the end of the movie as it was read are not in the file (a crash cut it off).
  const double base = av_q2d(source->time_base);
  const double length = composition.durationSeconds();
  FFmpeg::Packet packet(av_packet_alloc());
  if (!packet) return MediaFailure::cannotWrite(ENOMEM);
  // The latest time copied so far, in seconds. It stands in for the time of a packet without
  // timestamps, places damage in the failure and drives the progress.
  double reached = 0;
  for (;;) {
    if (control.isStopping()) return MediaFailure::cancelled();
    const int status = av_read_frame(format, packet.get());
    if (status == AVERROR_EOF) break;
    if (status < 0) {
      // A cancellation also makes av_read_frame fail, so it is asked for first; then an errno from
      // the file; what is left counts as damage.
      if (control.cancelled) return MediaFailure::cancelled();
      if (input.readError()) return MediaFailure::cannotRead(input.readError());
      return MediaFailure::damagedAt(reached, length);
    }
    if (packet->stream_index != static_cast<int>(index)) {
      av_packet_unref(packet.get());
      continue;
    }
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const double seconds = time != AV_NOPTS_VALUE ? static_cast<double>(time) * base : reached;
    // Skipped rather than ending the loop, because packets come in decoding order: with a length
    // of 10 s, one at 10.02 may be followed by one at 9.98 that still belongs. Standing before the
    // corruption check, it also keeps a broken packet past the end from failing the export.
    if (seconds >= length) {
      av_packet_unref(packet.get());
      continue;
    }
    if (packet->flags & AV_PKT_FLAG_CORRUPT) return MediaFailure::damagedAt(std::max(seconds, 0.0), length);
    reached = std::max(reached, seconds);
    // Writing the header may have given the output stream another time base: 45000 in 1/90000
    // becomes 8000 in 1/16000, both half a second.
    av_packet_rescale_ts(packet.get(), source->time_base, stream->time_base);
    packet->stream_index = stream->index;
    packet->pos = -1;
    // The muxer takes over the packet's data and leaves the packet blank, so it needs no unref
    // before the next read.
    if (auto failure = output.write(*packet)) return failure;
    // Held at 0.99 because `run` reports 1 once the file is synced and closed.
    control.report(length > 0 ? std::min(0.99, reached / length) : 0);
  }
  return output.writeTrailer();
}

}  // namespace

MovieExport::MovieExport(Settings settings) : settings_(std::move(settings)), control_(std::make_unique<Control>()) {
  control_->onProgress = settings_.onProgress;
}

MovieExport::~MovieExport() = default;

MovieExport::Outcome MovieExport::run() {
  FFmpeg::quietLibraries();
  if (FFmpeg::loadLibraries()) return MediaFailure::cannotRead(ELIBACC);
  const Composition& composition = settings_.composition;
  if (control_->cancelled) return MediaFailure::cancelled();
  // O_EXCL makes this fail when the name is taken, and the return below comes before the unlink,
  // so a file that was already there stays.
  const int to = ::open(settings_.destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (to < 0) return MediaFailure::cannotWrite(errno);

  std::optional<MediaFailure> failure;
  switch (composition.writing) {
    case Composition::Writing::copy:
      failure = copyFile(composition.source, to, *control_);
      break;
    case Composition::Writing::pictureOnly:
      failure = composition.picture ? copyPicture(composition, to, *control_) : MediaFailure::notAVideo();
      break;
    case Composition::Writing::encoded:
      failure = composition.picture && !composition.spans.empty()
                    ? EncodedExport::run(composition, to, settings_.preset, settings_.joinsRecordings, *control_)
                    : MediaFailure::notAVideo();
      break;
  }
  // A cancellation that came while the last piece was written still counts.
  if (!failure && control_->cancelled) failure = MediaFailure::cancelled();
  // Errors the system held back while writing can surface here or at the close, so success waits
  // for both. The close runs after a failure too, but its own error counts only when nothing
  // failed before it.
  if (!failure && ::fdatasync(to) != 0) failure = MediaFailure::cannotWrite(errno);
  if (::close(to) != 0 && !failure) failure = MediaFailure::cannotWrite(errno);
  if (failure) {
    ::unlink(settings_.destination.c_str());
    // A writer stopped by cancelling may come back with some other failure; the cancellation wins.
    if (control_->cancelled) return MediaFailure::cancelled();
    return *failure;
  }
  control_->report(1);
  return Written{composition.writing, control_->copiedPictures};
}

void MovieExport::cancel() {
  // Set before `stop`, so that `run` already finds the flag when a writer ends because of it.
  control_->cancelled = true;
  control_->stop();
}

double MovieExport::progress() const {
  return control_->progress;
}

}  // namespace VorellPlatform
