#include "kit/audio/sdl_audio_system.h"

#include <SDL2/SDL.h>

#include "kit/logging.h"
#include "kit/system/status.h"

namespace kit::audio::sdl {

std::unique_ptr<AudioSystem> SDLAudioSystem::Create() {
  return std::unique_ptr<AudioSystem>(new SDLAudioSystem());
}

SDLAudioSystem::~SDLAudioSystem() { Shutdown(); }

uint32_t SDLAudioSystem::Setup() {
  if (device_) return system::kStatusSuccess;
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (auto* log = GetLoggerRaw("core")) log->error("Audio output unavailable: {}", SDL_GetError());
      return system::kStatusUnsuccessful;
    }
    subsystem_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = int(kSampleRate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = uint8_t(kChannels);
  wanted.samples = 1024;
  wanted.callback = nullptr;  // frames are queued
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    if (auto* log = GetLoggerRaw("core")) log->error("Audio device could not be opened: {}", SDL_GetError());
    return system::kStatusUnsuccessful;
  }
  SDL_PauseAudioDevice(device_, 0);
  return system::kStatusSuccess;
}

bool SDLAudioSystem::Submit(std::span<const float> frames) {
  if (!device_ || frames.size() % kChannels != 0) return false;
  return SDL_QueueAudio(device_, frames.data(), uint32_t(frames.size_bytes())) == 0;
}

uint32_t SDLAudioSystem::queued_frames() const {
  if (!device_) return 0;
  return SDL_GetQueuedAudioSize(device_) / uint32_t(sizeof(float) * kChannels);
}

void SDLAudioSystem::Shutdown() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

}  // namespace kit::audio::sdl
