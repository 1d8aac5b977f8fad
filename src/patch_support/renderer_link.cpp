#include "patch_support/renderer_link.h"

#include <atomic>

namespace veskara {
namespace {

bool Inactive() { return false; }
double Unchanged() { return 1.0; }
void IgnoreMode(int) {}
void IgnoreView(const float*) {}
void IgnoreEnd() {}

constexpr RendererLink kNoRenderer{&Inactive, &Unchanged, &IgnoreMode, &IgnoreView, &IgnoreEnd};
std::atomic<const RendererLink*> link{&kNoRenderer};

}  // namespace

void SetRendererLink(const RendererLink* replacement) {
  link.store(replacement != nullptr ? replacement : &kNoRenderer);
}

const RendererLink& Renderer() { return *link.load(); }

}  // namespace veskara
