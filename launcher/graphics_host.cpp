#include "graphics_host.h"

#include <SDL_opengl.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "run_log.h"

namespace launcher {

namespace {

struct Host {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool vsync = false;
  std::chrono::steady_clock::time_point lastPresent{};
  std::unique_ptr<PresentMonitor> monitor;
};
Host g_host;

// Keeps the OpenGL driver's modules loaded until the process ends (the desktop's GL library would
// unload them when the window goes), so that crash and leak reports can still name them.
void PinDriverModules() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/dri/") != std::string::npos || name.find("libGLX_mesa") != std::string::npos ||
            name.find("libLLVM") != std::string::npos)
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Printf(const char* format, double a, uint32_t b, double c) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

bool PresentMonitor::OnPresent(double d, double now) {
  bool remake = false;
  if (d >= 500 && (!anyRecovery_ || now - lastRecovery_ > 5000)) {
    anyRecovery_ = true;
    lastRecovery_ = now;
    remake = true;
  }
  if (d > 100) {
    ++slowCount_;
    if (d > longest_) longest_ = d;
    if (!anySlowLine_ || now - lastSlowLine_ > 1000) {
      log_(Printf("OpenGL: Present took %.0f ms (%u over 100 ms since the last line, the longest %.0f ms)", d,
                  slowCount_, longest_));
      anySlowLine_ = true;
      lastSlowLine_ = now;
      slowCount_ = 0;
      longest_ = 0;
    }
  }
  return remake;
}

bool GraphicsHost::Init(SDL_Window* window) {
  g_host.window = window;
  g_host.context = SDL_GL_CreateContext(window);
  if (!g_host.context) {
    LogLine("OpenGL: no context (%s)", SDL_GetError());
    g_host.window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(window, g_host.context);
  PinDriverModules();
  g_host.vsync = SDL_GL_SetSwapInterval(1) == 0;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  LogLine("OpenGL: %s, %s", renderer ? renderer : "?", version ? version : "?");
  g_host.monitor = std::make_unique<PresentMonitor>([](const std::string& line) { LogLine("%s", line.c_str()); });
  return true;
}

void GraphicsHost::Shutdown() {
  if (g_host.context) SDL_GL_DeleteContext(g_host.context);
  g_host = Host{};
}

SDL_GLContext GraphicsHost::Context() { return g_host.context; }

void GraphicsHost::RecreateSwapChain(const char* reason) {
  if (!g_host.context || !g_host.window) return;
  glFinish();
  if (SDL_GL_MakeCurrent(g_host.window, g_host.context) == 0)
    LogLine("OpenGL: the swap chain made again (%s)", reason);
  else
    LogLine("OpenGL: the swap chain could not be made again (%s)", reason);
}

void GraphicsHost::Resize(int width, int height) {
  if (width < 1 || height < 1 || !g_host.context) return;
  glViewport(0, 0, width, height);
}

void GraphicsHost::BeginFrame(uint32_t colour) {
  if (!g_host.context) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_host.window, &w, &h);
  glViewport(0, 0, w, h);
  glClearColor((colour & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f, ((colour >> 16) & 0xff) / 255.0f,
               ((colour >> 24) & 0xff) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GraphicsHost::Present() {
  if (!g_host.context) return;
  const double start = NowMs();
  SDL_GL_SwapWindow(g_host.window);
  const double end = NowMs();
  if (g_host.monitor->OnPresent(end - start, end)) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "a Present took %.0f ms", end - start);
    RecreateSwapChain(reason);
  }
  // Where the display does not pace the swap (a virtual screen), pace it to about 60 frames.
  const auto now = std::chrono::steady_clock::now();
  const auto next = g_host.lastPresent + std::chrono::milliseconds(16);
  if (now < next) std::this_thread::sleep_until(next);
  g_host.lastPresent = std::chrono::steady_clock::now();
}

TextureHandle GraphicsHost::CreateTexture(const uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0 || !g_host.context || !rgba) return nullptr;
  while (glGetError() != GL_NO_ERROR) {
  }  // errors of earlier calls are not this upload's
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (!texture) return nullptr;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // A failed upload (larger than the driver allows, out of memory) is no texture: callers then
  // show their placeholder.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    LogLine("OpenGL: a %dx%d texture could not be made (error 0x%04X)", width, height, error);
    return nullptr;
  }
  return reinterpret_cast<TextureHandle>(static_cast<uintptr_t>(texture));
}

void GraphicsHost::ReleaseTexture(TextureHandle texture) {
  if (!texture || !g_host.context) return;
  GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture));
  glDeleteTextures(1, &name);
}

}  // namespace launcher
