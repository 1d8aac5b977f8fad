#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "xlib/crt/tests/crt_test.h"

namespace veskara::guest::testing {
namespace {

using MathRoutinesTest = CrtTest;

// Bit-for-bit equality, with NaN equal to NaN.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST_F(MathRoutinesTest, RoutinesAtGuestAddressesGiveTheHostsDoubleResults) {
  struct Case {
    std::string name;
    uint32_t address;
    double x;
    double y;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"floor", 0x82494440, -2.5, 0, std::floor(-2.5)},
      {"floor of an integer", 0x82494440, 3.0, 0, 3.0},
      {"floor beyond exact integers", 0x82494440, 1e300, 0, 1e300},
      {"ceil", 0x824955D0, -2.5, 0, std::ceil(-2.5)},
      {"ceil of a fraction", 0x824955D0, 0.1, 0, 1.0},
      {"fmod", 0x82494848, 7.5, 2.0, std::fmod(7.5, 2.0)},
      {"fmod keeps the sign of x", 0x82494848, -7.5, 2.0, std::fmod(-7.5, 2.0)},
      {"fmod by 0", 0x82494848, 1.0, 0.0, nan},
      {"sin", 0x824946A0, 0.1, 0, std::sin(0.1)},
      {"cos", 0x82494770, 0.1, 0, std::cos(0.1)},
      {"tan", 0x82493EF8, 0.7, 0, std::tan(0.7)},
      {"asin", 0x824945D0, 0.5, 0, std::asin(0.5)},
      {"asin outside its domain", 0x824945D0, 2.0, 0, nan},
      {"acos", 0x82494698, -0.25, 0, std::acos(-0.25)},
      {"atan", 0x82493FD0, 3.0, 0, std::atan(3.0)},
      {"atan2 takes y first", 0x824940B8, 1.0, -1.0, std::atan2(1.0, -1.0)},
      {"atan2 on the negative axis", 0x824940B8, -0.0, -1.0, std::atan2(-0.0, -1.0)},
      {"pow", 0x82496990, 2.0, 0.5, std::pow(2.0, 0.5)},
      {"pow of a negative base", 0x82496990, -8.0, 1.0 / 3.0, nan},
      {"exp", 0x82498C30, -1.5, 0, std::exp(-1.5)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Same(RunF(c.address, c.x, c.y), c.expected)) << c.name;
  }
}

TEST_F(MathRoutinesTest, ResultsStayInDoublePrecision) {
  const double sine = RunF(0x824946A0, 0.1);
  EXPECT_NE(sine, kit::RoundToSingle(sine));
}

TEST_F(MathRoutinesTest, RoutinesWithoutAGuestAddressUseTheSameConvention) {
  kit::CallHost(ctx, base, &Crt::Log, 10.0);
  EXPECT_TRUE(Same(ctx.f1.f64, std::log(10.0)));
  kit::CallHost(ctx, base, &Crt::Sqrt, 2.0);
  EXPECT_TRUE(Same(ctx.f1.f64, std::sqrt(2.0)));
  kit::CallHost(ctx, base, &Crt::Sqrt, -1.0);
  EXPECT_TRUE(std::isnan(ctx.f1.f64));
}

}  // namespace
}  // namespace veskara::guest::testing
