// The launcher's textures on a real OpenGL context (a virtual screen).
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <vector>

#include "graphics_host.h"

namespace launcher {
namespace {

TEST(GraphicsHost, ATextureTheDriverRefusesIsNoTexture) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_Window* window = SDL_CreateWindow("textures", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ASSERT_TRUE(GraphicsHost::Init(window));
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);

  const std::vector<uint8_t> row((static_cast<size_t>(largest) + 1) * 4, 0x80);
  EXPECT_EQ(GraphicsHost::CreateTexture(row.data(), largest + 1, 1), nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // the failure was taken up
  // A texture the driver takes is one, also right after a refused one.
  TextureHandle small = GraphicsHost::CreateTexture(row.data(), 4, 4);
  EXPECT_NE(small, nullptr);
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<uintptr_t>(small)));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 4);
  GraphicsHost::ReleaseTexture(small);

  GraphicsHost::Shutdown();
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace launcher
