#pragma once
// Audio output through SDL2: the game's mixed stereo frames are queued to one output device.

#include <cstdint>
#include <memory>
#include <span>

namespace kit::audio {

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
  // Opens the output. Returns a status (0 on success).
  virtual uint32_t Setup() = 0;
  // Queues interleaved stereo 32-bit float frames at sample_rate(). False when not set up.
  virtual bool Submit(std::span<const float> frames) = 0;
  // Frames queued and not yet played.
  virtual uint32_t queued_frames() const = 0;
  virtual uint32_t sample_rate() const = 0;
  virtual void Shutdown() = 0;
};

namespace sdl {

class SDLAudioSystem : public AudioSystem {
 public:
  static constexpr uint32_t kSampleRate = 48000;
  static constexpr uint32_t kChannels = 2;

  static std::unique_ptr<AudioSystem> Create();
  ~SDLAudioSystem() override;

  uint32_t Setup() override;
  bool Submit(std::span<const float> frames) override;
  uint32_t queued_frames() const override;
  uint32_t sample_rate() const override { return kSampleRate; }
  void Shutdown() override;

 private:
  SDLAudioSystem() = default;
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace sdl
}  // namespace kit::audio
