// The renderer's guest memory mirror: watch policy, compared and hashed uploads, frame windows.

#include "guest_memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device/buffer.h"
#include "device/device_context.h"
#include "device/render_device.h"
#include "kit/logging.h"
#include "kit/thread.h"

namespace brevane {
namespace {

constexpr uint32_t kMiB = 1u << 20;

uint64_t NowNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Reads our own memory without faulting: an inaccessible range makes the read fail.
bool CheckedRead(const uint8_t* source, void* target, size_t length) {
  iovec local{target, length};
  iovec remote{const_cast<uint8_t*>(source), length};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(length);
}

}  // namespace

GuestMemory::GuestMemory(MemoryHooks* hooks, const uint8_t* physical_memory, uint32_t page_size,
                         gfx::RenderDevice& device, gfx::DeviceContext& context)
    : SharedMemory(hooks, page_size), physical_memory_(physical_memory), device_(device), context_(context) {}

GuestMemory::~GuestMemory() {
  stop_map_ahead_.exchange(true);
  if (map_ahead_.joinable()) map_ahead_.join();
  ReleaseCpuCopy();
  srv_.reset();
  uav_.reset();
  buffer_.reset();
}

bool GuestMemory::Initialize() {
  InitializeTracking();
  const uint32_t pages = kBufferSize >> page_shift();
  page_hashes_.assign(pages, 0);
  records_.assign(pages, PageRecord{});
  request_passes_.assign(pages, 0);

  gfx::BufferDesc desc;
  desc.name = "Brevane guest memory";
  desc.size = kBufferSize;
  desc.bind_flags = gfx::BindFlags::kShaderResource | gfx::BindFlags::kUnorderedAccess | gfx::BindFlags::kIndexBuffer;
  desc.usage = gfx::Usage::kDefault;
  buffer_ = device_.CreateBuffer(desc);
  if (!buffer_) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] could not create the {} MB guest memory buffer", kBufferSize / kMiB);
    return false;
  }
  srv_ = buffer_->CreateView({gfx::BufferViewType::kShaderResource, 0, 0});
  uav_ = buffer_->CreateView({gfx::BufferViewType::kUnorderedAccess, 0, 0});

  if (*config::MapGuestMemory() && physical_memory_) {
    map_ahead_ = std::thread(MapAhead, physical_memory_, &stop_map_ahead_);
  }

  void* reserved = mmap(nullptr, kBufferSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) {
    KIT_LOG_CORE(spdlog::level::warn,
                 "[brevane] could not reserve {} MB for the unwatched pages' copy: they are compared by hash",
                 kBufferSize / kMiB);
  } else {
    cpu_copy_ = static_cast<uint8_t*>(reserved);
  }
  committed_units_.assign(kCopyUnitCount / 64, 0);
  copy_match_.assign((pages + 63) / 64, 0);
  compare_with_copy_ = cpu_copy_ && *config::CompareUnwatched();
  return true;
}

void GuestMemory::DisableCpuCopyForTesting() {
  ReleaseCpuCopy();
  compare_with_copy_ = false;
}

void GuestMemory::ReleaseCpuCopy() {
  if (cpu_copy_) munmap(cpu_copy_, kBufferSize);
  cpu_copy_ = nullptr;
  committed_bytes_ = 0;
  std::fill(committed_units_.begin(), committed_units_.end(), 0);
}

void GuestMemory::SetCopyMatch(uint32_t page, bool match) {
  const uint64_t bit = uint64_t(1) << (page % 64);
  if (match) {
    copy_match_[page / 64] |= bit;
  } else {
    copy_match_[page / 64] &= ~bit;
  }
}

void GuestMemory::ForgetPage(uint32_t page) {
  page_hashes_[page] = 0;
  SetCopyMatch(page, false);
  request_passes_[page] = 0;
}

void GuestMemory::Unwatch(uint32_t /*page*/, PageRecord& record) {
  record.state = PageState::kUnwatched;
  record.last_changed = frame_counter_;
  ++unwatched_count_;
}

void GuestMemory::Rewatch(uint32_t page, PageRecord& record) {
  --unwatched_count_;
  record = PageRecord{};
  SetCopyMatch(page, false);
}

void GuestMemory::UpdateMirror(gfx::DeviceContext& context, uint64_t offset, uint64_t bytes, const uint8_t* data) {
  // In pieces, so that a long run never asks the context's upload heap for more than it holds.
  for (uint64_t done = 0; done < bytes; done += kUploadPiece) {
    const uint64_t piece = std::min<uint64_t>(kUploadPiece, bytes - done);
    context.UpdateBuffer(*buffer_, offset + done, piece, data + done, gfx::TransitionMode::kTransition);
  }
}

void GuestMemory::CountCopy(uint64_t bytes) {
  counters_.copied_bytes += bytes;
  ++counters_.buffer_copies;
  ++upload_generation_;
  buffer_ready_ = false;
}

GuestMemory::Counters GuestMemory::TakeCounters() {
  const Counters taken = counters_;
  counters_ = Counters{};
  return taken;
}

bool GuestMemory::UploadInvalidRuns(std::span<const PageRun> runs) {
  const uint32_t size = page_size();
  for (const PageRun& run : runs) {
    const uint32_t end = run.first_page + run.page_count;

    // Pass 1: which pages stay watched; those are made valid (and protected again) in runs.
    uint32_t valid_start = 0, valid_count = 0;
    bool valid_pinned = false;
    auto make_valid = [&] {
      if (valid_count) MarkValid(valid_start * size, valid_count * size, valid_pinned);
      valid_count = 0;
    };
    for (uint32_t page = run.first_page; page < end; ++page) {
      PageRecord& record = records_[page];
      bool watched = true;
      if (record.state == PageState::kPinned) {
        // Left as it is.
      } else if (texture_request_depth_ > 0 || !unwatching_enabled_) {
        if (record.state == PageState::kUnwatched) {
          Rewatch(page, record);
          // Watches over the page learn that it may have changed while nobody watched it.
          InvalidateRange(page * size, size, true);
        }
        if (texture_request_depth_ > 0) record.state = PageState::kPinned;
      } else if (record.state == PageState::kUnwatched) {
        watched = false;
      } else if (record.rewrite_stamp != 0 && frame_counter_ - record.rewrite_stamp + 1 <= rewrite_window_) {
        if (record.rewrite_count < 255) ++record.rewrite_count;
        record.rewrite_stamp = frame_counter_ + 1;
        if (record.rewrite_count >= kRewriteThreshold) {
          Unwatch(page, record);
          watched = false;
        }
      } else {
        record.rewrite_count = 1;
        record.rewrite_stamp = frame_counter_ + 1;
      }
      if (!watched) {
        make_valid();
        continue;
      }
      const bool pinned = record.state == PageState::kPinned;
      if (valid_count && (pinned != valid_pinned || valid_start + valid_count != page)) make_valid();
      if (!valid_count) {
        valid_start = page;
        valid_pinned = pinned;
      }
      ++valid_count;
    }
    make_valid();

    // Pass 2: what is copied, in runs of one kind.
    enum class Kind { kNone, kCopy, kHashed };
    Kind pending_kind = Kind::kNone;
    uint32_t pending_start = 0, pending_count = 0;
    auto flush = [&] {
      if (pending_count) {
        if (pending_kind != Kind::kCopy || !UploadUnwatched(pending_start, pending_count)) {
          UploadHashed(pending_start, pending_count);
        }
      }
      pending_count = 0;
      pending_kind = Kind::kNone;
    };
    for (uint32_t page = run.first_page; page < end; ++page) {
      PageRecord& record = records_[page];
      const bool unwatched = record.state == PageState::kUnwatched;
      if (unwatched && pass_deduplication_ && request_passes_[page] == request_pass_) {
        flush();
        continue;
      }
      request_passes_[page] = request_pass_;
      const uint8_t* guest = physical_memory_ + uint64_t(page) * size;
      bool unchanged = false;
      Kind kind = Kind::kHashed;
      if (unwatched && compare_with_copy_) {
        counters_.compared_bytes += size;
        unchanged = CopyMatches(page) && std::memcmp(guest, cpu_copy_ + uint64_t(page) * size, size) == 0;
        kind = Kind::kCopy;
        if (!unchanged) record.last_changed = frame_counter_;
      } else {
        if (page_hashes_[page] != 0) unchanged = XXH3_64bits(guest, size) == page_hashes_[page];
        if (unwatched) {
          counters_.compared_bytes += size;
          if (!unchanged) record.last_changed = frame_counter_;
        }
      }
      if (unchanged) {
        if (unwatched && frame_counter_ - record.last_changed >= keep_time_) Rewatch(page, record);
        counters_.unchanged_bytes += size;
        flush();
        continue;
      }
      if (pending_count && pending_kind != kind) flush();
      if (!pending_count) {
        pending_start = page;
        pending_kind = kind;
      }
      ++pending_count;
    }
    flush();
  }
  return true;
}

void GuestMemory::UploadHashed(uint32_t first_page, uint32_t page_count) {
  const uint32_t size = page_size();
  const uint64_t bytes = uint64_t(page_count) * size;
  staging_.resize(bytes);
  std::memcpy(staging_.data(), physical_memory_ + uint64_t(first_page) * size, bytes);
  for (uint32_t i = 0; i < page_count; ++i) {
    uint64_t hash = XXH3_64bits(staging_.data() + uint64_t(i) * size, size);
    page_hashes_[first_page + i] = hash ? hash : 1;  // 0 means "no hash"
    SetCopyMatch(first_page + i, false);
  }
  UpdateMirror(context_, uint64_t(first_page) * size, bytes, staging_.data());
  CountCopy(bytes);
}

bool GuestMemory::UploadUnwatched(uint32_t first_page, uint32_t page_count) {
  if (!cpu_copy_) return false;
  const uint32_t size = page_size();
  const uint64_t start = uint64_t(first_page) * size;
  const uint64_t bytes = uint64_t(page_count) * size;
  for (uint64_t unit = start / kCopyUnit; unit <= (start + bytes - 1) / kCopyUnit; ++unit) {
    uint64_t& word = committed_units_[unit / 64];
    const uint64_t bit = uint64_t(1) << (unit % 64);
    if (word & bit) continue;
    if (mprotect(cpu_copy_ + unit * kCopyUnit, kCopyUnit, PROT_READ | PROT_WRITE) != 0) {
      KIT_LOG_CORE(spdlog::level::warn,
                   "[brevane] could not commit memory for the unwatched pages' copy: they are compared by hash from "
                   "now on");
      ReleaseCpuCopy();
      compare_with_copy_ = false;
      return false;
    }
    word |= bit;
    committed_bytes_ += kCopyUnit;
  }
  std::memcpy(cpu_copy_ + start, physical_memory_ + start, bytes);
  UpdateMirror(context_, start, bytes, cpu_copy_ + start);
  for (uint32_t i = 0; i < page_count; ++i) {
    SetCopyMatch(first_page + i, true);
    page_hashes_[first_page + i] = 0;
  }
  CountCopy(bytes);
  return true;
}

bool GuestMemory::UploadAhead(gfx::DeviceContext& context, uint32_t address, const void* data, uint32_t length) {
  if (length == 0 || address >= kBufferSize || length > kBufferSize - address || !buffer_ || !data) return false;
  if (std::memcmp(physical_memory_ + address, data, length) == 0) return false;
  UpdateMirror(context, address, length, static_cast<const uint8_t*>(data));
  CountCopy(length);
  const uint32_t last = (address + length - 1) >> page_shift();
  for (uint32_t page = address >> page_shift(); page <= last; ++page) ForgetPage(page);
  // The next request copies what guest memory holds.
  InvalidateRange(address, length, true);
  return true;
}

void GuestMemory::WatchResolved(uint32_t address, uint32_t length) {
  if (address >= kBufferSize || length == 0) return;
  length = std::min(length, kBufferSize - address);
  const uint32_t last = (address + length - 1) >> page_shift();
  for (uint32_t page = address >> page_shift(); page <= last; ++page) {
    PageRecord& record = records_[page];
    if (record.state == PageState::kUnwatched) --unwatched_count_;
    record = PageRecord{};
    record.state = PageState::kPinned;
    SetCopyMatch(page, false);
  }
  MarkValid(address, length, true);
}

void GuestMemory::MakeReadable(gfx::DeviceContext& context) {
  if (buffer_ready_ || !buffer_) return;
  const gfx::StateTransitionDesc transition{nullptr, buffer_.get(),
                                            gfx::ResourceState::kIndexBuffer | gfx::ResourceState::kShaderResource};
  context.TransitionResourceStates(1, &transition);
  buffer_ready_ = true;
}

void GuestMemory::AdvanceFrame() { AdvanceFrame(NowNs()); }

void GuestMemory::AdvanceFrame(uint64_t now_ns) {
  ++frame_counter_;
  unwatching_enabled_ = *config::UnwatchRewritten();
  if (last_frame_ns_ != 0 && now_ns > last_frame_ns_) {
    const double ms = double(now_ns - last_frame_ns_) / 1e6;
    if (ms > 0 && ms < 100) average_frame_ms_ += (ms - average_frame_ms_) / 64;
  }
  last_frame_ns_ = now_ns;
  const double factor = std::clamp(kBaseFrameMs / average_frame_ms_, 1.0, 4.0);
  rewrite_window_ = uint32_t(std::lround(kBaseRewriteWindow * factor));
  keep_time_ = uint32_t(std::lround(kBaseKeepTime * factor));
  compare_with_copy_ = cpu_copy_ && *config::CompareUnwatched();
}

void GuestMemory::MapAhead(const uint8_t* physical_memory, std::atomic<bool>* stop) {
  kit::thread::set_current_thread_name("Brevane guest memory mapping");
  setpriority(PRIO_PROCESS, 0, 5);  // this thread only (Linux): below normal
  const auto start = std::chrono::steady_clock::now();
  constexpr uint32_t kStep = 0x10000;
  constexpr uint32_t kSmallPage = 4096;
  void* buffer = std::aligned_alloc(32, kStep);
  if (!buffer) return;
  uint64_t pages_without_access = 0;
  for (uint64_t address = 0; address < kBufferSize && !stop->load(std::memory_order_relaxed); address += kStep) {
    if (CheckedRead(physical_memory + address, buffer, kStep)) continue;
    for (uint64_t page = address; page < address + kStep; page += kSmallPage) {
      if (!CheckedRead(physical_memory + page, buffer, 1)) ++pages_without_access;
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  KIT_LOG_CORE(spdlog::level::info, "[brevane] guest memory mapped ahead in {:.0f} ms ({} pages without access) (D108)",
               ms, pages_without_access);
  std::free(buffer);
}

}  // namespace brevane
