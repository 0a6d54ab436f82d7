#!/usr/bin/env python3
"""Writes the capture sound: a soft two-click camera shutter, 16-bit mono WAV.

Everything is synthesised here from a fixed seed, so running the script again
gives the same file byte for byte.
Usage: scripts/make-shutter-sound.py [output path]
"""
import math
import random
import struct
import sys
import wave

RATE = 44100
LENGTH_SECONDS = 0.32


def click(start, decay, brightness, gain, rng, samples):
    """A burst of noise through a one-pole low-pass filter with a fast decay,
    plus a damped low body tone, the sound of a blade stopping."""
    first = int(start * RATE)
    smoothed = 0.0
    for index in range(first, len(samples)):
        t = (index - first) / RATE
        envelope = math.exp(-t / decay)
        if envelope < 1e-4:
            break
        attack = min(1.0, t / 0.0008)
        smoothed += brightness * (rng.uniform(-1.0, 1.0) - smoothed)
        body = math.sin(2 * math.pi * 180 * t) * math.exp(-t / (decay * 1.6))
        samples[index] += gain * attack * envelope * (0.75 * smoothed + 0.35 * body)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "resources/Sounds/vorl.wav"
    rng = random.Random(20261216)
    samples = [0.0] * int(LENGTH_SECONDS * RATE)
    click(0.004, 0.012, 0.55, 1.0, rng, samples)   # the first curtain opens
    click(0.085, 0.018, 0.35, 0.8, rng, samples)   # the second one closes, softer and darker
    peak = max(abs(value) for value in samples) or 1.0
    scale = 0.5 / peak
    # A short fade at the very end keeps the stream from ending on a step.
    fade = int(0.02 * RATE)
    for index in range(len(samples) - fade, len(samples)):
        samples[index] *= (len(samples) - index) / fade
    frames = b"".join(struct.pack("<h", int(round(value * scale * 32767))) for value in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    main()
