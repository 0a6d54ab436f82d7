/*
 * Makes the clips the media tests work on and reads back which frame of them a picture shows. Each
 * frame carries its number: the upper half has a colour for the second, the lower half a grey for
 * the frame within it, and the sounds are sine tones computed from the time alone. Plain clips are
 * encoded and written here, while fragmented ones are recorded by the recorder's own code from the
 * same pictures. Tests ask for a clip by kind; it is made on first use and shared for the rest of
 * the process. A further function finds a picture's packet in a file, so that tests can damage or
 * cut it.
 */
#include "tests/VorellPlatform/Media/TestClips.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "VorellCore/Recording/MovieFormat.h"
#include "VorellPlatform/Media/RecordingEncoder.h"
#include "VorellPlatform/Recording/MovieWriter.h"
#include "tests/Support/RecordedClip.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <memory>
#include <numbers>
#include <string>

namespace VorellTest {

namespace {

constexpr int sampleRate = 48'000;
// Ten colours far apart, one for each second of a clip of up to ten seconds.
constexpr std::array<QRgb, 10> palette{qRgb(220, 40, 40),  qRgb(40, 200, 40),  qRgb(40, 60, 220),  qRgb(230, 210, 40),
                                       qRgb(200, 40, 200), qRgb(40, 200, 210), qRgb(240, 140, 30), qRgb(120, 40, 160),
                                       qRgb(30, 120, 90),  qRgb(250, 250, 250)};

// FFmpeg's free functions take the address of a pointer and clear it, so they cannot serve as
// deleters directly. Here they clear just the local parameter.
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// Owns its encoder. The stream belongs to the format context and is freed with it, so it must not
// be freed or used after that.
struct Track {
  Codec codec;
  AVStream* stream = nullptr;
};

// Always returns false, so that a step that fails can report and leave in one statement.
bool failed(const std::string& what) {
  ADD_FAILURE() << "the test clip could not be made: " << what;
  return false;
}

// Writes out the packets the encoder has ready. Running out is the normal end: EAGAIN means that
// it wants another frame first, and EOF that it has been flushed. It must be called after each
// frame sent, or the encoder stops taking more. The packet is reused, as the interleaving writer
// takes its contents and leaves it blank.
bool drain(AVFormatContext* format, Track& track, AVPacket* packet) {
  for (;;) {
    const int status = avcodec_receive_packet(track.codec.get(), packet);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) return false;
    // The H.264 encoder leaves the length of its frames unsaid.
    if (packet->duration == 0 && track.codec->codec_type == AVMEDIA_TYPE_VIDEO) {
      // One frame in the encoder's time base: at 30 frames a second and a base of 1/90,000 that is
      // 3,000. Otherwise the last frame would have no length.
      packet->duration = av_rescale_q(1, av_inv_q(track.codec->framerate), track.codec->time_base);
    }
    // Writing the header may give the stream another time base than the encoder's, so the times
    // are converted for each packet.
    av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
    packet->stream_index = track.stream->index;
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
}

// YUV of an sRGB colour, limited range BT.601 as the decoder reads an untagged stream.
// Limited range, in BT.601 or (as recordings are tagged) BT.709.
void fillYuv(AVFrame* frame, int top, int bottom, QRgb colour, bool bt709) {
  // Each row of factors is meant for colours from 0 to 1, so the sums are divided by 255, offset
  // included. Those for brightness add up to 219, which puts white at 16 + 219 = 235.
  const double r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
  const auto level = [](double value) { return static_cast<std::uint8_t>(std::lround(value / 255)); };
  const auto y = bt709 ? level(16 * 255 + 46.559 * r + 156.629 * g + 15.812 * b)
                       : level(16 * 255 + 65.481 * r + 128.553 * g + 24.966 * b);
  // The factors of each colour difference add up to zero, so a grey gives exactly 128 and stays
  // grey when decoded.
  const auto u = bt709 ? level(128 * 255 - 25.664 * r - 86.336 * g + 112.0 * b)
                       : level(128 * 255 - 37.797 * r - 74.203 * g + 112.0 * b);
  const auto v = bt709 ? level(128 * 255 + 112.0 * r - 101.730 * g - 10.270 * b)
                       : level(128 * 255 + 112.0 * r - 93.786 * g - 18.214 * b);
  // Steps by the line size, which may be larger than the width because rows can be padded.
  for (int row = top; row < bottom; ++row) {
    std::fill_n(frame->data[0] + row * frame->linesize[0], frame->width, y);
  }
  // The colour planes have half the width and half the height. `top` and `bottom` should be even,
  // or the halves of the frame would not meet the rows they belong to.
  for (int row = top / 2; row < bottom / 2; ++row) {
    std::fill_n(frame->data[1] + row * frame->linesize[1], frame->width / 2, u);
    std::fill_n(frame->data[2] + row * frame->linesize[2], frame->width / 2, v);
  }
}

}  // namespace

QRgb secondColour(int second) {
  return palette[static_cast<std::size_t>(second) % palette.size()];
}

// Runs from 12 for the first frame to 12 + 8 × 29 = 244 for the thirtieth, so it stays within a
// byte at up to 30 frames a second. Steps of 8 leave room for what encoding changes.
int frameShade(int frameInSecond) {
  return 12 + 8 * frameInSecond;
}

// Depends on nothing but the time, so tests can work out the expected value of any sample. The
// height of 0.5 leaves room below full scale.
float toneAt(double frequency, double seconds) {
  return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * seconds));
}

// Reads one pixel in the middle of each half and undoes the numbering at 30 frames a second. Frame
// 219 is 7 × 30 + 9: the eighth colour and a grey of 12 + 72 = 84. It returns -1 for a null image,
// a grey out of range or a colour that is not in the palette.
int frameShown(const QImage& image, bool turnedClockwise) {
  if (image.isNull()) return -1;
  // Turned clockwise, the stored top half is on the right.
  const QPoint colourAt = turnedClockwise ? QPoint(image.width() * 3 / 4, image.height() / 2)
                                          : QPoint(image.width() / 2, image.height() / 4);
  const QPoint greyAt = turnedClockwise ? QPoint(image.width() / 4, image.height() / 2)
                                        : QPoint(image.width() / 2, image.height() * 3 / 4);
  const QRgb colour = image.pixel(colourAt);
  // One channel is enough, because a grey has the same value in all three.
  const int grey = qGreen(image.pixel(greyAt));
  // Rounding absorbs an error of less than 4: a grey of 87 gives 9.375 and still means frame 9.
  const int inSecond = static_cast<int>(std::lround((grey - 12) / 8.0));
  if (inSecond < 0 || inSecond >= 30) return -1;
  for (int second = 0; second < static_cast<int>(palette.size()); ++second) {
    const QRgb wanted = palette[static_cast<std::size_t>(second)];
    // Any two palette colours differ by at least 70 in some channel, so a pixel within 20 of one
    // cannot match another.
    if (std::abs(qRed(colour) - qRed(wanted)) < 20 && std::abs(qGreen(colour) - qGreen(wanted)) < 20 &&
        std::abs(qBlue(colour) - qBlue(wanted)) < 20) {
      return second * 30 + inSecond;
    }
  }
  return -1;
}

// The order matters: the encoders are opened first, then their streams are added, then come the
// file and its header, the frames, the flushing of each encoder and the trailer. Any step that
// fails records a test failure and returns false, possibly with an unfinished file left at the
// path.
bool writeClip(const std::filesystem::path& path, const Clip& clip) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0) return failed("no MPEG-4 writer");
  // Closes the file, if it was opened by then, and frees the context with its streams on each way
  // out.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(format, [](AVFormatContext* context) {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  });
  // Has to be known before an encoder is opened, since it decides whether the codec's setup goes
  // into the file's header or into the stream.
  const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;

  Track video;
  if (clip.picture) {
    if (clip.likeRecording) {
      // Encodes with the recorder's own settings, so that an export can take the clip for a
      // recording and copy its packets.
      VorellPlatform::RecordingEncoder encoder;
      encoder.width = clip.width;
      encoder.height = clip.height;
      encoder.frameRate = AVRational{clip.frameRate, 1};
      encoder.tuning = VorellPlatform::EncoderTuning::at(clip.speed);
      encoder.globalHeader = globalHeader;
      encoder.bitRate = Vorell::MovieFormat::videoBitRate(Vorell::PixelSize{clip.width, clip.height}, clip.frameRate);
      auto opened = encoder.open();
      if (!std::holds_alternative<VorellPlatform::FFmpeg::Codec>(opened))
        return failed("the H.264 encoder did not open");
      // Ownership passes from the recorder's handle to this one, whose deleter frees the encoder
      // from here on.
      video.codec.reset(std::get<VorellPlatform::FFmpeg::Codec>(opened).release());
    }
  }
  if (clip.picture && !clip.likeRecording) {
    video.codec.reset(avcodec_alloc_context3(avcodec_find_encoder_by_name("libx264")));
    auto* codec = video.codec.get();
    codec->width = clip.width;
    codec->height = clip.height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // A frame at 30 a second is exactly 3,000 of these units, so no time has to be rounded.
    codec->time_base = AVRational{1, 90'000};
    codec->framerate = AVRational{clip.frameRate, 1};
    // The same largest and smallest distance gives a key frame each second. `scenecut=0` below
    // keeps the encoder from adding others at changes of the picture, and tests count on that.
    codec->gop_size = clip.frameRate;
    codec->keyint_min = clip.frameRate;
    // With B-frames the packets are stored in another order than the frames are shown; `b-adapt=0`
    // makes the encoder use them regardless of the picture.
    codec->max_b_frames = clip.reordered ? 2 : 0;
    if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    // A low value means high quality, which keeps the colours and greys close enough to be read
    // back.
    av_dict_set(&options, "crf", "4", 0);
    av_dict_set(&options, "x264-params", clip.reordered ? "scenecut=0:b-adapt=0" : "scenecut=0", 0);
    const int opened = avcodec_open2(codec, codec->codec, &options);
    // Freed before the result is looked at, so that the early return does not leak it.
    av_dict_free(&options);
    if (opened < 0) return failed("the H.264 encoder did not open");
  }
  if (clip.picture) {
    auto* codec = video.codec.get();
    // Added before any sound, so the picture is the first track of the file.
    video.stream = avformat_new_stream(format, nullptr);
    video.stream->time_base = codec->time_base;
    avcodec_parameters_from_context(video.stream->codecpar, codec);
    if (clip.turnedClockwise) {
      // The stream owns this memory. The entries are fixed-point numbers, `1 << 16` being 1 in the
      // first two columns and `1 << 30` being 1 in the last. With a height of 32 the stored corner
      // (0, 0) goes to x' = 32, y' = 0, from the top left to the top right.
      auto* matrix = reinterpret_cast<std::int32_t*>(
          av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
      // As such a recording stores it: x' = −y + height, y' = x.
      const std::array<std::int32_t, 9> clockwise{0, 1 << 16, 0, -(1 << 16), 0, 0, clip.height << 16, 0, 1 << 30};
      std::copy(clockwise.begin(), clockwise.end(), matrix);
    }
  }
  std::vector<Track> sounds;
  // Each tone gets a track and an encoder of its own. Tracks follow the order of the tones, which
  // is also how `sounds` and `clip.tones` are matched by index below.
  for (const auto& tone : clip.tones) {
    Track sound;
    sound.codec.reset(avcodec_alloc_context3(avcodec_find_encoder_by_name("aac")));
    auto* codec = sound.codec.get();
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = sampleRate;
    av_channel_layout_default(&codec->ch_layout, tone.channels);
    codec->bit_rate = 160'000;
    codec->time_base = AVRational{1, sampleRate};
    if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, codec->codec, nullptr) < 0) return failed("the AAC encoder did not open");
    sound.stream = avformat_new_stream(format, nullptr);
    sound.stream->time_base = codec->time_base;
    avcodec_parameters_from_context(sound.stream->codecpar, codec);
    sounds.push_back(std::move(sound));
  }

  if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return failed("the file could not be made");
  AVDictionary* options = nullptr;
  if (clip.fragmented) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  const int header = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (header < 0) return failed("the header could not be written");

  Packet packet(av_packet_alloc());
  const auto frames = static_cast<int>(std::lround(clip.seconds * clip.frameRate));
  const auto totalSamples = static_cast<std::int64_t>(std::llround(clip.seconds * sampleRate));
  std::int64_t samplesWritten = 0;
  // Writes sound to all tracks in blocks of 1,024 samples until `until` is reached, and so may run
  // past it by part of a block. After the first picture `until` is 1,600 and two blocks, 2,048
  // samples, are written. At the clip's end the last block is shorter: 480,000 samples are 468
  // whole blocks and one of 768.
  const auto writeSoundUntil = [&](std::int64_t until) {
    for (; samplesWritten < std::min(until, totalSamples);) {
      const auto count = static_cast<int>(std::min<std::int64_t>(1024, totalSamples - samplesWritten));
      for (std::size_t index = 0; index < sounds.size(); ++index) {
        auto& sound = sounds[index];
        Frame frame(av_frame_alloc());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sampleRate;
        frame->nb_samples = count;
        av_channel_layout_copy(&frame->ch_layout, &sound.codec->ch_layout);
        // The format, number of samples and channels must be set by now, as they decide how much
        // is allocated.
        if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
        for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
          auto* samples = reinterpret_cast<float*>(frame->data[channel]);
          for (int at = 0; at < count; ++at) {
            // Counts from the start of the clip and not of the block, so the tone runs on without
            // a step between blocks.
            samples[at] = toneAt(clip.tones[index].frequency, static_cast<double>(samplesWritten + at) / sampleRate);
          }
        }
        frame->pts = samplesWritten;
        if (avcodec_send_frame(sound.codec.get(), frame.get()) < 0 || !drain(format, sound, packet.get())) {
          return false;
        }
      }
      // Moved on only after each track has had the block, so that the tracks stay in step.
      samplesWritten += count;
    }
    return true;
  };

  // Skipped for a clip without picture; its sound is then written in one go after the loop.
  for (int index = 0; index < frames && clip.picture; ++index) {
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = clip.width;
    frame->height = clip.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return failed("no memory for a frame");
    const int second = index / clip.frameRate;
    const int shade = frameShade(index % clip.frameRate);
    fillYuv(frame.get(), 0, clip.height / 2, secondColour(second), clip.likeRecording);
    fillYuv(frame.get(), clip.height / 2, clip.height, qRgb(shade, shade, shade), clip.likeRecording);
    // Multiplied before it is divided, so that frame 30 falls exactly on 90,000 and rounding never
    // adds up.
    frame->pts = static_cast<std::int64_t>(index) * 90'000 / clip.frameRate;
    // The recorder asks for each second's key frame itself.
    if (clip.likeRecording && index % clip.frameRate == 0) frame->pict_type = AV_PICTURE_TYPE_I;
    if (avcodec_send_frame(video.codec.get(), frame.get()) < 0 || !drain(format, video, packet.get())) {
      return failed("a frame could not be written");
    }
    // Keeps the sound level with the pictures, 1,600 samples for each frame at 30 a second, so
    // that the writer need not hold back much to interleave them.
    if (!writeSoundUntil(static_cast<std::int64_t>(index + 1) * sampleRate / clip.frameRate)) {
      return failed("the sound could not be written");
    }
  }
  if (!writeSoundUntil(totalSamples)) return failed("the sound could not be written");
  // A null frame tells the encoder that no more will come. It then gives out the frames it still
  // holds, which would otherwise be missing from the clip's end.
  if (clip.picture) {
    avcodec_send_frame(video.codec.get(), nullptr);
    if (!drain(format, video, packet.get())) return failed("the last frames could not be written");
  }
  for (auto& sound : sounds) {
    avcodec_send_frame(sound.codec.get(), nullptr);
    if (!drain(format, sound, packet.get())) return failed("the last sound could not be written");
  }
  // Must come before the file is closed: for a movie that is not fragmented, this writes the index
  // without which it cannot be played.
  if (av_write_trailer(format) < 0) return failed("the trailer could not be written");
  return true;
}

// The clip's picture of a frame as the screen would give it.
QImage clipFrame(int index, int width, int height) {
  // Four bytes a pixel, the same as a QRgb, which is what lets the lines be filled as such below.
  // The layout matches what `writeClip` draws, so `frameShown` reads both kinds of clip.
  QImage frame(width, height, QImage::Format_RGB32);
  const int shade = frameShade(index % 30);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    std::fill_n(line, width, y < height / 2 ? secondColour(index / 30) : qRgb(shade, shade, shade));
  }
  return frame;
}

// The lock is also held while a clip is made, so a second caller waits for it instead of making it
// again. The reference stays valid as more clips are added, because a map does not move its
// entries. Tests share the file and must change only copies of it.
const std::filesystem::path& sharedClip(SharedClip kind) {
  static TemporaryFolder folder;
  static std::map<SharedClip, std::filesystem::path> made;
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (const auto found = made.find(kind); found != made.end()) return found->second;
  Clip clip;
  // A second track of 1000 Hz in mono, which tests can tell from the first by both its tone and
  // its channels.
  const Clip::Tone microphone{1000, 1};
  std::string name;
  switch (kind) {
    case SharedClip::plain:
      name = "plain";
      break;
    case SharedClip::twoTracks:
      name = "two-tracks";
      clip.tones.push_back(microphone);
      break;
    case SharedClip::soundOnly:
      name = "sound-only";
      clip.picture = false;
      clip.seconds = 3;
      break;
    case SharedClip::turned:
      name = "turned";
      // Not square, so that a turn also shows in the size: 64 × 32 becomes 32 × 64.
      clip.height = 32;
      clip.turnedClockwise = true;
      clip.tones.push_back(microphone);
      break;
    case SharedClip::silent:
      name = "silent";
      clip.tones.clear();
      break;
    case SharedClip::fragmented:
      name = "fragmented";
      clip.fragmented = true;
      break;
    case SharedClip::fragmentedFast:
      name = "fragmented-fast";
      clip.fragmented = true;
      clip.speed = Vorell::MovieFormat::EncoderSpeed::fast;
      break;
    case SharedClip::reordered:
      name = "reordered";
      clip.reordered = true;
      break;
    case SharedClip::twoTracksLikeRecording:
      name = "two-tracks-like-recording";
      clip.tones.push_back(microphone);
      clip.likeRecording = true;
      break;
    case SharedClip::turnedLikeRecording:
      name = "turned-like-recording";
      clip.height = 32;
      clip.turnedClockwise = true;
      clip.tones.push_back(microphone);
      clip.likeRecording = true;
      break;
    case SharedClip::silentLikeRecording:
      name = "silent-like-recording";
      clip.tones.clear();
      clip.likeRecording = true;
      break;
  }
  // The clips share one folder, so the names above must differ.
  const auto path = folder / (name + ".mp4");
  if (clip.fragmented) {
    // A take of the recorder itself: fragments of a second, each starting with a key frame.
    if (!recordClip(
            path, clip.seconds, QSize(clip.width, clip.height),
            [&](int index) { return clipFrame(index, clip.width, clip.height); }, clip.tones.front().frequency,
            VorellPlatform::EncoderTuning::at(clip.speed))) {
      failed("the recorder refused the take");
    }
  } else {
    // A failure has already been recorded inside, and the path is kept either way, so a clip is
    // attempted once in a process.
    writeClip(path, clip);
  }
  return made.emplace(kind, path).first->second;
}

// Finds where the bytes of the picture shown from `seconds` lie in the file. A file that does not
// open, or a time at which no picture begins, gives a default place, so callers should check the
// size before relying on it.
PacketPlace picturePacketAt(const std::filesystem::path& path, double seconds) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
  PacketPlace place;
  Packet packet(av_packet_alloc());
  while (av_read_frame(format, packet.get()) >= 0) {
    const AVStream* stream = format->streams[packet->stream_index];
    // The tolerance of 1 ms covers rounding of the times and is far below the 33 ms between
    // frames, so a neighbour cannot match.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && packet->pts != AV_NOPTS_VALUE &&
        std::abs(static_cast<double>(packet->pts) * av_q2d(stream->time_base) - seconds) < 1e-3) {
      place = PacketPlace{packet->pos, packet->size};
    }
    // Releases the data of each packet read, whether it matched or not, before the next one is
    // read into the same packet.
    av_packet_unref(packet.get());
  }
  avformat_close_input(&format);
  return place;
}

}  // namespace VorellTest
