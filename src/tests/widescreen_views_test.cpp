#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "widescreen/widescreen_patch.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"
#include "patch_support/renderer_link.h"
#include "views/view_patch.h"

namespace {

using Lines = std::vector<std::string>;

// A renderer that records the notes it gets.
struct FakeRenderer {
  static inline bool active = true;
  static inline double factor = 1.0;
  static inline std::vector<std::string> notes;
  static bool IsActive() { return active; }
  static double Factor() { return factor; }
  static void Mode(int mode) { notes.push_back("mode " + std::to_string(mode)); }
  static void Begin(const float* m) {
    notes.push_back(m == nullptr ? "begin null" : "begin e0=" + std::to_string(m[0]) + " e5=" + std::to_string(m[5]));
  }
  static void End() { notes.push_back("end"); }
};
constexpr veskara::RendererLink kFake{&FakeRenderer::IsActive, &FakeRenderer::Factor, &FakeRenderer::Mode,
                                     &FakeRenderer::Begin, &FakeRenderer::End};

class AspectAndViews : public kit::testing::GuestTest {
 protected:
  AspectAndViews() {
    veskara::SetRendererLink(&kFake);
    FakeRenderer::active = true;
    FakeRenderer::factor = 1.0;
    FakeRenderer::notes.clear();
  }
  ~AspectAndViews() override { veskara::SetRendererLink(nullptr); }

  // Begins a view with the given matrix; returns the notes it made.
  Lines View(std::initializer_list<float> matrix) {
    WriteFloats(this->matrix, matrix);
    FakeRenderer::notes.clear();
    kit::PPCRegister r5{.u64 = this->matrix};
    VeskaraViewHook(&r5);
    return FakeRenderer::notes;
  }
  // The view rectangle's fractions after the flags hook: f9, f10, f11, f12.
  static std::vector<double> Flags() {
    double f9 = 0.25, f10 = 0.5, f11 = 0.125, f12 = 0.75;
    VeskaraAspectFlagsHook(&f9, &f10, &f11, &f12);
    return {f9, f10, f11, f12};
  }

  const uint32_t matrix = Allocate(64);
};

// An orthographic 2D view for 1280x720 (unequal scales), one with equal scales, a 16:9
// perspective view and the journal's book.
const std::initializer_list<float> kScreen2D = {2.0f / 1280, 0, 0, 0, 0, -2.0f / 720, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
const std::initializer_list<float> kUniform2D = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const std::initializer_list<float> kPage2D = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.0001f, 0, 0, 0, 0.1f, 1};
const std::initializer_list<float> kPerspective = {1, 0, 0, 0, 0, 1.7778f, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
const std::initializer_list<float> kJournal = {1, 0, 0, 0, 0, 1.3938f, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};

TEST_F(AspectAndViews, ProjectionsWidenForWiderAndTallerOutputs) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  struct Case {
    double factor, width, height, new_width, new_height;
  };
  const Case cases[] = {
      {1.0, 1.7778, 1.0, 1.7778, 1.0},                                    // 16:9: unchanged
      {1.3125, 1.7778, 1.0, static_cast<float>(1.7778 * 1.3125), 1.0},    // 21:9
      {2.0, 1.7778, 1.0, static_cast<float>(3.5556), 1.0},                // 32:9
      {2.0, -1.7778, 1.0, static_cast<float>(-3.5556), 1.0},              // sign kept
      {0.75, 1.7778, 1.0, 1.7778, static_cast<float>(1.0 / 0.75)},        // 4:3
      {2.0, 1.69, 1.0, 1.69, 1.0}, {2.0, 1.87, 1.0, 1.87, 1.0},           // not 16:9
      {2.0, 1.70, 1.0, static_cast<float>(3.40), 1.0}, {2.0, 1.86, 1.0, static_cast<float>(3.72), 1.0},
      {2.0, 1.7778, 0.0, 1.7778, 0.0},                                    // no vertical term
  };
  for (const auto& c : cases) {
    FakeRenderer::factor = c.factor;
    double height = c.height, width = c.width;
    VeskaraAspectHook(&height, &width);
    EXPECT_EQ(width, c.new_width) << c.factor << " " << c.width;
    EXPECT_EQ(height, c.new_height) << c.factor << " " << c.width;
  }
  EXPECT_FLOAT_EQ(static_cast<float>(1.7778 * 1.3125), 2.3333625f);
  EXPECT_EQ(log.Lines(), Lines{"info|[aspect] 3D views widened (1.3125, wider output)"});
}

TEST_F(AspectAndViews, TwoDViewsStayAt16By9WhileThreeDViewsFillTheOutput) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  for (double factor : {1.3125, 2.0}) {
    FakeRenderer::factor = factor;
    EXPECT_EQ(View(kPerspective), (Lines{"mode 0", "begin e0=1.000000 e5=1.777800"})) << factor;
    EXPECT_EQ(Flags(), (std::vector<double>{0.25, 0.5, 1.0, 0.0})) << factor;
    EXPECT_EQ(View(kUniform2D), (Lines{"mode 1", "begin null"})) << factor;
    EXPECT_EQ(Flags(), (std::vector<double>{0.25, 0.5, 0.125, 0.75})) << factor;
    EXPECT_EQ(View(kScreen2D), (Lines{"mode 0", "begin null"})) << factor;
  }
  FakeRenderer::factor = 0.75;
  View(kPerspective);
  EXPECT_EQ(Flags(), (std::vector<double>{1.0, 0.0, 0.125, 0.75}));
  FakeRenderer::factor = 1.0;
  EXPECT_EQ(View(kUniform2D), Lines{"begin null"});
  EXPECT_EQ(Flags(), (std::vector<double>{0.25, 0.5, 0.125, 0.75}));
  EXPECT_EQ(log.Lines(), Lines{"info|[aspect] 2D views kept at 16:9 in the middle of the screen (1.3125)"});
}

TEST_F(AspectAndViews, TheJournalsBookAndPages) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  FakeRenderer::factor = 1.3125;
  EXPECT_EQ(View(kJournal), (Lines{"mode 1", "begin e0=1.000000 e5=1.393800"}));
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(View(kPage2D), (Lines{"mode 0", "begin null"})) << i;
  EXPECT_EQ(View(kPage2D), (Lines{"mode 1", "begin null"}));
  // When 16:9 stretched by the output is the book's own shape, it is an ordinary 3D view.
  FakeRenderer::factor = 1.3938 / (16.0 / 9.0);
  EXPECT_EQ(View(kJournal).front(), "mode 0");
  const Lines lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "info|[aspect] the journal's book kept at 16:9, its pages composed over the whole target"),
            1);
}

TEST_F(AspectAndViews, NothingHappensWithoutTheRenderer) {
  FakeRenderer::factor = 2.0;
  View(kUniform2D);
  ASSERT_TRUE(veskara::IsTwoDView());
  FakeRenderer::active = false;
  EXPECT_EQ(View(kPerspective), Lines{});
  EXPECT_TRUE(veskara::IsTwoDView());
  VeskaraViewEndHook();
  EXPECT_EQ(FakeRenderer::notes, Lines{});
  FakeRenderer::active = true;
  VeskaraViewEndHook();
  EXPECT_EQ(FakeRenderer::notes, (Lines{"mode 0", "end"}));
}

}  // namespace
