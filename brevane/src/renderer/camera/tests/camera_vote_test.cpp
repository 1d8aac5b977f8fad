// The camera vote: camera matrices found in constants, votes, the winner and screen motion.

#include "camera_vote.h"

#include <gtest/gtest.h>

#include <vector>

namespace brevane {
namespace {

// A perspective projection (depth 0 to 1) times a translation along x.
Matrix4 Camera(double x_offset) {
  const double near = 1.0, far = 100.0, f = 1.5;
  const double a = far / (far - near), b = -near * far / (far - near);
  return {f, 0, 0, f * x_offset, 0, f, 0, 0, 0, 0, a, b, 0, 0, 1, 0};
}

std::vector<Constant4> Rows(const Matrix4& m) {
  std::vector<Constant4> rows;
  for (int r = 0; r < 4; ++r) rows.push_back({float(m[r * 4]), float(m[r * 4 + 1]), float(m[r * 4 + 2]), float(m[r * 4 + 3])});
  return rows;
}

std::vector<Constant4> Columns(const Matrix4& m) {
  std::vector<Constant4> columns;
  for (int c = 0; c < 4; ++c) columns.push_back({float(m[c]), float(m[4 + c]), float(m[8 + c]), float(m[12 + c])});
  return columns;
}

TEST(CameraVoteTest, APerspectiveMatrixIsFoundAsRowsOrColumnsInConsecutiveRegisters) {
  const Matrix4 camera = Camera(0.25);
  std::vector<Constant4> constants = {{1, 2, 3, 4}};
  for (const Constant4& row : Rows(camera)) constants.push_back(row);
  const uint32_t registers[] = {0, 8, 9, 10, 11};
  uint32_t position = 0;
  bool transposed = true;
  ASSERT_TRUE(FindMatrixInConstants(constants.data(), registers, 5, position, transposed));
  EXPECT_EQ(position, 1u);
  EXPECT_FALSE(transposed);
  const Matrix4 found = MatrixFromConstants(constants.data(), position, transposed);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(found[i], camera[i], 1e-6) << i;

  const std::vector<Constant4> columns = Columns(camera);
  const uint32_t consecutive[] = {20, 21, 22, 23};
  ASSERT_TRUE(FindMatrixInConstants(columns.data(), consecutive, 4, position, transposed));
  EXPECT_TRUE(transposed);
  EXPECT_EQ(MatrixFromConstants(columns.data(), position, transposed)[11], float(camera[11]));

  // Registers that are not consecutive hold no matrix.
  const uint32_t gapped[] = {20, 21, 23, 24};
  EXPECT_FALSE(FindMatrixInConstants(columns.data(), gapped, 4, position, transposed));
}

TEST(CameraVoteTest, AnOrthographicMatrixIsNoCamera) {
  const std::vector<Constant4> ortho = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0.5f}, {0, 0, 0, 1}};
  const uint32_t registers[] = {0, 1, 2, 3};
  uint32_t position = 0;
  bool transposed = false;
  EXPECT_FALSE(FindMatrixInConstants(ortho.data(), registers, 4, position, transposed));
}

TEST(CameraVoteTest, TheMostVotedRelativeMatrixWinsAndRepeatedPairsVoteAgain) {
  CameraVote vote;
  const Matrix4 previous = Camera(0.0), current = Camera(0.1);
  ASSERT_TRUE(vote.Offer(current, previous).has_value());
  vote.Offer(current, previous);  // the same pair: answered from the stored result, one more vote
  vote.Offer(Camera(0.3), Camera(0.2));  // the same relative motion: a third vote
  vote.Offer(Camera(5.0), Camera(0.0));  // another motion
  const CameraVote::Result winner = vote.Winner();
  ASSERT_TRUE(winner.found);
  EXPECT_EQ(winner.votes, 3u);
  EXPECT_EQ(winner.offers, 4u);
  EXPECT_EQ(vote.candidate_count(), 2u);
  // The winner carries a point as this frame's camera sees it to where the last frame's saw it.
  const double view[4] = {0.3, -0.2, 10.0, 1.0};
  auto apply = [](const Matrix4& m, const double* v, double* out) {
    for (int r = 0; r < 4; ++r) out[r] = m[r * 4] * v[0] + m[r * 4 + 1] * v[1] + m[r * 4 + 2] * v[2] + m[r * 4 + 3] * v[3];
  };
  double now_clip[4], then_clip[4], moved[4];
  apply(current, view, now_clip);
  apply(previous, view, then_clip);
  apply(winner.matrix, now_clip, moved);
  EXPECT_NEAR(moved[0] / moved[3], then_clip[0] / then_clip[3], 1e-9);
  EXPECT_NEAR(moved[1] / moved[3], then_clip[1] / then_clip[3], 1e-9);
  EXPECT_GT(CameraVote::MaxScreenMotion(winner.matrix, Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 100,
                                        100),
            1.0);
  vote.Reset();
  EXPECT_FALSE(vote.Winner().found);
  EXPECT_EQ(vote.offers(), 0u);
}

TEST(CameraVoteTest, TheSeventeenthDistinctMotionGetsNoCandidateButCounts) {
  CameraVote vote;
  for (int i = 0; i < 17; ++i) vote.Offer(Camera(0.0), Camera(double(i + 1)));
  EXPECT_EQ(vote.candidate_count(), 16u);
  EXPECT_EQ(vote.offers(), 17u);
}

TEST(CameraVoteTest, OnATieTheFirstCandidateWins) {
  CameraVote vote;
  const Matrix4 first = *CameraVote().Offer(Camera(0.0), Camera(1.0));
  for (int i = 0; i < 5; ++i) {
    vote.Offer(Camera(double(i)), Camera(double(i) + 1.0));
    vote.Offer(Camera(double(i)), Camera(double(i) + 3.0));
  }
  const CameraVote::Result winner = vote.Winner();
  EXPECT_EQ(winner.votes, 5u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(winner.matrix[i], first[i], 1e-9) << i;  // created first
}

TEST(CameraVoteTest, SingularMatricesOfferNothing) {
  CameraVote vote;
  EXPECT_FALSE(vote.Offer(Matrix4{}, Camera(0)).has_value());
  EXPECT_FALSE(vote.Offer(Matrix4{}, Camera(0)).has_value());
  EXPECT_EQ(vote.offers(), 0u);
}

TEST(CameraVoteTest, TheIdentityAgreesWithItselfAtAnyDistance) {
  const Matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(CameraVote::AgreesWithin(identity, identity, 1920, 1080, 0.0));
  Matrix4 shifted = identity;
  shifted[3] = 0.001;  // 0.96 px across 1920
  EXPECT_FALSE(CameraVote::AgreesWithin(identity, shifted, 1920, 1080, 0.1));
  EXPECT_TRUE(CameraVote::AgreesWithin(identity, shifted, 1920, 1080, 1.0));
  EXPECT_EQ(CameraVote::MaxScreenMotion(identity, Matrix4{}, 100, 100), 0.0);
}

}  // namespace
}  // namespace brevane
