#include "level_packages/krq_chunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krq_encoder.h"

namespace {

using veskara::ReadKrqChunk;
using namespace veskara::testing;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Deterministic bytes with little repetition, so that matches reach far back.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// Noise with copies of earlier stretches at every distance class up to 4096.
std::vector<uint8_t> FarRepeats() {
  std::vector<uint8_t> bytes = Noise(4200, 7);
  for (size_t distance : {1u, 2u, 200u, 256u, 257u, 600u, 900u, 1300u, 2000u, 2900u, 3800u, 4096u}) {
    const size_t at = bytes.size();
    for (size_t i = 0; i < 40; ++i) bytes.push_back(bytes[at - distance + i]);
    bytes.push_back(static_cast<uint8_t>(distance));
  }
  return bytes;
}

TEST(KrqChunkTest, PackedChunksRoundTrip) {
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {0x5A},
      Bytes("abababababababababab"),
      std::vector<uint8_t>(1000, 0x11),        // matches of 263 and their rest
      Bytes("the quick brown fox jumps over the lazy dog; the quick brown cat"),
      Noise(100, 1),                           // literal runs of every length
      FarRepeats(),
  };
  for (const auto& plain : cases) {
    const auto chunk = PackKrq(plain);
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_TRUE(ReadKrqChunk(chunk.data(), chunk.size(), out)) << plain.size() << " bytes";
    EXPECT_EQ(out, plain);
  }
}

TEST(KrqChunkTest, EveryLengthAndDistanceCodeDecodes) {
  // One literal, then a match of each length at each distance class it may reach.
  std::vector<uint8_t> plain = Noise(4096, 3);
  KrqBitWriter bits;
  for (uint8_t b : plain) bits.Literal(b);
  for (unsigned length : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 263u}) {
    for (unsigned distance : {1u, 256u, 257u, 513u, 769u, 1025u, 2048u, 2049u, 4096u}) {
      bits.Match(length, distance);
      for (unsigned i = 0; i < length; ++i) plain.push_back(plain[plain.size() - distance]);
    }
  }
  bits.ShortMatch(256);
  plain.push_back(plain[plain.size() - 256]);
  plain.push_back(plain[plain.size() - 256]);
  bits.End();
  const auto chunk = KrqChunk(0x82, static_cast<uint32_t>(plain.size()), bits.Bytes());
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadKrqChunk(chunk.data(), chunk.size(), out));
  EXPECT_EQ(out, plain);
}

TEST(KrqChunkTest, DistanceOneRepeatsTheByteJustWritten) {
  KrqBitWriter bits;
  bits.Literal('x');
  bits.Match(10, 1);
  bits.End();
  const auto chunk = KrqChunk(0x82, 11, bits.Bytes());
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadKrqChunk(chunk, out));
  EXPECT_EQ(out, std::vector<uint8_t>(11, 'x'));
}

TEST(KrqChunkTest, StoredChunksYieldTheirFirstPlainSizeBytes) {
  const auto chunk = KrqChunk(0x80, 3, Bytes("abcdef"));
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadKrqChunk(chunk, out));
  EXPECT_EQ(out, Bytes("abc"));
  // Followed by other data: only chunkSize counts.
  auto followed = KrqChunk(0x80, 6, Bytes("abcdef"));
  followed.push_back('!');
  ASSERT_TRUE(ReadKrqChunk(followed, out));
  EXPECT_EQ(out, Bytes("abcdef"));
  EXPECT_FALSE(ReadKrqChunk(KrqChunk(0x80, 7, Bytes("abcdef")), out));
}

std::vector<uint8_t> WithWord(std::vector<uint8_t> chunk, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) chunk[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return chunk;
}

TEST(KrqChunkTest, BadHeadersAreRefused) {
  const auto good = PackKrq(Bytes("hello hello hello"));
  auto bad_magic = good;
  bad_magic[2] = 'X';
  auto no_bit7 = good;
  no_bit7[3] = 0x02;
  auto method1 = good;
  method1[3] = 0x81;
  auto method3 = good;
  method3[3] = 0x83;
  struct Case {
    const char* name;
    std::vector<uint8_t> chunk;
    size_t available;
  };
  const std::vector<Case> cases = {
      {"shorter than a header", good, 11},
      {"wrong magic", bad_magic, bad_magic.size()},
      {"flags without bit 7", no_bit7, no_bit7.size()},
      {"method 1", method1, method1.size()},
      {"method 3", method3, method3.size()},
      {"chunkSize below 12", WithWord(good, 4, 11), good.size()},
      {"chunkSize beyond the buffer", good, good.size() - 1},
      {"plainSize above 256 MiB", WithWord(KrqChunk(0x80, 0, {}), 8, 0x10000001), 12},
      {"plainSize the payload cannot produce", WithWord(good, 8, 0x01000000), good.size()},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out = {9};
    EXPECT_FALSE(ReadKrqChunk(c.chunk.data(), c.available, out)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  std::vector<uint8_t> out;
  EXPECT_FALSE(ReadKrqChunk(nullptr, 0, out));
}

TEST(KrqChunkTest, CraftedStreamsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> chunk;
  };
  std::vector<Case> cases;
  {
    KrqBitWriter bits;  // ends one byte early
    bits.Literal('a');
    bits.End();
    cases.push_back({"end before the output is full", KrqChunk(0x82, 2, bits.Bytes())});
  }
  {
    KrqBitWriter bits;  // no end code: runs out of bits
    bits.Literal('a');
    cases.push_back({"no end code", KrqChunk(0x82, 2, bits.Bytes())});
  }
  {
    KrqBitWriter bits;
    bits.Literal('a');
    bits.Match(4, 2);
    bits.End();
    cases.push_back({"match before the start", KrqChunk(0x82, 5, bits.Bytes())});
  }
  {
    KrqBitWriter bits;
    bits.ShortMatch(1);
    bits.End();
    cases.push_back({"short match on empty output", KrqChunk(0x82, 2, bits.Bytes())});
  }
  {
    KrqBitWriter bits;
    bits.Literal('a');
    bits.Match(9, 1);
    bits.End();
    cases.push_back({"match longer than the space left", KrqChunk(0x82, 5, bits.Bytes())});
  }
  {
    KrqBitWriter bits;
    const auto run = Noise(12, 5);
    bits.LiteralRun(run.data(), run.size());
    bits.End();
    cases.push_back({"literal run longer than the space left", KrqChunk(0x82, 11, bits.Bytes())});
  }
  {
    KrqBitWriter bits;
    bits.Literal('a');
    bits.Literal('b');
    bits.End();
    cases.push_back({"literal into a full output", KrqChunk(0x82, 1, bits.Bytes())});
  }
  {
    // The end code lies in a tail of three bytes after the last whole word: never read.
    KrqBitWriter bits;
    bits.Literal('a');
    auto payload = bits.Bytes();
    KrqBitWriter end;
    end.End();
    const auto tail = end.Bytes();
    payload.insert(payload.end(), tail.begin(), tail.begin() + 3);
    cases.push_back({"end code in the unread tail", KrqChunk(0x82, 1, payload)});
  }
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(ReadKrqChunk(c.chunk, out)) << c.name;
  }
}

TEST(KrqChunkTest, EmptyOutputNeedsAWholeWordWithTheEndCode) {
  KrqBitWriter bits;
  bits.End();
  std::vector<uint8_t> out = {1};
  EXPECT_TRUE(ReadKrqChunk(KrqChunk(0x82, 0, bits.Bytes()), out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadKrqChunk(KrqChunk(0x82, 0, {}), out));
  EXPECT_FALSE(ReadKrqChunk(KrqChunk(0x82, 0, {0x00, 0x00, 0x0F}), out));
}

TEST(KrqChunkTest, ChunksOfEveryTruncationAreRefused) {
  const auto chunk = PackKrq(FarRepeats());
  std::vector<uint8_t> out;
  for (size_t size = 0; size + 4 <= chunk.size(); size += 4) {
    auto cut = chunk;
    cut.resize(size);
    if (size >= 12) cut = WithWord(cut, 4, static_cast<uint32_t>(size));
    EXPECT_FALSE(ReadKrqChunk(cut, out)) << size;
  }
}

}  // namespace
