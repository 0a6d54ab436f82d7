#include "VorellPlatform/Media/EncodedExport.h"

#include "VorellCore/Recording/MovieFormat.h"
#include "VorellCore/Video/H264Stream.h"
#include "VorellCore/Video/StretchFrames.h"
#include "VorellPlatform/Media/ExportControl.h"
#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/HandOver.h"
#include "VorellPlatform/Media/MediaInput.h"
#include "VorellPlatform/Media/MovieOutput.h"
#include "VorellPlatform/Media/RecordingEncoder.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace VorellPlatform::EncodedExport {

using Vorell::KeptSpans;
using Vorell::MediaFailure;
using Vorell::StretchFrames;

namespace {

// The picture's time base: 1/600 s in whole ticks and the frame times of the common rates.
constexpr std::int64_t pictureTicksPerSecond = 90'000;
constexpr std::int64_t pictureTicksPerSpanTick = pictureTicksPerSecond / KeptSpans::ticksPerSecond;
constexpr AVRational pictureTimeBase{1, static_cast<int>(pictureTicksPerSecond)};
// Sound is read from a little before a stretch, so that the decoder has found its footing by
// the stretch's first sample.
constexpr double soundLeadSeconds = 0.1;
// A sound track with nothing more in a stretch (it ended early) is taken as silent once the
// reading is this far past the stretch's end.
constexpr double soundLookBeyondSeconds = 2;

struct Resampler {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

struct PictureItem {
  FFmpeg::Frame frame;
  // When it shows on the edited timeline, in picture ticks.
  std::int64_t at = 0;
  // Instead of a frame, the source's packet to copy as it is.
  FFmpeg::Packet packet;
  // The frame begins a group of pictures: the encoder's reference frames are not the ones the
  // decoder will have.
  bool refresh = false;
};

// What the last picture handed on was, as far as joining streams goes: two key frames in a row
// from different encoders may carry the same picture number, which a decoder may take for one
// picture.
enum class LastPicture { nothing, ownKey, ownOther, sourceKey, sourceOther };

bool isOwn(LastPicture last) {
  return last == LastPicture::ownKey || last == LastPicture::ownOther;
}

using Vorell::H264::UnitType;

// Whether a packet of length-prefixed units begins a group of pictures (an instant refresh),
// holds only units that may be copied into another stream (no parameter sets of its own), or
// neither.
enum class PacketUnits { refresh, other, unfit };

PacketUnits unitsOf(const AVPacket& packet, int lengthSize) {
  const auto units = Vorell::H264::lengthPrefixedUnits(
      std::string_view(reinterpret_cast<const char*>(packet.data), static_cast<std::size_t>(packet.size)), lengthSize);
  if (!units || units->empty()) return PacketUnits::unfit;
  bool refresh = false, slice = false;
  for (const auto unit : *units) {
    const auto type = Vorell::H264::typeOf(unit);
    if (static_cast<unsigned char>(unit.front()) & 0x80) return PacketUnits::unfit;
    if (type == UnitType::instantRefresh)
      refresh = slice = true;
    else if (type == UnitType::slice)
      slice = true;
    else if (type != UnitType::supplement && type != UnitType::delimiter && type != UnitType::filler)
      return PacketUnits::unfit;
  }
  if (!slice) return PacketUnits::unfit;
  return refresh ? PacketUnits::refresh : PacketUnits::other;
}

bool isRefresh(const AVPacket& packet) {
  for (const auto unit : Vorell::H264::annexBUnits(
           std::string_view(reinterpret_cast<const char*>(packet.data), static_cast<std::size_t>(packet.size)))) {
    if (Vorell::H264::typeOf(unit) == UnitType::instantRefresh) return true;
  }
  return false;
}

struct SoundItem {
  std::size_t track = 0;
  // Planar samples in the encoder's layout; none for silence.
  FFmpeg::Frame frame;
  int skip = 0;
  std::int64_t count = 0;
  // The first sample's place in the track's edited sound.
  std::int64_t at = 0;
};

struct PacketItem {
  FFmpeg::Packet packet;
  // The output stream, and for the last item the edited length in picture ticks.
  int stream = 0;
  std::optional<std::int64_t> end;
};

std::int64_t frameTime(const AVFrame& frame) {
  return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

bool isDamaged(const AVFrame& frame) {
  return frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT);
}

FFmpeg::Frame referenceTo(AVFrame* frame) {
  FFmpeg::Frame copy(av_frame_alloc());
  if (copy) av_frame_move_ref(copy.get(), frame);
  return copy;
}

void nameThread(const char* name) {
  pthread_setname_np(pthread_self(), name);
}

// Moves a reader to the key frame at or before a time of one of its streams (or the first key
// frame when the time lies before it), and its decoders to a clean start.
bool seek(AVFormatContext* format, const AVStream& stream, double seconds) {
  const auto target = static_cast<std::int64_t>(std::floor(seconds / av_q2d(stream.time_base)));
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  return avformat_seek_file(format, stream.index, lowest, target, target, 0) >= 0 ||
         avformat_seek_file(format, stream.index, lowest, target, std::numeric_limits<std::int64_t>::max(), 0) >= 0;
}

struct SoundTrack {
  const AVStream* stream = nullptr;
  int rate = 0;
  int channels = 0;
  FFmpeg::Codec decoder;
  std::unique_ptr<SwrContext, Resampler> resampler;
  FFmpeg::Codec encoder;
  FFmpeg::Fifo fifo;
  FFmpeg::Frame encoding;
  std::int64_t encodedSamples = 0;
  AVStream* output = nullptr;
  // Where the current stretch's samples lie in the track, and the next one wanted.
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t next = 0;
  // The edited sound's sample where the current stretch begins.
  std::int64_t editedFirst = 0;
  // The last frame decoded, held back until the next one shows it is not a stand-in: a file
  // without an edit list puts the encoder's priming frame at the same time as the first real one.
  FFmpeg::Frame waiting;
};

class Pipeline {
public:
  Pipeline(const Composition& composition, const std::string& preset, bool joining, MovieExport::Control& control)
      : composition_(composition), preset_(preset), joining_(joining), control_(control) {}

  std::optional<MediaFailure> prepare(int descriptor);
  void start();
  void join();

private:
  std::optional<MediaFailure> openPicture();
  std::optional<MediaFailure> openSounds();
  std::optional<MediaFailure> openEncoders();
  std::optional<MediaFailure> openPictureEncoder();
  // The encoder of a recording's pictures, when the source's stream joins with it.
  FFmpeg::Codec joiningEncoder();

  // The picture's thread.
  void readPictures();
  bool readPictureStretch(std::size_t index);
  // The first time of the picture stream, in its own time base, past the stretch's frames.
  std::int64_t stretchEnd(std::size_t index) const;
  bool takePictures(StretchFrames& frames, FFmpeg::Frame& held, std::int64_t editedStart, std::size_t index,
                    std::int64_t lastPacketTime);
  bool giveFrame(FFmpeg::Frame frame, std::int64_t at);
  bool giveHeld(FFmpeg::Frame& held, FFmpeg::Packet& heldPacket, std::int64_t editedStart);
  bool copyPacket(StretchFrames& frames, FFmpeg::Frame& held, FFmpeg::Packet& heldPacket, FFmpeg::Packet packet,
                  PacketUnits units, std::int64_t editedStart);
  // Decodes a key frame alone and hands it on to be encoded.
  bool encodeAlone(StretchFrames& frames, FFmpeg::Frame& held, FFmpeg::Packet packet, std::int64_t editedStart,
                   std::size_t index);
  bool drainDecoder(StretchFrames& frames, FFmpeg::Frame& held, std::int64_t editedStart, std::size_t index,
                    std::int64_t lastPacketTime);
  std::int64_t firstPending(std::int64_t otherwise) const {
    return pendingPictures_.empty() ? otherwise : std::min(otherwise, *pendingPictures_.begin());
  }
  // The sound's thread.
  void readSounds();
  bool readSoundStretch(std::size_t index);
  bool takeSound(SoundTrack& track, std::size_t trackIndex, AVFrame& frame);
  bool giveSilence(SoundTrack& track, std::size_t trackIndex, std::int64_t count);
  // The encoding thread.
  void encode();
  bool encodePicture(PictureItem& item);
  bool passPacket(PictureItem& item);
  bool lastOutputMayPrecede(bool refresh, bool own);
  bool encodeSound(SoundItem& item);
  bool drainSound(SoundTrack& track, std::size_t trackIndex, bool ending);
  bool receivePackets(AVCodecContext* encoder, int stream);
  // The writing thread.
  void write();

  // A moment of the recorded timeline, in a stream's time base, on the edited timeline.
  double editedSeconds(std::size_t span, std::int64_t time, AVRational base) const;
  void failAt(std::size_t span, std::int64_t time, AVRational base) {
    control_.fail(MediaFailure::damagedAt(editedSeconds(span, time, base), composition_.durationSeconds()));
  }
  void failReading(const MediaInput& input, std::size_t span, std::int64_t time, AVRational base) {
    if (control_.cancelled) return control_.stop();
    if (input.readError()) return control_.fail(MediaFailure::cannotRead(input.readError()));
    failAt(span, time, base);
  }

  const Composition& composition_;
  std::string preset_;
  bool joining_ = false;
  MovieExport::Control& control_;
  // Whether this run joins the source's packets with encoded ones, and how long the source's
  // unit lengths are.
  bool splicing_ = false;
  int sourceLengthSize_ = 4;
  // The picture's thread: what it handed on last.
  LastPicture lastGiven_ = LastPicture::nothing;
  // The encoding thread: frames sent to the encoder and packets that came out, and what was
  // handed to the writer last.
  std::int64_t framesIn_ = 0;
  std::int64_t packetsOut_ = 0;
  LastPicture lastOutput_ = LastPicture::nothing;

  std::optional<MediaInput> pictureInput_;
  const AVStream* pictureStream_ = nullptr;
  FFmpeg::Codec pictureDecoder_;
  // The times of the frames sent to the decoder that have not come out of it: the first of
  // them is where damage shows, whichever later frame reports it.
  std::multiset<std::int64_t> pendingPictures_;
  std::optional<MediaInput> soundInput_;
  std::vector<SoundTrack> sounds_;

  FFmpeg::Codec pictureEncoder_;
  FFmpeg::Scaler scaler_;
  int scalerWidth_ = 0;
  int scalerHeight_ = 0;
  int scalerFormat_ = -1;
  FFmpeg::Frame converted_;
  std::int64_t lastPictureAt_ = std::numeric_limits<std::int64_t>::min();

  std::unique_ptr<MovieOutput> output_;
  AVStream* pictureOutput_ = nullptr;

  HandOver<PictureItem> pictures_{8};
  HandOver<SoundItem> soundItems_{256};
  HandOver<PacketItem> packets_{512};
  std::vector<std::thread> threads_;
};

std::optional<MediaFailure> Pipeline::openPicture() {
  auto opened = MediaInput::open(composition_.source, &control_.cancelled);
  if (auto* failure = std::get_if<MediaFailure>(&opened)) return *failure;
  pictureInput_ = std::move(std::get<MediaInput>(opened));
  AVFormatContext* format = pictureInput_->format();
  const auto index = composition_.picture->stream;
  // The file must still hold the picture that was looked at when the composition was made.
  if (index >= format->nb_streams || format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
      QSize(format->streams[index]->codecpar->width, format->streams[index]->codecpar->height) !=
          composition_.picture->size) {
    return MediaFailure::damaged();
  }
  for (unsigned other = 0; other < format->nb_streams; ++other) {
    if (other != index) format->streams[other]->discard = AVDISCARD_ALL;
  }
  pictureStream_ = format->streams[index];
  pictureDecoder_ = FFmpeg::openDecoder(*pictureStream_, 0, true);
  if (!pictureDecoder_) return MediaFailure::damaged();
  return std::nullopt;
}

std::optional<MediaFailure> Pipeline::openSounds() {
  if (composition_.sounds.empty()) return std::nullopt;
  auto opened = MediaInput::open(composition_.source, &control_.cancelled);
  if (auto* failure = std::get_if<MediaFailure>(&opened)) return *failure;
  soundInput_ = std::move(std::get<MediaInput>(opened));
  AVFormatContext* format = soundInput_->format();
  for (unsigned index = 0; index < format->nb_streams; ++index) format->streams[index]->discard = AVDISCARD_ALL;
  for (const auto& sound : composition_.sounds) {
    if (sound.stream >= format->nb_streams) return MediaFailure::damaged();
    AVStream* stream = format->streams[sound.stream];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || stream->codecpar->sample_rate != sound.sampleRate ||
        stream->codecpar->ch_layout.nb_channels != sound.channels) {
      return MediaFailure::damaged();
    }
    stream->discard = AVDISCARD_DEFAULT;
    SoundTrack track;
    track.stream = stream;
    track.rate = sound.sampleRate;
    track.channels = sound.channels;
    track.decoder = FFmpeg::openDecoder(*stream, 1, true);
    if (!track.decoder) return MediaFailure::damaged();
    sounds_.push_back(std::move(track));
  }
  return std::nullopt;
}

FFmpeg::Codec Pipeline::joiningEncoder() {
  const AVCodecParameters& source = *pictureStream_->codecpar;
  if (source.codec_id != AV_CODEC_ID_H264 || source.video_delay != 0 || !source.extradata ||
      source.width != composition_.picture->size.width() || source.height != composition_.picture->size.height() ||
      source.width % 2 || source.height % 2) {
    return nullptr;
  }
  const auto sourceSets = Vorell::H264::parameterSetsOf(std::string_view(
      reinterpret_cast<const char*>(source.extradata), static_cast<std::size_t>(source.extradata_size)));
  if (!sourceSets || source.extradata[0] != 1 || sourceSets->sequences.size() != 1) return nullptr;
  const auto rate = Vorell::H264::frameRateOf(sourceSets->sequences.front());
  if (!rate || rate->numerator > std::numeric_limits<int>::max() || rate->denominator > std::numeric_limits<int>::max())
    return nullptr;
  RecordingEncoder settings;
  settings.width = source.width;
  settings.height = source.height;
  settings.frameRate = AVRational{static_cast<int>(rate->numerator), static_cast<int>(rate->denominator)};
  settings.globalHeader = output_->format()->oformat->flags & AVFMT_GLOBALHEADER;
  settings.qualityFactor = MovieExport::qualityFactor;
  settings.threads = 0;
  // With a constant quality the encoder would state a lower level than a bit rate made it state.
  settings.level = static_cast<unsigned char>(sourceSets->sequences.front().at(3));
  // The recorder encodes at the speed the cores it had kept up with: the speed whose parameter
  // sets are the recording's is the one it used. Only the very same parameter sets make one
  // stream of the two: profile, level, entropy coding, reference frames, picture numbering,
  // colours and timing alike.
  FFmpeg::Codec joining;
  for (const auto speed : EncoderTuning::speeds) {
    settings.tuning = EncoderTuning::at(speed);
    auto opened = settings.open();
    auto* encoder = std::get_if<FFmpeg::Codec>(&opened);
    if (!encoder || !(*encoder)->extradata) continue;
    const auto ownSets = Vorell::H264::parameterSetsOf(std::string_view(
        reinterpret_cast<const char*>((*encoder)->extradata), static_cast<std::size_t>((*encoder)->extradata_size)));
    if (ownSets && ownSets->sameSetsAs(*sourceSets)) {
      joining = std::move(*encoder);
      break;
    }
  }
  if (!joining) return nullptr;
  sourceLengthSize_ = sourceSets->lengthSize;
  return joining;
}

std::optional<MediaFailure> Pipeline::openPictureEncoder() {
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return MediaFailure::cannotWrite(ENOSYS);
  const bool globalHeader = output_->format()->oformat->flags & AVFMT_GLOBALHEADER;
  // The stored size, even on both sides as 4:2:0 pictures must be.
  const QSize size = composition_.picture->size;
  const int width = size.width() & ~1, height = size.height() & ~1;
  if (width < 2 || height < 2) return MediaFailure::damaged();
  pictureEncoder_.reset(avcodec_alloc_context3(h264));
  if (!pictureEncoder_) return MediaFailure::cannotWrite(ENOMEM);
  AVCodecContext* encoder = pictureEncoder_.get();
  encoder->width = width;
  encoder->height = height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = pictureTimeBase;
  const double rate = composition_.picture->frameRate > 0 ? composition_.picture->frameRate : 30;
  encoder->framerate = av_d2q(rate, 100'000);
  encoder->gop_size = std::max(1, static_cast<int>(std::lround(rate * MovieExport::keyFrameSeconds)));
  // Without B-frames each frame decodes from the packets before it, which keeps stepping and
  // exact frames quick in the edited file, as in recordings.
  encoder->max_b_frames = 0;
  // As many encoding threads as the encoder finds useful on this machine (the libraries' own
  // default is one).
  encoder->thread_count = 0;
  const AVCodecParameters& source = *pictureStream_->codecpar;
  encoder->color_range = source.color_range;
  encoder->colorspace = source.color_space;
  encoder->color_primaries = source.color_primaries;
  encoder->color_trc = source.color_trc;
  encoder->sample_aspect_ratio = source.sample_aspect_ratio;
  if (globalHeader) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", preset_.c_str(), 0);
  av_dict_set(&options, "profile", "high", 0);
  av_dict_set_int(&options, "crf", MovieExport::qualityFactor, 0);
  const int status = avcodec_open2(encoder, h264, &options);
  av_dict_free(&options);
  if (status < 0) return MediaFailure::cannotWrite(status == AVERROR(ENOMEM) ? ENOMEM : EINVAL);
  return std::nullopt;
}

std::optional<MediaFailure> Pipeline::openEncoders() {
  const AVCodec* aac = avcodec_find_encoder_by_name("aac");
  if (!aac) return MediaFailure::cannotWrite(ENOSYS);
  AVFormatContext* format = output_->format();
  const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;

  if (joining_) pictureEncoder_ = joiningEncoder();
  splicing_ = pictureEncoder_ != nullptr;
  if (!splicing_) {
    if (auto failure = openPictureEncoder()) return failure;
  }
  AVCodecContext* encoder = pictureEncoder_.get();
  converted_.reset(av_frame_alloc());
  if (!converted_) return MediaFailure::cannotWrite(ENOMEM);
  converted_->format = encoder->pix_fmt;
  converted_->width = encoder->width;
  converted_->height = encoder->height;
  if (av_frame_get_buffer(converted_.get(), 0) < 0) return MediaFailure::cannotWrite(ENOMEM);

  AVCodecParameters* pictureParameters = avcodec_parameters_alloc();
  if (!pictureParameters) return MediaFailure::cannotWrite(ENOMEM);
  avcodec_parameters_from_context(pictureParameters, encoder);
  pictureOutput_ = output_->addStream(*pictureParameters, encoder->time_base, pictureStream_);
  avcodec_parameters_free(&pictureParameters);
  if (!pictureOutput_) return MediaFailure::cannotWrite(ENOMEM);

  for (auto& track : sounds_) {
    track.encoder.reset(avcodec_alloc_context3(aac));
    if (!track.encoder) return MediaFailure::cannotWrite(ENOMEM);
    AVCodecContext* sound = track.encoder.get();
    sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
    sound->sample_rate = track.rate;
    av_channel_layout_default(&sound->ch_layout, track.channels);
    sound->bit_rate = Vorell::MovieFormat::soundBitRate(track.channels);
    sound->time_base = AVRational{1, track.rate};
    if (globalHeader) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(sound, aac, nullptr) < 0) return MediaFailure::cannotWrite(EINVAL);
    track.fifo.reset(av_audio_fifo_alloc(sound->sample_fmt, track.channels, sound->frame_size * 4));
    track.encoding.reset(av_frame_alloc());
    if (!track.fifo || !track.encoding) return MediaFailure::cannotWrite(ENOMEM);
    track.encoding->format = sound->sample_fmt;
    track.encoding->nb_samples = sound->frame_size;
    track.encoding->sample_rate = sound->sample_rate;
    if (av_channel_layout_copy(&track.encoding->ch_layout, &sound->ch_layout) < 0 ||
        av_frame_get_buffer(track.encoding.get(), 0) < 0) {
      return MediaFailure::cannotWrite(ENOMEM);
    }
    AVCodecParameters* soundParameters = avcodec_parameters_alloc();
    if (!soundParameters) return MediaFailure::cannotWrite(ENOMEM);
    avcodec_parameters_from_context(soundParameters, sound);
    track.output = output_->addStream(*soundParameters, sound->time_base);
    avcodec_parameters_free(&soundParameters);
    if (!track.output) return MediaFailure::cannotWrite(ENOMEM);
  }
  return std::nullopt;
}

std::optional<MediaFailure> Pipeline::prepare(int descriptor) {
  if (auto failure = openPicture()) return failure;
  if (auto failure = openSounds()) return failure;
  auto made = MovieOutput::make(descriptor);
  if (auto* failure = std::get_if<MediaFailure>(&made)) return *failure;
  output_ = std::move(std::get<std::unique_ptr<MovieOutput>>(made));
  if (auto failure = openEncoders()) return failure;
  return output_->writeHeader();
}

void Pipeline::start() {
  control_.setOnStop([this] {
    pictures_.stop();
    soundItems_.stop();
    packets_.stop();
  });
  threads_.emplace_back([this] { readPictures(); });
  if (!sounds_.empty()) {
    threads_.emplace_back([this] { readSounds(); });
  } else {
    soundItems_.done();
  }
  threads_.emplace_back([this] { encode(); });
  threads_.emplace_back([this] { write(); });
}

void Pipeline::join() {
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  control_.setOnStop(nullptr);
}

double Pipeline::editedSeconds(std::size_t span, std::int64_t time, AVRational base) const {
  const auto& spans = composition_.spans;
  const auto& stretch = spans.spans()[span];
  const double into = static_cast<double>(time) * av_q2d(base) - KeptSpans::seconds(stretch.start);
  return KeptSpans::seconds(spans.editedStart(span)) + std::clamp(into, 0.0, KeptSpans::seconds(stretch.length()));
}

// ---- The picture ----

void Pipeline::readPictures() {
  nameThread("export-picture");
  for (std::size_t index = 0; index < composition_.spans.spans().size(); ++index) {
    if (!readPictureStretch(index)) return;
  }
  pictures_.done();
}

bool Pipeline::takePictures(StretchFrames& frames, FFmpeg::Frame& held, std::int64_t editedStart, std::size_t index,
                            std::int64_t lastPacketTime) {
  AVCodecContext* decoder = pictureDecoder_.get();
  const AVRational base = pictureStream_->time_base;
  const std::int64_t end = stretchEnd(index);
  FFmpeg::Frame frame(av_frame_alloc());
  if (!frame) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
  for (;;) {
    const int status = avcodec_receive_frame(decoder, frame.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) {
      if (frames.isFinished()) return true;
      failAt(index, firstPending(lastPacketTime), base);
      return false;
    }
    const std::int64_t time = frameTime(*frame);
    if (time == AV_NOPTS_VALUE) {
      av_frame_unref(frame.get());
      continue;
    }
    // A damaged frame spoils the frames after it that lean on it: only those past the stretch
    // do not matter.
    if (isDamaged(*frame) && time < end && !frames.isFinished()) {
      failAt(index, firstPending(time), base);
      return false;
    }
    pendingPictures_.erase(pendingPictures_.begin(), pendingPictures_.upper_bound(time));
    const auto decision = frames.take(av_rescale_q(time, base, pictureTimeBase));
    if (decision.releaseHeld && held && !giveFrame(std::move(held), editedStart)) return false;
    if (decision.holdThis) {
      held = referenceTo(frame.get());
    } else if (decision.sendAt) {
      if (!giveFrame(referenceTo(frame.get()), *decision.sendAt)) return false;
    }
    av_frame_unref(frame.get());
  }
}

std::int64_t Pipeline::stretchEnd(std::size_t index) const {
  const std::int64_t pastEnd = composition_.spans.frameBounds(index, pictureTicksPerSecond).pastEnd;
  return av_rescale_q_rnd(pastEnd, pictureTimeBase, pictureStream_->time_base,
                          static_cast<AVRounding>(AV_ROUND_UP | AV_ROUND_PASS_MINMAX));
}

bool Pipeline::giveFrame(FFmpeg::Frame frame, std::int64_t at) {
  // After the source's own packets the encoder starts a new group of pictures.
  const bool refresh = !isOwn(lastGiven_);
  lastGiven_ = refresh ? LastPicture::ownKey : LastPicture::ownOther;
  return pictures_.give(PictureItem{std::move(frame), at, nullptr, refresh});
}

bool Pipeline::giveHeld(FFmpeg::Frame& held, FFmpeg::Packet& heldPacket, std::int64_t editedStart) {
  if (heldPacket) {
    lastGiven_ = LastPicture::sourceKey;
    return pictures_.give(PictureItem{nullptr, editedStart, std::move(heldPacket), false});
  }
  return !held || giveFrame(std::move(held), editedStart);
}

bool Pipeline::copyPacket(StretchFrames& frames, FFmpeg::Frame& held, FFmpeg::Packet& heldPacket, FFmpeg::Packet packet,
                          PacketUnits units, std::int64_t editedStart) {
  const auto decision = frames.take(av_rescale_q(packet->pts, pictureStream_->time_base, pictureTimeBase));
  if (decision.releaseHeld && !giveHeld(held, heldPacket, editedStart)) return false;
  if (decision.holdThis) {
    held.reset();
    heldPacket = std::move(packet);
    return true;
  }
  // A packet left out would spoil the ones after it that lean on it.
  if (!decision.sendAt) return control_.abandonJoining(), false;
  lastGiven_ = units == PacketUnits::refresh ? LastPicture::sourceKey : LastPicture::sourceOther;
  return pictures_.give(PictureItem{nullptr, *decision.sendAt, std::move(packet), false});
}

bool Pipeline::drainDecoder(StretchFrames& frames, FFmpeg::Frame& held, std::int64_t editedStart, std::size_t index,
                            std::int64_t lastPacketTime) {
  avcodec_send_packet(pictureDecoder_.get(), nullptr);
  const bool taken = takePictures(frames, held, editedStart, index, lastPacketTime);
  // A drained decoder takes nothing more until it is flushed.
  avcodec_flush_buffers(pictureDecoder_.get());
  pendingPictures_.clear();
  return taken;
}

bool Pipeline::encodeAlone(StretchFrames& frames, FFmpeg::Frame& held, FFmpeg::Packet packet, std::int64_t editedStart,
                           std::size_t index) {
  const std::int64_t time = packet->pts;
  if (avcodec_send_packet(pictureDecoder_.get(), packet.get()) < 0) {
    failAt(index, time, pictureStream_->time_base);
    return false;
  }
  pendingPictures_.insert(time);
  return drainDecoder(frames, held, editedStart, index, time);
}

bool Pipeline::readPictureStretch(std::size_t index) {
  const auto& span = composition_.spans.spans()[index];
  const std::int64_t editedStart = composition_.spans.editedStart(index) * pictureTicksPerSpanTick;
  const std::int64_t start = span.start * pictureTicksPerSpanTick;
  const auto bounds = composition_.spans.frameBounds(index, pictureTicksPerSecond);
  StretchFrames frames(start, bounds.pastEnd, editedStart, bounds.shownAtStart);
  AVFormatContext* format = pictureInput_->format();
  AVCodecContext* decoder = pictureDecoder_.get();
  const AVRational base = pictureStream_->time_base;
  const std::int64_t end = stretchEnd(index);
  const bool lastStretch = index + 1 == composition_.spans.spans().size();
  if (!seek(format, *pictureStream_, KeptSpans::seconds(span.start))) {
    failReading(*pictureInput_, index, 0, base);
    return false;
  }
  avcodec_flush_buffers(decoder);
  pendingPictures_.clear();
  FFmpeg::Packet packet(av_packet_alloc());
  FFmpeg::Frame held;
  // When copying: the source's packet on show at the stretch's start, and a key frame kept back
  // until the next packet shows whether it is the stretch's last (alone, it is encoded instead,
  // so that it does not meet the key frame that begins the next stretch).
  FFmpeg::Packet heldPacket;
  FFmpeg::Packet keyWaiting;
  bool copying = false;
  if (!packet) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
  std::int64_t lastPacketTime = av_rescale_q(span.start, {1, KeptSpans::ticksPerSecond}, base);
  const auto settleWaitingKey = [&](bool followed) {
    if (!keyWaiting) return true;
    if (followed || lastStretch)
      return copyPacket(frames, held, heldPacket, std::move(keyWaiting), PacketUnits::refresh, editedStart);
    return encodeAlone(frames, held, std::move(keyWaiting), editedStart, index);
  };
  bool ended = false;
  while (!frames.isFinished()) {
    if (control_.isStopping()) return false;
    const int status = av_read_frame(format, packet.get());
    if (status == AVERROR_EOF) {
      ended = true;
      break;
    }
    if (status < 0) {
      failReading(*pictureInput_, index, lastPacketTime, base);
      return false;
    }
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) lastPacketTime = time;
    const bool needed = time == AV_NOPTS_VALUE || time < end;
    if (needed && (packet->flags & AV_PKT_FLAG_CORRUPT)) {
      failAt(index, firstPending(lastPacketTime), base);
      return false;
    }
    if (splicing_) {
      const PacketUnits units = unitsOf(*packet, sourceLengthSize_);
      if ((units == PacketUnits::unfit || packet->pts == AV_NOPTS_VALUE) && needed) {
        return control_.abandonJoining(), false;
      }
      if (copying) {
        if (!settleWaitingKey(needed)) return false;
        if (!needed) {
          av_packet_unref(packet.get());
          const auto decision = frames.take(av_rescale_q(time, base, pictureTimeBase));
          if (decision.sendAt) return control_.abandonJoining(), false;
          if (decision.releaseHeld && !giveHeld(held, heldPacket, editedStart)) return false;
          break;
        }
        FFmpeg::Packet copy(av_packet_clone(packet.get()));
        av_packet_unref(packet.get());
        if (!copy) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
        if (units == PacketUnits::refresh) {
          keyWaiting = std::move(copy);
        } else if (!copyPacket(frames, held, heldPacket, std::move(copy), units, editedStart)) {
          return false;
        }
        continue;
      }
      const std::int64_t at = needed ? av_rescale_q(time, base, pictureTimeBase) : 0;
      if (needed && units == PacketUnits::refresh && (packet->flags & AV_PKT_FLAG_KEY) && at >= start) {
        // Every frame before the key frame out of the decoder first, to know what comes before it.
        if (!drainDecoder(frames, held, editedStart, index, lastPacketTime)) return false;
        const LastPicture before =
            at > start && held ? (isOwn(lastGiven_) ? LastPicture::ownOther : LastPicture::ownKey) : lastGiven_;
        if (before != LastPicture::ownKey) {
          copying = true;
          keyWaiting.reset(av_packet_clone(packet.get()));
          av_packet_unref(packet.get());
          if (!keyWaiting) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
          continue;
        }
        // Otherwise this group of pictures is encoded too; the key frame decodes on its own.
      }
    }
    const int sent = avcodec_send_packet(decoder, packet.get());
    av_packet_unref(packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN) && needed) {
      failAt(index, firstPending(lastPacketTime), base);
      return false;
    }
    if (sent >= 0 && time != AV_NOPTS_VALUE) pendingPictures_.insert(time);
    if (!takePictures(frames, held, editedStart, index, lastPacketTime)) return false;
  }
  if (!settleWaitingKey(false)) return false;
  if (ended && !copying && !drainDecoder(frames, held, editedStart, index, lastPacketTime)) return false;
  if (frames.finish() && !giveHeld(held, heldPacket, editedStart)) return false;
  return true;
}

// ---- The sound ----

void Pipeline::readSounds() {
  nameThread("export-sound");
  for (std::size_t index = 0; index < composition_.spans.spans().size(); ++index) {
    if (!readSoundStretch(index)) return;
  }
  soundItems_.done();
}

bool Pipeline::giveSilence(SoundTrack& track, std::size_t trackIndex, std::int64_t count) {
  if (count <= 0) return true;
  SoundItem item{trackIndex, nullptr, 0, count, track.editedFirst + (track.next - track.first)};
  track.next += count;
  return soundItems_.give(std::move(item));
}

bool Pipeline::takeSound(SoundTrack& track, std::size_t trackIndex, AVFrame& frame) {
  const std::int64_t time = frameTime(frame);
  if (time == AV_NOPTS_VALUE || frame.nb_samples <= 0) return true;
  const std::int64_t first = av_rescale_q(time, track.stream->time_base, AVRational{1, track.rate});
  const std::int64_t count = frame.nb_samples;
  if (first + count <= track.next || track.next >= track.last) return true;
  // A hole in the track is silence, so that what follows keeps its place.
  if (first > track.next && !giveSilence(track, trackIndex, std::min(first, track.last) - track.next)) return false;
  if (track.next >= track.last) return true;
  if (frame.sample_rate != track.rate) return control_.fail(MediaFailure::damaged()), false;
  if (!track.resampler) {
    AVChannelLayout layout;
    av_channel_layout_default(&layout, track.channels);
    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_FLTP, track.rate, &frame.ch_layout,
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    track.resampler.reset(context);
    if (made < 0 || swr_init(context) < 0) return control_.fail(MediaFailure::damaged()), false;
  }
  FFmpeg::Frame planar(av_frame_alloc());
  if (!planar) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
  planar->format = AV_SAMPLE_FMT_FLTP;
  planar->sample_rate = track.rate;
  planar->nb_samples = frame.nb_samples;
  av_channel_layout_default(&planar->ch_layout, track.channels);
  if (av_frame_get_buffer(planar.get(), 0) < 0) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
  const int converted = swr_convert(track.resampler.get(), planar->data, frame.nb_samples,
                                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted != frame.nb_samples) return control_.fail(MediaFailure::damaged()), false;
  const auto skip = static_cast<int>(track.next - first);
  const std::int64_t taken = std::min(first + count, track.last) - track.next;
  SoundItem item{trackIndex, std::move(planar), skip, taken, track.editedFirst + (track.next - track.first)};
  track.next += taken;
  return soundItems_.give(std::move(item));
}

bool Pipeline::readSoundStretch(std::size_t index) {
  const auto& span = composition_.spans.spans()[index];
  for (auto& track : sounds_) {
    // Each stretch holds exactly its share of samples, so the tracks never drift from the picture.
    if (index > 0) track.editedFirst += track.last - track.first;
    track.first = KeptSpans::sampleAt(span.start, track.rate);
    track.last = KeptSpans::sampleAt(span.end, track.rate);
    track.next = track.first;
  }
  AVFormatContext* format = soundInput_->format();
  const AVStream& leading = *sounds_.front().stream;
  if (!seek(format, leading, std::max(0.0, KeptSpans::seconds(span.start) - soundLeadSeconds))) {
    failReading(*soundInput_, index, 0, leading.time_base);
    return false;
  }
  for (auto& track : sounds_) {
    avcodec_flush_buffers(track.decoder.get());
    track.waiting.reset();
  }
  const double beyond = KeptSpans::seconds(span.end) + soundLookBeyondSeconds;
  FFmpeg::Packet packet(av_packet_alloc());
  FFmpeg::Frame frame(av_frame_alloc());
  if (!packet || !frame) return control_.fail(MediaFailure::cannotRead(ENOMEM)), false;
  const auto drain = [&](std::size_t trackIndex) {
    auto& track = sounds_[trackIndex];
    for (;;) {
      const int status = avcodec_receive_frame(track.decoder.get(), frame.get());
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
      if (status < 0 || isDamaged(*frame)) {
        if (track.next >= track.last) return true;
        control_.fail(MediaFailure::damagedAt(
            editedSeconds(index, av_rescale_q(track.next, {1, track.rate}, track.stream->time_base),
                          track.stream->time_base),
            composition_.durationSeconds()));
        return false;
      }
      if (track.waiting && frameTime(*track.waiting) != frameTime(*frame) &&
          !takeSound(track, trackIndex, *track.waiting)) {
        return false;
      }
      track.waiting = referenceTo(frame.get());
    }
  };
  const auto everyTrackDone = [&] {
    return std::all_of(sounds_.begin(), sounds_.end(),
                       [](const SoundTrack& track) { return track.next >= track.last; });
  };
  bool ended = false;
  while (!everyTrackDone()) {
    if (control_.isStopping()) return false;
    const int status = av_read_frame(format, packet.get());
    if (status == AVERROR_EOF) {
      ended = true;
      break;
    }
    if (status < 0) {
      failReading(*soundInput_, index, 0, leading.time_base);
      return false;
    }
    const auto found = std::find_if(sounds_.begin(), sounds_.end(), [&](const SoundTrack& track) {
      return track.stream->index == packet->stream_index;
    });
    if (found == sounds_.end() || found->next >= found->last) {
      av_packet_unref(packet.get());
      continue;
    }
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE && static_cast<double>(time) * av_q2d(found->stream->time_base) > beyond) {
      av_packet_unref(packet.get());
      break;
    }
    const int sent = avcodec_send_packet(found->decoder.get(), packet.get());
    av_packet_unref(packet.get());
    const auto trackIndex = static_cast<std::size_t>(found - sounds_.begin());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      control_.fail(MediaFailure::damagedAt(editedSeconds(index, time, found->stream->time_base),
                                            composition_.durationSeconds()));
      return false;
    }
    if (!drain(trackIndex)) return false;
  }
  if (ended) {
    for (std::size_t trackIndex = 0; trackIndex < sounds_.size(); ++trackIndex) {
      avcodec_send_packet(sounds_[trackIndex].decoder.get(), nullptr);
      if (!drain(trackIndex)) return false;
      avcodec_flush_buffers(sounds_[trackIndex].decoder.get());
    }
  }
  // A track that has no more sound in the stretch is silent to its end.
  for (std::size_t trackIndex = 0; trackIndex < sounds_.size(); ++trackIndex) {
    auto& track = sounds_[trackIndex];
    FFmpeg::Frame last = std::move(track.waiting);
    if (last && !takeSound(track, trackIndex, *last)) return false;
    if (!giveSilence(track, trackIndex, track.last - track.next)) return false;
  }
  return true;
}

// ---- Encoding ----

bool Pipeline::receivePackets(AVCodecContext* encoder, int stream) {
  for (;;) {
    FFmpeg::Packet packet(av_packet_alloc());
    if (!packet) return control_.fail(MediaFailure::cannotWrite(ENOMEM)), false;
    const int status = avcodec_receive_packet(encoder, packet.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) return control_.fail(MediaFailure::cannotWrite(EINVAL)), false;
    if (splicing_ && encoder == pictureEncoder_.get()) {
      ++packetsOut_;
      if (!lastOutputMayPrecede(isRefresh(*packet), true)) return control_.abandonJoining(), false;
    }
    if (!packets_.give(PacketItem{std::move(packet), stream, std::nullopt})) return false;
  }
}

bool Pipeline::encodePicture(PictureItem& item) {
  // Frames go out in order of time; one that would not (a broken file's times) is left out.
  if (item.at <= lastPictureAt_) return true;
  lastPictureAt_ = item.at;
  AVCodecContext* encoder = pictureEncoder_.get();
  AVFrame* frame = item.frame.get();
  if (frame->format != encoder->pix_fmt || frame->width != encoder->width || frame->height != encoder->height) {
    if (!scaler_ || frame->width != scalerWidth_ || frame->height != scalerHeight_ || frame->format != scalerFormat_) {
      scaler_.reset(sws_alloc_context());
      if (!scaler_) return control_.fail(MediaFailure::cannotWrite(ENOMEM)), false;
      av_opt_set_int(scaler_.get(), "srcw", frame->width, 0);
      av_opt_set_int(scaler_.get(), "srch", frame->height, 0);
      av_opt_set_int(scaler_.get(), "src_format", frame->format, 0);
      av_opt_set_int(scaler_.get(), "dstw", encoder->width, 0);
      av_opt_set_int(scaler_.get(), "dsth", encoder->height, 0);
      av_opt_set_int(scaler_.get(), "dst_format", encoder->pix_fmt, 0);
      av_opt_set_int(scaler_.get(), "sws_flags", SWS_BICUBIC, 0);
      av_opt_set_int(scaler_.get(), "threads", 0, 0);
      if (sws_init_context(scaler_.get(), nullptr, nullptr) < 0) {
        scaler_.reset();
        return control_.fail(MediaFailure::damaged()), false;
      }
      scalerWidth_ = frame->width;
      scalerHeight_ = frame->height;
      scalerFormat_ = frame->format;
    }
    if (av_frame_make_writable(converted_.get()) < 0 || sws_scale_frame(scaler_.get(), converted_.get(), frame) < 0) {
      return control_.fail(MediaFailure::damaged()), false;
    }
    av_frame_copy_props(converted_.get(), frame);
    frame = converted_.get();
  }
  frame->pts = item.at;
  // The decoder's picture types would make the encoder copy the source's key frames; when
  // joining, a frame that follows the source's packets must begin a group of pictures.
  frame->pict_type = splicing_ && item.refresh ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (avcodec_send_frame(encoder, frame) < 0) return control_.fail(MediaFailure::cannotWrite(EINVAL)), false;
  ++framesIn_;
  return receivePackets(encoder, pictureOutput_->index);
}

bool Pipeline::lastOutputMayPrecede(bool refresh, bool own) {
  const LastPicture before = lastOutput_;
  lastOutput_ = refresh ? (own ? LastPicture::ownKey : LastPicture::sourceKey)
                        : (own ? LastPicture::ownOther : LastPicture::sourceOther);
  return !refresh || (own ? before != LastPicture::sourceKey : before != LastPicture::ownKey);
}

// The source's packet as it is, in the encoder's form (start codes) at its edited time.
bool Pipeline::passPacket(PictureItem& item) {
  // Every frame given to the encoder must be out of it, or the packets would change places.
  if (framesIn_ != packetsOut_ || item.at <= lastPictureAt_) return control_.abandonJoining(), false;
  lastPictureAt_ = item.at;
  const AVPacket& source = *item.packet;
  const auto units = Vorell::H264::lengthPrefixedUnits(
      std::string_view(reinterpret_cast<const char*>(source.data), static_cast<std::size_t>(source.size)),
      sourceLengthSize_);
  if (!units) return control_.abandonJoining(), false;
  const bool refresh = unitsOf(source, sourceLengthSize_) == PacketUnits::refresh;
  if (!lastOutputMayPrecede(refresh, false)) return control_.abandonJoining(), false;
  const std::string bytes = Vorell::H264::toAnnexB(*units);
  FFmpeg::Packet packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0)
    return control_.fail(MediaFailure::cannotWrite(ENOMEM)), false;
  std::memcpy(packet->data, bytes.data(), bytes.size());
  packet->pts = packet->dts = item.at;
  if (refresh) packet->flags |= AV_PKT_FLAG_KEY;
  ++control_.copiedPictures;
  return packets_.give(PacketItem{std::move(packet), pictureOutput_->index, std::nullopt});
}

// Encodes whole frames of the track's sound; when ending, the short rest too and what the
// encoder still holds.
bool Pipeline::drainSound(SoundTrack& track, std::size_t, bool ending) {
  AVCodecContext* encoder = track.encoder.get();
  const int frameSize = encoder->frame_size;
  for (;;) {
    const int available = av_audio_fifo_size(track.fifo.get());
    if (available <= 0 || (!ending && available < frameSize)) break;
    const int count = std::min(available, frameSize);
    if (av_frame_make_writable(track.encoding.get()) < 0)
      return control_.fail(MediaFailure::cannotWrite(ENOMEM)), false;
    track.encoding->nb_samples = count;
    if (av_audio_fifo_read(track.fifo.get(), reinterpret_cast<void**>(track.encoding->data), count) < count) {
      return control_.fail(MediaFailure::cannotWrite(EINVAL)), false;
    }
    track.encoding->pts = track.encodedSamples;
    track.encodedSamples += count;
    if (avcodec_send_frame(encoder, track.encoding.get()) < 0)
      return control_.fail(MediaFailure::cannotWrite(EINVAL)), false;
    if (!receivePackets(encoder, track.output->index)) return false;
  }
  if (ending) {
    avcodec_send_frame(encoder, nullptr);
    return receivePackets(encoder, track.output->index);
  }
  return true;
}

bool Pipeline::encodeSound(SoundItem& item) {
  auto& track = sounds_[item.track];
  const int frameSize = track.encoder->frame_size;
  std::int64_t left = item.count;
  std::vector<float> silence;
  while (left > 0) {
    // In pieces of a frame, so that a long silence never fills memory.
    const auto piece = static_cast<int>(std::min<std::int64_t>(left, frameSize));
    void* planes[AV_NUM_DATA_POINTERS] = {};
    if (item.frame) {
      const auto offset = static_cast<std::size_t>(item.skip + (item.count - left)) * sizeof(float);
      for (int channel = 0; channel < track.channels; ++channel)
        planes[channel] = item.frame->extended_data[channel] + offset;
    } else {
      silence.assign(static_cast<std::size_t>(frameSize), 0.0f);
      for (int channel = 0; channel < track.channels; ++channel) planes[channel] = silence.data();
    }
    if (av_audio_fifo_write(track.fifo.get(), planes, piece) < piece)
      return control_.fail(MediaFailure::cannotWrite(ENOMEM)), false;
    left -= piece;
    if (!drainSound(track, item.track, false)) return false;
  }
  return true;
}

void Pipeline::encode() {
  nameThread("export-encode");
  for (;;) {
    if (control_.isStopping()) return;
    PictureItem* picture = pictures_.next();
    SoundItem* sound = soundItems_.next();
    if (control_.isStopping()) return;
    if (!picture && !sound) break;
    // Whichever comes first on the edited timeline, so that the writer gets them interleaved.
    const bool pictureFirst =
        picture && (!sound || picture->at * sounds_[sound->track].rate <= sound->at * pictureTicksPerSecond);
    if (pictureFirst) {
      PictureItem item = pictures_.take();
      if (!(item.packet ? passPacket(item) : encodePicture(item))) return;
    } else {
      SoundItem item = soundItems_.take();
      if (!encodeSound(item)) return;
    }
  }
  for (std::size_t index = 0; index < sounds_.size(); ++index) {
    if (!drainSound(sounds_[index], index, true)) return;
  }
  avcodec_send_frame(pictureEncoder_.get(), nullptr);
  if (!receivePackets(pictureEncoder_.get(), pictureOutput_->index)) return;
  packets_.give(PacketItem{nullptr, 0, composition_.spans.length() * pictureTicksPerSpanTick});
  packets_.done();
}

// ---- Writing ----

void Pipeline::write() {
  nameThread("export-write");
  // A picture packet is written once the next one tells how long it lasts; the last lasts to the
  // end of the edited video.
  FFmpeg::Packet held;
  const double length = static_cast<double>(composition_.spans.length() * pictureTicksPerSpanTick);
  const auto writePicture = [&](FFmpeg::Packet packet) {
    av_packet_rescale_ts(packet.get(), pictureTimeBase, pictureOutput_->time_base);
    packet->stream_index = pictureOutput_->index;
    if (auto failure = output_->write(*packet)) return control_.fail(*failure), false;
    return true;
  };
  for (;;) {
    if (!packets_.next()) {
      if (!control_.isStopping()) control_.fail(MediaFailure::cannotWrite(EIO));
      return;
    }
    PacketItem item = packets_.take();
    if (item.end) {
      if (held) {
        held->duration = std::max<std::int64_t>(1, *item.end - held->dts);
        if (!writePicture(std::move(held))) return;
      }
      if (auto failure = output_->writeTrailer()) control_.fail(*failure);
      return;
    }
    if (item.stream == pictureOutput_->index) {
      if (held) {
        held->duration = std::max<std::int64_t>(1, item.packet->dts - held->dts);
        const std::int64_t reached = held->dts;
        if (!writePicture(std::move(held))) return;
        control_.report(length > 0 ? std::min(0.99, static_cast<double>(reached) / length) : 0);
      }
      held = std::move(item.packet);
      continue;
    }
    const auto found = std::find_if(sounds_.begin(), sounds_.end(),
                                    [&](const SoundTrack& track) { return track.output->index == item.stream; });
    if (found == sounds_.end()) continue;
    av_packet_rescale_ts(item.packet.get(), found->encoder->time_base, found->output->time_base);
    item.packet->stream_index = item.stream;
    if (auto failure = output_->write(*item.packet)) {
      control_.fail(*failure);
      return;
    }
  }
}

}  // namespace

std::optional<MediaFailure> run(const Composition& composition, int descriptor, const std::string& preset, bool joining,
                                MovieExport::Control& control) {
  for (;;) {
    Pipeline pipeline(composition, preset, joining, control);
    if (auto failure = pipeline.prepare(descriptor)) return control.cancelled ? MediaFailure::cancelled() : *failure;
    pipeline.start();
    pipeline.join();
    if (!joining || !control.beginAgainAfterJoining()) return control.failure();
    joining = false;
    if (::ftruncate(descriptor, 0) != 0) return MediaFailure::cannotWrite(errno);
  }
}

}  // namespace VorellPlatform::EncodedExport
