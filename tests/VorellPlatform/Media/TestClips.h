#pragma once

#include "VorellCore/Recording/MovieFormat.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace VorellTest {

// A small movie made for a test through the media libraries, as a recording is made: H.264 with a
// key frame each second, AAC sound tracks of steady tones. Each frame's top half has the colour
// of its second and its bottom half the grey of its place within the second, so a picture tells
// which frame it is.
struct Clip {
  struct Tone {
    double frequency = 440;
    int channels = 2;
  };
  double seconds = 10;
  int width = 64;
  int height = 64;
  int frameRate = 30;
  bool picture = true;
  std::vector<Tone> tones{Tone{}};
  // Shown turned a quarter clockwise, as a telephone held upright records.
  bool turnedClockwise = false;
  // Recorded by the program's own recorder, in fragments of a second.
  bool fragmented = false;
  // B-frames, which some other programs write.
  bool reordered = false;
  // Encoded with the recorder's settings, so that an export may join its packets with its own.
  bool likeRecording = false;
  // The recorder's speed for a recorded or like-recording clip.
  Vorell::MovieFormat::EncoderSpeed speed = Vorell::MovieFormat::EncoderSpeed::standard;
};

// False (and a test failure) when the clip could not be written.
bool writeClip(const std::filesystem::path& path, const Clip& clip);

// Clips the media tests share, each made once in a run.
enum class SharedClip {
  // Ten seconds, a 440 Hz tone in stereo.
  plain,
  // Ten seconds, a 440 Hz tone in stereo and a 1000 Hz one in mono, as the computer's sound and
  // the microphone are recorded.
  twoTracks,
  // Three seconds of sound alone.
  soundOnly,
  // Ten seconds of 64 × 32 pictures shown turned a quarter clockwise, with two sound tracks.
  turned,
  // Ten seconds without sound.
  silent,
  // Ten seconds recorded by the program's own recorder, in fragments of a second.
  fragmented,
  // The same at the recorder's fast speed.
  fragmentedFast,
  // Ten seconds with B-frames.
  reordered,
  // As twoTracks, turned and silent, their pictures encoded with the recorder's settings.
  twoTracksLikeRecording,
  turnedLikeRecording,
  silentLikeRecording,
};
const std::filesystem::path& sharedClip(SharedClip kind);

// Where the picture packet shown at a time lies in a file: its offset and size.
struct PacketPlace {
  std::int64_t offset = 0;
  int size = 0;
};
PacketPlace picturePacketAt(const std::filesystem::path& path, double seconds);

// The top half's colour for a second of a clip, and the bottom half's grey for a frame's place
// within its second.
QRgb secondColour(int second);
int frameShade(int frameInSecond);

// Which frame of a 30-frame-a-second clip of up to ten seconds a picture shows, told from its colour and grey, as
// seen with the picture turned as given; -1 when it is none.
int frameShown(const QImage& image, bool turnedClockwise = false);

// The tone's sample at a moment, as the clip writes it.
float toneAt(double frequency, double seconds);

}  // namespace VorellTest
