// The command queue: inline execution, the ring's room and order, looking ahead, draining, and
// stopping a consumer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/command_queue.h"

namespace brevane {
namespace {

// Execute callbacks are plain function pointers: each test routes them here.
std::mutex seen_mutex;
std::vector<uint32_t> seen;
std::atomic<bool> hold_first{false};
std::atomic<bool> holding{false};
CommandQueue* peek_queue = nullptr;
std::vector<bool> peek_results;

void Record(Command* command) {
  if (hold_first.load() && command->frame_number == 0) {
    holding = true;
    while (hold_first.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
      std::lock_guard lock(seen_mutex);
      seen.push_back(command->frame_number);
    }
    holding = false;
    return;
  }
  std::lock_guard lock(seen_mutex);
  seen.push_back(command->frame_number);
}

void Peek(Command* command) {
  if (command->frame_number != 0) return;
  while (peek_queue->write_index() < 3) std::this_thread::yield();
  Command* now = peek_queue->PeekAhead(0);
  Command* next = peek_queue->PeekAhead(2);
  peek_results = {now == command, next != nullptr && next->frame_number == 2, peek_queue->PeekAhead(3) == nullptr,
                  peek_queue->PeekAhead(4096) == nullptr};
}

class CommandQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    hold_first = false;
  }
  void Push(CommandQueue& queue, uint32_t number) {
    Command& command = queue.Reserve();
    command.code = CommandCode::kDraw;
    command.frame_number = number;
    queue.Commit();
  }
};

TEST_F(CommandQueueTest, InlineExecutesAtCommit) {
  CommandQueue queue;
  ASSERT_TRUE(queue.Start(false, &Record, nullptr));
  Push(queue, 7);
  EXPECT_EQ(seen, std::vector<uint32_t>{7});
  EXPECT_EQ(queue.read_index(), 1u);
  queue.WaitUntilDone();
  queue.Wake();
  EXPECT_EQ(queue.PeekAhead(0), nullptr);
  EXPECT_EQ(queue.TakeDrainWaits().count, 0u);
}

TEST_F(CommandQueueTest, SecondStartIsRefused) {
  CommandQueue queue;
  ASSERT_TRUE(queue.Start(false, &Record, nullptr));
  EXPECT_FALSE(queue.Start(true, &Record, nullptr));
  EXPECT_FALSE(queue.threaded());
}

TEST_F(CommandQueueTest, ReserveResetsTheSlotButKeepsStorage) {
  CommandQueue queue;
  queue.Start(false, &Record, nullptr);
  Command& first = queue.Reserve();
  first.register_writes.assign(100, 1);
  first.data.assign(64, 2);
  first.has_color = 1;
  first.data_range_count = 2;
  first.swap_number = 9;
  first.tile_count = 5;  // not reset: meaningful only for its own code
  queue.Commit();
  for (int i = 1; i < 4096; ++i) {
    queue.Reserve();
    queue.Commit();
  }
  Command& again = queue.Reserve();
  ASSERT_EQ(&again, &first);
  EXPECT_EQ(again.code, CommandCode::kNone);
  EXPECT_TRUE(again.register_writes.empty());
  EXPECT_GE(again.register_writes.capacity(), 100u);
  EXPECT_TRUE(again.data.empty());
  EXPECT_EQ(again.has_color, 0);
  EXPECT_EQ(again.data_range_count, 0u);
  EXPECT_EQ(again.swap_number, 0u);
  EXPECT_EQ(again.tile_count, 5u);
}

TEST_F(CommandQueueTest, ThreadedRunsEveryRecordInOrder) {
  CommandQueue queue;
  queue.Start(true, &Record, nullptr);
  for (uint32_t i = 1; i <= 10000; ++i) Push(queue, i);
  queue.WaitUntilDone();
  ASSERT_EQ(seen.size(), 10000u);
  for (uint32_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i + 1);
  queue.Stop();
  EXPECT_FALSE(queue.running());
}

TEST_F(CommandQueueTest, AFullRingWaitsForTheOldestRecord) {
  CommandQueue queue;
  hold_first = true;
  queue.Start(true, &Record, nullptr);
  for (uint32_t i = 0; i < 4096; ++i) Push(queue, i);  // record 0 is executing and held
  while (!holding.load()) std::this_thread::yield();
  EXPECT_EQ(queue.TakeRoomWaits().count, 0u);  // 4095 waiting records left room
  std::thread producer([&] { Push(queue, 4096); });
  while (queue.waited_index() != 1) std::this_thread::yield();  // asleep until record 0 is done
  EXPECT_EQ(queue.write_index(), 4096u);
  hold_first = false;
  producer.join();
  queue.WaitUntilDone();
  EXPECT_EQ(queue.TakeRoomWaits().count, 1u);
  EXPECT_EQ(seen.size(), 4097u);
  EXPECT_EQ(seen.back(), 4096u);
  const WaitStatistics again = queue.TakeRoomWaits();
  EXPECT_EQ(again.count, 0u);
  EXPECT_EQ(again.milliseconds, 0.0);
}

TEST_F(CommandQueueTest, PeekAheadSeesCommittedRecordsOnly) {
  CommandQueue queue;
  peek_queue = &queue;
  queue.Start(true, &Peek, nullptr);
  for (uint32_t i = 0; i < 3; ++i) Push(queue, i);
  queue.WaitUntilDone();
  queue.Stop();
  EXPECT_EQ(peek_results, (std::vector<bool>{true, true, true, true}));
}

TEST_F(CommandQueueTest, StopWithoutThreadReturnsAtOnce) {
  CommandQueue never_started;
  never_started.Stop();
  CommandQueue inline_queue;
  inline_queue.Start(false, &Record, nullptr);
  inline_queue.Stop();
  SUCCEED();
}

TEST_F(CommandQueueTest, WaitingAfterTheConsumerLeftReturnsWithoutCounting) {
  CommandQueue queue;
  queue.Start(true, &Record, nullptr);
  queue.Stop();
  Push(queue, 1);  // nobody will run it
  queue.WaitUntilDone();
  EXPECT_EQ(queue.TakeDrainWaits().count, 0u);
}

TEST_F(CommandQueueTest, AStuckConsumerIsDetachedAndKeepsTheRingAlive) {
  hold_first = true;
  {
    CommandQueue queue;
    queue.Start(true, &Record, nullptr);
    Push(queue, 0);
    while (!holding.load()) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    queue.Stop();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  }  // the queue is gone; its detached consumer still holds the record it executes
  hold_first = false;
  while (holding.load()) std::this_thread::yield();
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen, std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace brevane
