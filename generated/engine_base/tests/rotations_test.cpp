// Quaternions from matrices, Euler angles in six rotation orders and back, and the turning
// routines.

#include <array>
#include <bit>
#include <cmath>

#include "engine_base/rotations.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Quat = std::array<double, 4>;
using Mat = std::array<std::array<double, 3>, 3>;

constexpr double kPi = 3.14159265358979323846;

Quat Hamilton(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + b[3] * a[0] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] + b[3] * a[1] + a[2] * b[0] - a[0] * b[2],
          a[3] * b[2] + b[3] * a[2] + a[0] * b[1] - a[1] * b[0],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The product of the axis rotations in the order's sequence, independently of the code.
Quat EulerQuat(double x, double y, double z, int order) {
  const Quat qx = {std::sin(x / 2), 0, 0, std::cos(x / 2)};
  const Quat qy = {0, std::sin(y / 2), 0, std::cos(y / 2)};
  const Quat qz = {0, 0, std::sin(z / 2), std::cos(z / 2)};
  switch (order) {
    case 1: return Hamilton(Hamilton(qx, qz), qy);
    case 2: return Hamilton(Hamilton(qy, qx), qz);
    case 3: return Hamilton(Hamilton(qy, qz), qx);
    case 4: return Hamilton(Hamilton(qz, qx), qy);
    case 5: return Hamilton(Hamilton(qz, qy), qx);
    default: return Hamilton(Hamilton(qx, qy), qz);
  }
}

// Row-vector rotation matrix of a unit quaternion.
Mat MatrixOf(const Quat& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  return {{{1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y},
           {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x},
           {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y}}};
}

// Angles of a rotation matrix for each order (what the extraction routines of the entity,
// rotation-helper and trigonometry code answer in the regular range).
std::array<double, 3> AnglesOf(const Mat& m, int order) {
  switch (order) {
    case 1: return {std::atan2(m[1][2], m[1][1]), std::atan2(m[2][0], m[0][0]), std::asin(-m[1][0])};
    case 2: return {std::asin(-m[2][1]), std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])};
    case 3: return {std::atan2(-m[2][1], m[1][1]), std::atan2(-m[0][2], m[0][0]), std::asin(m[0][1])};
    case 4: return {std::asin(m[1][2]), std::atan2(-m[0][2], m[2][2]), std::atan2(-m[1][0], m[1][1])};
    case 5: return {std::atan2(m[1][2], m[2][2]), std::asin(-m[0][2]), std::atan2(m[0][1], m[0][0])};
    default: return {std::atan2(-m[2][1], m[2][2]), std::asin(m[2][0]), std::atan2(-m[1][0], m[0][0])};
  }
}

uint64_t Pair(float high, float low) {
  return (uint64_t{std::bit_cast<uint32_t>(high)} << 32) | std::bit_cast<uint32_t>(low);
}

class RotationsTest : public kit::testing::GuestTest {
 protected:
  RotationsTest() {
    WriteF32(0x82000734, 0.0f);
    WriteF32(0x82001ED0, 1.0f);
    WriteF32(0x8200134C, 0.5f);
  }
  void WriteMatrix(uint32_t at, const Mat& m) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        WriteF32(at + 16 * r + 4 * c, r < 3 && c < 3 ? static_cast<float>(m[r][c]) : (r == c ? 1.0f : 0.0f));
      }
    }
  }
  Mat ReadMatrix(uint32_t at) {
    Mat m{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] = ReadF32(at + 16 * r + 4 * c);
    }
    return m;
  }
  Quat ReadQuat(uint32_t at) { return {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8), ReadF32(at + 12)}; }
  // The extraction routines of the six orders, answering the angles of the matrix they get.
  void FakeExtractions() {
    const std::array<std::pair<uint32_t, const char*>, 6> routines = {{{0x82103828, "MatrixToEulerOrder0"},
                                                                        {0x82103958, "MatrixToEulerOrder1"},
                                                                        {0x820BE4B8, "MatrixToEulerAngles"},
                                                                        {0x820E5980, "MatrixToEulerAnglesB"},
                                                                        {0x82103A90, "MatrixToEulerOrder4"},
                                                                        {0x82103BC0, "MatrixToEulerOrder5"}}};
    for (int order = 0; order < 6; ++order) {
      Fake(routines[order].first, routines[order].second, [this, order](kit::PPCContext& c, uint8_t*) {
        const auto angles = AnglesOf(ReadMatrix(c.r3.u32), order);
        for (int i = 0; i < 3; ++i) WriteF32(c.r4.u32 + 4 * i, static_cast<float>(angles[i]));
        last_matrix_row3 = {ReadF32(c.r3.u32 + 48), ReadF32(c.r3.u32 + 52), ReadF32(c.r3.u32 + 56),
                            ReadF32(c.r3.u32 + 60)};
      });
    }
  }
  std::array<float, 4> last_matrix_row3{};
  const uint32_t out = Allocate(64);
  const uint32_t matrix = Allocate(64);
};

void ExpectSameRotation(const Quat& a, const Quat& b, double tolerance) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  EXPECT_NEAR(std::fabs(dot), 1.0, tolerance) << a[0] << " " << a[1] << " " << a[2] << " " << a[3]
                                              << " vs " << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
}

struct MatrixCase {
  const char* name;
  Mat m;
  Quat expected;
};

TEST_F(RotationsTest, QuatFromMatrixPicksItsLaneAsTheTableSays) {
  const MatrixCase cases[] = {
      {"identity", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0, 1}},
      {"half turn about X", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {1, 0, 0, 0}},
      {"zero matrix", {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0.5, 0, 0, 0}},
      {"trace exactly zero takes x", {{{0.5, 0, 0}, {0, -0.25, 0}, {0, 0, -0.25}}}, {std::sqrt(2.0) / 2, 0, 0, 0}},
      {"tie of x and y goes to x", {{{0.3, 0, 0}, {0, 0.3, 0}, {0, 0, -0.9}}}, {std::sqrt(1.9) / 2, 0, 0, 0}},
      {"tie of y and z goes to y", {{{-0.9, 0, 0}, {0, 0.3, 0}, {0, 0, 0.3}}}, {0, std::sqrt(1.9) / 2, 0, 0}},
  };
  for (const auto& c : cases) {
    WriteMatrix(matrix, c.m);
    Run(0x82344630, out, matrix);
    const Quat q = ReadQuat(out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.expected[i], 1e-6) << c.name << " component " << i;
  }
}

TEST_F(RotationsTest, QuatFromMatrixRoundTripsATableOfRotations) {
  const double angles[][3] = {{0.3, -0.4, 1.1}, {2.5, 0.2, -2.9}, {-1.2, 1.4, 0.05}, {3.0, -3.0, 0.9}, {0.0, 0.0, 2.0}};
  for (const auto& a : angles) {
    for (int order = 0; order < 6; ++order) {
      const Quat q = EulerQuat(a[0], a[1], a[2], order);
      WriteMatrix(matrix, MatrixOf(q));
      Run(0x82344630, out, matrix);
      const Quat got = ReadQuat(out);
      ExpectSameRotation(got, q, 1e-5);
      EXPECT_GE(got[3], 0.0) << "w is never below zero";
    }
  }
}

TEST_F(RotationsTest, QuatFromMatrixNegatesOnlyAWBelowTheImageZero) {
  // 200 degrees about X: the kernel answers through the x lane with w < 0.
  const Quat q = {std::sin(200 * kPi / 360), 0, 0, std::cos(200 * kPi / 360)};
  WriteMatrix(matrix, MatrixOf(q));
  Run(0x82344630, out, matrix);
  EXPECT_NEAR(ReadF32(out), -q[0], 1e-6);
  EXPECT_NEAR(ReadF32(out + 12), -q[3], 1e-6);
  WriteF32(0x82000734, -1.0f);  // a zero below this w keeps the kernel's sign
  Run(0x82344630, out, matrix);
  EXPECT_NEAR(ReadF32(out), q[0], 1e-6);
  EXPECT_NEAR(ReadF32(out + 12), q[3], 1e-6);
}

TEST_F(RotationsTest, QuatFromEulerIsTheProductOfTheAxisRotationsInEachOrder) {
  const float x = 0.3f, y = -0.5f, z = 0.7f;
  for (int order = 0; order < 6; ++order) {
    Run(0x823445E0, out, Pair(x, y), Pair(z, 0), static_cast<uint32_t>(order));
    const Quat expected = EulerQuat(x, y, z, order);
    const Quat got = ReadQuat(out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "order " << order << " component " << i;
  }
  // The variants are reachable at their own addresses too.
  const uint32_t variants[] = {0x82344010, 0x82344108, 0x82344200, 0x823442F8, 0x823443F0, 0x823444E8};
  for (int order = 0; order < 6; ++order) {
    Run(variants[order], out, Pair(x, y), Pair(z, 0));
    ExpectSameRotation(ReadQuat(out), EulerQuat(x, y, z, order), 1e-6);
  }
}

TEST_F(RotationsTest, QuatFromEulerTakesOrderZeroForEveryOrderOutsideOneToFive) {
  const Quat expected = EulerQuat(0.25, 0.5, -0.75, 0);
  for (uint32_t order : {0u, 6u, 0xFFFFFFFFu, 0x80000000u}) {
    Run(0x823445E0, out, Pair(0.25f, 0.5f), Pair(-0.75f, 0), order);
    const Quat got = ReadQuat(out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "order " << order;
  }
}

TEST_F(RotationsTest, QuatFromEulerHalvesTheAnglesByTheImageFactor) {
  WriteF32(0x8200134C, 0.25f);  // a quarter: the quaternion of half the angle
  Run(0x823445E0, out, Pair(1.0f, 0), Pair(0, 0), 0u);
  EXPECT_NEAR(ReadF32(out), std::sin(0.25), 1e-6);
  EXPECT_NEAR(ReadF32(out + 12), std::cos(0.25), 1e-6);
}

TEST_F(RotationsTest, EulerToQuaternionToEulerRoundTripsInAllSixOrders) {
  FakeExtractions();
  const uint32_t angles = Allocate(16);
  // Angles inside the range each extraction gives back (the arc sine one within a quarter turn).
  const float triples[][3] = {{0.3f, -0.5f, 0.7f}, {-1.0f, 0.9f, 1.2f}, {1.4f, 0.1f, -1.3f}};
  for (const auto& t : triples) {
    for (int order = 0; order < 6; ++order) {
      Run(0x823445E0, out, Pair(t[0], t[1]), Pair(t[2], 0), static_cast<uint32_t>(order));
      Run(0x823446C0, out, angles, static_cast<uint32_t>(order));
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ReadF32(angles + 4 * i), t[i], 2e-5) << "order " << order << " angle " << i;
      }
      EXPECT_EQ(last_matrix_row3, (std::array<float, 4>{0, 0, 0, 1}));
    }
  }
}

TEST_F(RotationsTest, EulerFromQuatCallsTheExtractionOfItsOrder) {
  FakeExtractions();
  WriteFloats(out, {0, 0, 0, 1});
  const uint32_t angles = Allocate(16);
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "MatrixToEulerOrder0"}, {1, "MatrixToEulerOrder1"}, {2, "MatrixToEulerAngles"},
      {3, "MatrixToEulerAnglesB"}, {4, "MatrixToEulerOrder4"}, {5, "MatrixToEulerOrder5"},
      {6, "MatrixToEulerOrder0"}, {0xFFFFFFFF, "MatrixToEulerOrder0"}};
  for (const auto& [order, name] : cases) {
    ClearCallLog();
    Run(0x823446C0, out, angles, order);
    EXPECT_EQ(CallNames(), std::vector<std::string>{name}) << "order " << order;
    EXPECT_EQ(call_log()[0].r4, angles);
  }
}

TEST_F(RotationsTest, MatrixFromEulerZXYIsTheOrderFourRotationOfTheFullAngles) {
  const float triples[][3] = {{0.3f, -0.5f, 0.7f}, {1.5f, 2.0f, -0.25f}};
  for (const auto& t : triples) {
    Run(0x82344D78, matrix, Pair(t[0], t[1]), Pair(t[2], 0));
    const Mat expected = MatrixOf(EulerQuat(t[0], t[1], t[2], 4));
    const Mat got = ReadMatrix(matrix);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], expected[r][c], 1e-6) << r << "," << c;
    }
  }
  // The fourth row and column are the image's zero and one.
  WriteF32(0x82000734, 0.125f);
  WriteF32(0x82001ED0, 2.0f);
  Run(0x82344D78, matrix, Pair(0, 0), Pair(0, 0));
  EXPECT_EQ(ReadF32(matrix + 0), 1.0f);
  EXPECT_EQ(ReadF32(matrix + 12), 0.125f);
  EXPECT_EQ(ReadF32(matrix + 48), 0.125f);
  EXPECT_EQ(ReadF32(matrix + 60), 2.0f);
}

TEST_F(RotationsTest, QuatFromAxisAngleScalesTheAxisAsGiven) {
  Fake(0x820C3448, "ScalarSinCos", [this](kit::PPCContext& c, uint8_t*) {
    WriteF32(c.r3.u32, static_cast<float>(std::sin(c.f1.f64)));
    WriteF32(c.r4.u32, static_cast<float>(std::cos(c.f1.f64)));
  });
  const uint32_t axis = Allocate(16);
  WriteFloats(axis, {0, 2, 0, static_cast<float>(kPi / 2)});  // not normalised
  Run(0x82344938, out, axis);
  EXPECT_NEAR(call_log()[0].f1, kPi / 4, 1e-6);
  EXPECT_EQ(ReadF32(out), 0.0f);
  EXPECT_NEAR(ReadF32(out + 4), 2 * std::sin(kPi / 4), 1e-6);
  EXPECT_NEAR(ReadF32(out + 12), std::cos(kPi / 4), 1e-6);
}

class TurningTest : public RotationsTest {
 protected:
  TurningTest() {
    WriteF32(0x82059B64, -0.75f);   // lowest cosine
    WriteF32(0x820101B8, 3.0f);     // flat angle
    WriteF64(0x82059BB0, 0.0625);   // no angle / lower clamp
    WriteF64(0x82007B88, 0.875);    // upper clamp
    WriteF32(0x82002530, 2.0f);     // half angle to full
  }
  const uint32_t a = Allocate(16), b = Allocate(16);
};

TEST_F(TurningTest, QuatAngleBetweenGuardsItsArcCosine) {
  struct Case {
    Quat a, b;
    double expected;
  } cases[] = {
      {{0, 0, 0, 1}, {0, 0, 0, 1}, 2.0 * 0.0625},                          // exactly one: the guard
      {{0, 0, 0, 1}, {0, 0, 0.6, 0.8}, 2.0 * std::acos(0.8f)},             // regular
      {{0, 0, 0, 1}, {0, 0, 0.8, -0.6}, 2.0 * std::acos(-0.6f)},           // the longer arc
      {{0, 0, 0, 1}, {0, 0, 0.6, -0.8}, 2.0 * 3.0},                        // at or below the bound
      {{0, 0, 0, 1.5}, {0, 0, 0, 1}, 0.0},                                 // beyond one
  };
  for (const auto& c : cases) {
    WriteFloats(a, {float(c.a[0]), float(c.a[1]), float(c.a[2]), float(c.a[3])});
    WriteFloats(b, {float(c.b[0]), float(c.b[1]), float(c.b[2]), float(c.b[3])});
    EXPECT_NEAR(RunF(0x82344878, a, b), c.expected, 1e-6) << c.b[2];
  }
}

TEST_F(TurningTest, QuatRotateTowardsClampsTheStepFraction) {
  std::vector<float> fractions;
  Fake(0x822DDE80, "QuatSlerp", [&](kit::PPCContext& c, uint8_t*) {
    fractions.push_back(c.v[3].f32[0]);
    EXPECT_EQ(c.v[3].f32[0], c.v[3].f32[3]);
    c.v[1].f32[0] = 0;
    c.v[1].f32[1] = 0;
    c.v[1].f32[2] = 3;
    c.v[1].f32[3] = 4;
  });
  const uint32_t angle = Allocate(4);
  WriteFloats(a, {0, 0, 0, 1});
  WriteFloats(b, {0, 0, 0.6f, 0.8f});
  const double full = 2.0 * std::acos(0.8f);
  const struct {
    float step;
    float fraction;
  } cases[] = {{static_cast<float>(full / 4), 0.25f}, {10.0f, 0.875f}, {0.0f, 0.0625f}, {-1.0f, 0.0625f}};
  for (const auto& c : cases) {
    Run(0x823449D8, out, a, b, c.step, angle);
    EXPECT_NEAR(fractions.back(), c.fraction, 1e-6) << c.step;
    EXPECT_NEAR(ReadF32(angle), full, 1e-6) << "the full angle is written whatever the step";
    EXPECT_NEAR(ReadF32(out + 8), 0.6f, 1e-6) << "the result is normalised";
    EXPECT_NEAR(ReadF32(out + 12), 0.8f, 1e-6);
  }
}

TEST_F(TurningTest, QuatRotateTowardsBetweenEqualOrientationsKeepsTheStepAsTheFraction) {
  float fraction = -1;
  Fake(0x822DDE80, "QuatSlerp", [&](kit::PPCContext& c, uint8_t*) {
    fraction = c.v[3].f32[0];
    for (int i = 0; i < 4; ++i) c.v[1].f32[i] = 0;
  });
  WriteF64(0x82059BB0, 0.0);  // the guard angle of equal orientations is zero
  WriteFloats(a, {0, 0, 0, 1});
  Run(0x823449D8, out, a, a, 0.5f, Allocate(4));
  EXPECT_EQ(fraction, 0.5f);
  EXPECT_EQ(ReadF32(out + 12), 0.0f) << "a zero result stays zero";
}

TEST_F(TurningTest, QuatFromVectorPairTurnsTheSecondDirectionOntoTheFirst) {
  Run(0x82344AF0, out, Pair(1, 0), Pair(0, 9), Pair(0, 1), Pair(0, -9));
  EXPECT_NEAR(ReadF32(out), 0.0f, 1e-6);
  EXPECT_NEAR(ReadF32(out + 8), -std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(ReadF32(out + 12), std::sqrt(0.5), 1e-6);
}

TEST_F(TurningTest, QuatFromVectorPairEdgeCases) {
  Run(0x82344AF0, out, Pair(0, 0), Pair(0, 1), Pair(0, 1), Pair(0, 0));
  EXPECT_EQ(ReadQuat(out), (Quat{0, 0, 0, 1})) << "a zero-length direction gives the identity";
  Run(0x82344AF0, out, Pair(2, 0), Pair(0, 0), Pair(5, 0), Pair(0, 0));
  EXPECT_EQ(ReadF32(out + 8), 0.0f) << "parallel directions have no axis";
  EXPECT_NEAR(ReadF32(out + 12), std::cos(0.0625 * 0.5), 1e-6);
  Run(0x82344AF0, out, Pair(1, 0), Pair(0, 0), Pair(-1, 0), Pair(0, 0));
  EXPECT_NEAR(ReadF32(out + 12), std::cos(3.0 * 0.5), 1e-6) << "opposite directions take the flat angle";
}

}  // namespace
}  // namespace veskara::guest
