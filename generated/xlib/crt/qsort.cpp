// qsort of the console C runtime: sorts guest elements in place with a guest comparison
// function called through the table.
//
// An introsort: quicksort with a median-of-three pivot, insertion sort for short ranges and heap
// sort when the depth budget runs out. Every index stays inside the array whatever the
// comparison answers, so an inconsistent comparison gives some order, never a stray access.
#include <algorithm>
#include <bit>

#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/crt/crt_errors.h"

namespace veskara::guest {
namespace {

constexpr int64_t kInsertionSortLimit = 8;

class GuestSorter {
 public:
  GuestSorter(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t element_size,
              uint32_t compare)
      : ctx_(ctx), base_(base), array_(array), size_(element_size), compare_(compare) {}

  void Sort(int64_t count) {
    const int depth_budget = 2 * std::bit_width(static_cast<uint64_t>(count));
    SortRange(0, count - 1, depth_budget);
  }

 private:
  uint32_t Element(int64_t i) const { return array_ + static_cast<uint32_t>(i) * size_; }

  int32_t Compare(int64_t a, int64_t b) {
    return static_cast<int32_t>(kit::Call(ctx_, base_, compare_, Element(a), Element(b)));
  }

  void Swap(int64_t a, int64_t b) {
    if (a == b) return;
    uint8_t* x = kit::HostAddress(base_, Element(a));
    std::swap_ranges(x, x + size_, kit::HostAddress(base_, Element(b)));
  }

  // Sorts the elements lo..hi (inclusive).
  void SortRange(int64_t lo, int64_t hi, int depth_budget) {
    while (hi - lo + 1 > kInsertionSortLimit) {
      if (depth_budget-- == 0) {
        HeapSort(lo, hi);
        return;
      }
      const int64_t pivot = Partition(lo, hi);
      // Recurse into the shorter side, go on with the longer one: the depth stays logarithmic.
      if (pivot - lo < hi - pivot) {
        SortRange(lo, pivot - 1, depth_budget);
        lo = pivot + 1;
      } else {
        SortRange(pivot + 1, hi, depth_budget);
        hi = pivot - 1;
      }
    }
    InsertionSort(lo, hi);
  }

  // Puts the median of the first, middle and last element at lo as the pivot, partitions the
  // rest around it and returns the pivot's final index.
  int64_t Partition(int64_t lo, int64_t hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (Compare(mid, lo) < 0) Swap(mid, lo);
    if (Compare(hi, mid) < 0) {
      Swap(hi, mid);
      if (Compare(mid, lo) < 0) Swap(mid, lo);
    }
    Swap(lo, mid);
    int64_t i = lo;
    int64_t j = hi + 1;
    for (;;) {
      do ++i; while (i <= hi && Compare(i, lo) < 0);
      do --j; while (j > lo && Compare(lo, j) < 0);
      if (i >= j) break;
      Swap(i, j);
    }
    Swap(lo, j);
    return j;
  }

  void InsertionSort(int64_t lo, int64_t hi) {
    for (int64_t k = lo + 1; k <= hi; ++k) {
      for (int64_t m = k; m > lo && Compare(m - 1, m) > 0; --m) Swap(m - 1, m);
    }
  }

  void HeapSort(int64_t lo, int64_t hi) {
    const int64_t count = hi - lo + 1;
    for (int64_t root = count / 2 - 1; root >= 0; --root) SiftDown(lo, root, count);
    for (int64_t end = count - 1; end > 0; --end) {
      Swap(lo, lo + end);
      SiftDown(lo, 0, end);
    }
  }

  // Restores the heap order below `root` in the heap of `count` elements that starts at lo.
  void SiftDown(int64_t lo, int64_t root, int64_t count) {
    for (;;) {
      int64_t largest = root;
      const int64_t left = 2 * root + 1;
      const int64_t right = left + 1;
      if (left < count && Compare(lo + largest, lo + left) < 0) largest = left;
      if (right < count && Compare(lo + largest, lo + right) < 0) largest = right;
      if (largest == root) return;
      Swap(lo + root, lo + largest);
      root = largest;
    }
  }

  kit::PPCContext& ctx_;
  uint8_t* base_;
  uint32_t array_;
  uint32_t size_;
  uint32_t compare_;
};

}  // namespace

KIT_GUEST_DEFINE(Crt::Qsort) {
  const auto [array, count, element_size, compare] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  if (count != 0 && (array == 0 || element_size == 0 || compare == 0)) {
    crt::ReportInvalidParameter(ctx, base, crt::kEinval);
    return;
  }
  if (count < 2) return;
  GuestSorter(ctx, base, array, element_size, compare).Sort(count);
}

}  // namespace veskara::guest
