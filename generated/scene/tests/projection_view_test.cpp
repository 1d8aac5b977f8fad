// A projection view's matrices against a double-precision model, and its view volume's corners.
#include <array>
#include <cmath>
#include <vector>

#include "scene/projection_view.h"
#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

using M = std::array<std::array<double, 4>, 4>;

M Multiply(const M& a, const M& b) {
  M r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Rotation about y by `angle` and a translation, as the camera-to-world matrix of row vectors.
M Camera(double angle, double x, double y, double z) {
  M m{};
  m[0] = {std::cos(angle), 0, -std::sin(angle), 0};
  m[1] = {0, 1, 0, 0};
  m[2] = {std::sin(angle), 0, std::cos(angle), 0};
  m[3] = {x, y, z, 1};
  return m;
}

// The inverse of a rigid camera: the transposed rotation and the moved-back translation.
M InverseCamera(const M& m) {
  M r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  for (int j = 0; j < 3; ++j) r[3][j] = -(m[3][0] * r[0][j] + m[3][1] * r[1][j] + m[3][2] * r[2][j]);
  r[3][3] = 1;
  return r;
}

class ProjectionViewTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteF32(0x8200F0C0, float(M_PI / 180));  // degrees to radians
    WriteF32(0x8200134C, 0.5f);
    WriteF32(0x82001ED0, 1.0f);
    WriteF32(0x82000734, 0.0f);
    WriteF32(0x82002530, 2.0f);
    Fake(0x822FE200, "ViewVolume::SetFromCorners", [this](kit::PPCContext& c, uint8_t*) {
      corners.clear();
      for (uint32_t i = 0; i < 32; ++i) corners.push_back(ReadF32(c.r4.u32 + 4 * i));
      volume = c.r3.u32;
    });
    view = Allocate(816, 16);
    params = Allocate(32, 16);
    matrix = Allocate(64, 16);
  }
  void Params(float vfov, float hfov, float n, float f, bool perspective, bool reversed, float w = 0, float h = 0) {
    WriteF32(params, vfov);
    WriteF32(params + 4, hfov);
    WriteF32(params + 8, n);
    WriteF32(params + 12, f);
    WriteF32(params + 20, w);
    WriteF32(params + 24, h);
    WriteU8(params + 28, perspective);
    WriteU8(params + 29, reversed);
  }
  void WriteMatrix(uint32_t at, const M& m) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) WriteF32(at + 16 * i + 4 * j, float(m[i][j]));
  }
  void ExpectMatrix(uint32_t at, const M& expected, const char* what) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double tolerance = 4e-6 * std::max(1.0, std::fabs(expected[i][j]));
        EXPECT_NEAR(ReadF32(at + 16 * i + 4 * j), expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
      }
  }
  uint32_t view = 0, params = 0, matrix = 0, volume = 0;
  std::vector<float> corners;
};

TEST_F(ProjectionViewTest, PerspectiveMatricesAgreeWithADoubleModel) {
  for (const bool reversed : {false, true}) {
    const M camera = Camera(0.7, 3, -2, 10);
    WriteMatrix(matrix, camera);
    Params(60, 90, 0.5f, 800, true, reversed);
    Run(0x823288C8, view, params, matrix);
    const double h = std::tan(0.5 * 90 * M_PI / 180), v = std::tan(0.5 * 60 * M_PI / 180);
    const double a = reversed ? 800 : 0.5, b = reversed ? 0.5 : 800;
    M p{};
    p[0][0] = 1 / h;
    p[1][1] = 1 / v;
    p[2][2] = b / (b - a);
    p[2][3] = 1;
    p[3][2] = -p[2][2] * a;
    ExpectMatrix(view + 432, p, "P");
    ExpectMatrix(view + 496, p, "P2");
    ExpectMatrix(view + 304, camera, "camera");
    const M inverse = InverseCamera(camera);
    ExpectMatrix(view + 368, inverse, "view");
    ExpectMatrix(view + 560, Multiply(inverse, p), "view x P");
    ExpectMatrix(view + 624, Multiply(inverse, p), "view x P2");
    EXPECT_EQ(kit::LoadU8(base, view + 37), reversed ? 1 : 0);
    // The volume: corner 0 is (-X, -Y, far) and corner 6 (+X, +Y, near), placed by the camera,
    // whatever the reversed-depth byte says.
    EXPECT_EQ(volume, view + 48);
    ASSERT_EQ(corners.size(), 32u);
    auto placed = [&](double x, double y, double z, int lane) {
      return x * camera[0][lane] + y * camera[1][lane] + z * camera[2][lane] + camera[3][lane];
    };
    for (int lane = 0; lane < 3; ++lane) {
      EXPECT_NEAR(corners[lane], placed(-h * 800, -v * 800, 800, lane), 2e-3) << lane;
      EXPECT_NEAR(corners[24 + lane], placed(h * 0.5, v * 0.5, 0.5, lane), 1e-5) << lane;
    }
  }
}

TEST_F(ProjectionViewTest, TheSetupKeepsThePreviousCameraAndViewAndOrthographicSkipsTheHook) {
  static int hook_calls = 0;
  hook_calls = 0;
  veskara::guest::SetProjectionAspectHook([](double*, double*) { ++hook_calls; });
  const M first = Camera(0.2, 1, 2, 3), second = Camera(-0.4, 5, 0, -1);
  WriteMatrix(matrix, first);
  Params(0, 0, 1, 101, false, false, 20, 10);
  Run(0x823288C8, view, params, matrix);
  WriteMatrix(matrix, second);
  Run(0x823288C8, view, params, matrix);
  ExpectMatrix(view + 688, first, "previous camera");
  ExpectMatrix(view + 752, InverseCamera(first), "previous view");
  M p{};
  p[0][0] = 2.0 / 20;
  p[1][1] = 2.0 / 10;
  p[2][2] = 1.0 / 100;
  p[3][2] = -1.0 / 100;
  p[3][3] = 1;
  ExpectMatrix(view + 432, p, "orthographic P");
  EXPECT_EQ(hook_calls, 0);
  veskara::guest::SetProjectionAspectHook(nullptr);
}

TEST_F(ProjectionViewTest, AWideningHookShrinksTheHorizontalTermOnly) {
  WriteMatrix(matrix, Camera(0, 0, 0, 0));
  Params(60, 90, 1, 100, true, false);
  Run(0x823288C8, view, params, matrix);
  const float narrow00 = ReadF32(view + 432), narrow11 = ReadF32(view + 452);
  const float narrow_x = corners[24], narrow_y = corners[25];
  veskara::guest::SetProjectionAspectHook([](double*, double* horizontal) { *horizontal *= 1.5; });
  Run(0x823288C8, view, params, matrix);
  veskara::guest::SetProjectionAspectHook(nullptr);
  EXPECT_NEAR(ReadF32(view + 432), narrow00 / 1.5, 1e-6);
  EXPECT_EQ(ReadF32(view + 452), narrow11);
  EXPECT_NEAR(corners[24], narrow_x * 1.5, 1e-5);
  EXPECT_EQ(corners[25], narrow_y);
}

TEST_F(ProjectionViewTest, TheHeldFormSetsUpTheViewAtTheObjectsWord3588) {
  Fake(0x823288C8, "ProjectionView::Setup");
  const uint32_t object = Allocate(4000, 16);
  WriteU32(object + 3588, view);
  Run(0x82330190, object, params, matrix);
  ASSERT_EQ(CallCount("ProjectionView::Setup"), 1u);
  EXPECT_EQ(call_log().back().r3, view);
  EXPECT_EQ(call_log().back().r4, params);
  EXPECT_EQ(call_log().back().r5, matrix);
}

}  // namespace
}  // namespace veskara::testing
