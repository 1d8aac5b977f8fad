#pragma once
// The camera's motion between two frames, which the game never tells: each scene draw that holds
// a camera matrix in four consecutive vertex constants offers its matrix of this frame and of the
// last, and votes with the relative matrix (previous x inverse of current). The relative matrix
// with the most votes is the camera's motion.
//
//   if (FindMatrixInConstants(constants, registers, count, position, transposed)) {
//     Matrix4 current = MatrixFromConstants(constants, position, transposed);
//     vote.Offer(current, previous);
//   }
//   CameraVote::Result winner = vote.Winner();

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace brevane {

// Row-major: element r * 4 + c is row r, column c; a point p maps to M p.
using Matrix4 = std::array<double, 16>;
using Constant4 = std::array<float, 4>;

// Looks for a projection (a depth row nearly proportional to its w row) in four consecutive
// constant registers; rows first, then columns.
bool FindMatrixInConstants(const Constant4* constants, const uint32_t* registers, uint32_t count, uint32_t& position,
                           bool& transposed);
Matrix4 MatrixFromConstants(const Constant4* constants, uint32_t position, bool transposed);

class CameraVote {
 public:
  static constexpr uint32_t kMaxCandidates = 16;

  // The relative matrix of the pair, or none for a singular current matrix.
  std::optional<Matrix4> Offer(const Matrix4& current, const Matrix4& previous);
  struct Result {
    bool found = false;
    Matrix4 matrix{};
    uint32_t votes = 0;
    uint32_t offers = 0;
  };
  Result Winner() const;
  void Reset();
  uint32_t offers() const { return offers_; }
  size_t candidate_count() const { return candidates_.size(); }

  // Whether every test point moves less than `distance` pixels between a and b.
  static bool AgreesWithin(const Matrix4& a, const Matrix4& b, double width, double height, double distance);
  // The longest screen motion in pixels over the test points.
  static double MaxScreenMotion(const Matrix4& a, const Matrix4& b, double width, double height);

 private:
  struct Candidate {
    Matrix4 representative;
    Matrix4 sum;
    uint32_t votes;
  };
  std::vector<Candidate> candidates_;
  uint32_t offers_ = 0;
  bool has_pair_ = false;
  Matrix4 last_current_{}, last_previous_{};
  Matrix4 last_result_{};
  bool last_valid_ = false;
  int last_candidate_ = -1;
};

}  // namespace brevane
