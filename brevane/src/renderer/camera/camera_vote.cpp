// The camera vote: matrices found in vertex constants and the vote of their relative motion.

#include "camera_vote.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/gpu_values.h"

namespace brevane {
namespace {

double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Depth vector z nearly proportional to w: |w|^2 = g > 1e-8, 0.8 < z.w / g < 1.25, |z - B w|^2 <= 0.0025 g.
bool Proportional(const double x[3], const double y[3], const double z[3], const double w[3]) {
  const double g = Dot3(w, w);
  if (!(g > 1e-8) || !(Dot3(x, x) > 1e-8) || !(Dot3(y, y) > 1e-8)) return false;
  const double b = Dot3(z, w) / g;
  if (!(b > 0.8 && b < 1.25)) return false;
  const double d[3] = {z[0] - b * w[0], z[1] - b * w[1], z[2] - b * w[2]};
  return Dot3(d, d) <= 0.0025 * g;
}

// The screen offset in pixels of a point between a and b; false when a w is not above 1e-9.
bool Offset(const Matrix4& a, const Matrix4& b, double x, double y, double z, double width, double height,
            double& length) {
  auto transform = [&](const Matrix4& m, double out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r * 4] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z + m[r * 4 + 3];
  };
  double pa[4], pb[4];
  transform(a, pa);
  transform(b, pb);
  if (!(pa[3] > 1e-9) || !(pb[3] > 1e-9)) return false;
  const double dx = 0.5 * width * (pa[0] / pa[3] - pb[0] / pb[3]);
  const double dy = 0.5 * height * (pa[1] / pa[3] - pb[1] / pb[3]);
  length = std::sqrt(dx * dx + dy * dy);
  return true;
}

bool SameValues(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i) {
    if (!(a[i] == b[i])) return false;  // NaN counts as different
  }
  return true;
}

}  // namespace

bool FindMatrixInConstants(const Constant4* constants, const uint32_t* registers, uint32_t count, uint32_t& position,
                           bool& transposed) {
  for (uint32_t i = 0; i + 4 <= count; ++i) {
    if (registers[i + 3] != registers[i] + 3) continue;
    const Constant4* r = constants + i;
    // The first three components of the four rows, then of the four columns.
    for (const bool byColumns : {false, true}) {
      double v[4][3];
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 3; ++b) v[a][b] = byColumns ? r[b][a] : r[a][b];
      if (Proportional(v[0], v[1], v[2], v[3])) {
        position = i;
        transposed = byColumns;
        return true;
      }
    }
  }
  return false;
}

Matrix4 MatrixFromConstants(const Constant4* constants, uint32_t position, bool transposed) {
  Matrix4 m{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r * 4 + c] = transposed ? constants[position + c][r] : constants[position + r][c];
  }
  return m;
}

std::optional<Matrix4> CameraVote::Offer(const Matrix4& current, const Matrix4& previous) {
  if (has_pair_ && SameValues(current, last_current_) && SameValues(previous, last_previous_)) {
    if (!last_valid_) return std::nullopt;
    ++offers_;
    if (last_candidate_ >= 0) {
      Candidate& candidate = candidates_[size_t(last_candidate_)];
      ++candidate.votes;
      for (int i = 0; i < 16; ++i) candidate.sum[i] += last_result_[i];
    }
    return last_result_;
  }
  has_pair_ = true;
  last_current_ = current;
  last_previous_ = previous;
  last_valid_ = false;
  last_candidate_ = -1;

  Matrix4 inverse{};
  if (!kit::graphics::InvertMatrix4x4(current.data(), inverse.data())) return std::nullopt;
  Matrix4 m{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double value = 0;
      for (int k = 0; k < 4; ++k) value += previous[r * 4 + k] * inverse[k * 4 + c];
      m[r * 4 + c] = value;
    }
  }
  if (std::abs(m[15]) > 1e-9) {
    const double w = m[15];
    for (double& value : m) value /= w;
  }
  ++offers_;
  last_result_ = m;
  last_valid_ = true;

  for (size_t index = 0; index < candidates_.size(); ++index) {
    Candidate& candidate = candidates_[index];
    double largest = 0;
    for (int i = 0; i < 16; ++i) {
      largest = std::max({largest, std::abs(candidate.representative[i]), std::abs(m[i])});
    }
    const double tolerance = 0.002 * largest;
    bool match = true;
    for (int i = 0; i < 16 && match; ++i) match = std::abs(m[i] - candidate.representative[i]) <= tolerance;
    if (!match) continue;
    ++candidate.votes;
    for (int i = 0; i < 16; ++i) candidate.sum[i] += m[i];
    last_candidate_ = int(index);
    return m;
  }
  if (candidates_.size() < kMaxCandidates) {
    candidates_.push_back({m, m, 1});
    last_candidate_ = int(candidates_.size() - 1);
  }
  return m;
}

CameraVote::Result CameraVote::Winner() const {
  Result result;
  result.offers = offers_;
  const Candidate* best = nullptr;
  for (const Candidate& candidate : candidates_) {
    if (!best || candidate.votes > best->votes) best = &candidate;
  }
  if (!best) return result;
  result.found = true;
  result.votes = best->votes;
  for (int i = 0; i < 16; ++i) result.matrix[i] = best->sum[i] / best->votes;
  return result;
}

void CameraVote::Reset() {
  candidates_.clear();
  offers_ = 0;
  has_pair_ = false;
  last_valid_ = false;
  last_candidate_ = -1;
}

bool CameraVote::AgreesWithin(const Matrix4& a, const Matrix4& b, double width, double height, double distance) {
  static constexpr double kPoints[5][2] = {{-0.75, -0.75}, {0.75, -0.75}, {0, 0}, {-0.75, 0.75}, {0.75, 0.75}};
  for (double z : {0.5, 0.99, 0.9999}) {
    for (const auto& p : kPoints) {
      double length = 0;
      if (Offset(a, b, p[0], p[1], z, width, height, length) && length > distance) return false;
    }
  }
  return true;
}

double CameraVote::MaxScreenMotion(const Matrix4& a, const Matrix4& b, double width, double height) {
  double largest = 0;
  for (double z : {0.5, 0.9, 0.99, 0.999, 0.9999}) {
    for (double x : {-0.75, 0.0, 0.75}) {
      for (double y : {-0.75, 0.0, 0.75}) {
        double length = 0;
        if (Offset(a, b, x, y, z, width, height, length)) largest = std::max(largest, length);
      }
    }
  }
  return largest;
}

}  // namespace brevane
