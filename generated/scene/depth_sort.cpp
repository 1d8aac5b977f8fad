// The three orderings by view depth, one generic introsort whose element operations and
// comparison come from the ordering.
#include "scene/depth_sort.h"

#include <cstring>

#include "scene/draw_record.h"
#include "veskara_pch.h"

namespace veskara::guest {

void DrawRecord::CopyValue(uint8_t* base, uint32_t to, uint32_t from) {
  using R = DrawRecord;
  for (const uint32_t word : {R::kWord4, R::kObject, R::kWord20, R::kGroup}) {
    kit::StoreU32(base, to + word, kit::LoadU32(base, from + word));
  }
  for (const uint32_t byte : {R::kRouting, R::kByte13, R::kByte14}) {
    kit::StoreU8(base, to + byte, kit::LoadU8(base, from + byte));
  }
  kit::StoreU16(base, to + R::kExtraBits, kit::LoadU16(base, from + R::kExtraBits));
  std::memmove(kit::HostAddress(base, to + R::kVector), kit::HostAddress(base, from + R::kVector), 16);
}

namespace {

// The draw records by the depth of their object (+8, its float +180).
struct RecordOrder {
  bool far_to_near;
  static constexpr uint32_t kSize = DrawRecord::kSize;
  float Key(kit::PPCContext&, uint8_t* base, uint32_t element) const {
    return kit::LoadF32(base, kit::LoadU32(base, element + DrawRecord::kObject) + DrawRecord::kObjectDepth);
  }
  void Copy(uint8_t* base, uint32_t to, uint32_t from) const { DrawRecord::CopyValue(base, to, from); }
  void MakeTemporary(uint8_t* base, uint32_t temporary) const {
    kit::StoreU32(base, temporary, DrawRecord::kVtableAddress);
  }
  void DestroyTemporary(uint8_t* base, uint32_t temporary) const {
    kit::StoreU32(base, temporary, DrawRecord::kBaseVtableAddress);
  }
  // The heap insertion stops at a parent that may stay above the value; a NaN never stops it.
  bool PushStops(float parent, float value) const { return far_to_near ? parent <= value : value <= parent; }
};

// The drawable objects (pointers) by the depth their virtual slot 1 answers, asked anew at every
// comparison.
struct DrawableOrder {
  bool far_to_near = true;
  static constexpr uint32_t kSize = 4;
  float Key(kit::PPCContext& ctx, uint8_t* base, uint32_t element) const {
    const uint32_t object = kit::LoadU32(base, element);
    return static_cast<float>(kit::CallVirtualF(ctx, base, object, SortDrawablesFarToNear::kSlotDepth));
  }
  void Copy(uint8_t* base, uint32_t to, uint32_t from) const { kit::StoreU32(base, to, kit::LoadU32(base, from)); }
  void MakeTemporary(uint8_t*, uint32_t) const {}
  void DestroyTemporary(uint8_t*, uint32_t) const {}
  bool PushStops(float parent, float value) const { return parent <= value; }
};

constexpr int64_t kInsertionSortMax = 32;
constexpr int64_t kMedianOfNineAbove = 40;

template <typename Order>
class DepthSorter {
 public:
  DepthSorter(kit::PPCContext& ctx, uint8_t* base, Order order) : ctx_(ctx), base_(base), order_(order) {}

  static constexpr uint32_t kSize = Order::kSize;

  int64_t Count(uint32_t first, uint32_t last) const {
    return (static_cast<int64_t>(last) - static_cast<int64_t>(first)) / kSize;
  }
  uint32_t At(uint32_t first, int64_t index) const { return first + static_cast<uint32_t>(index) * kSize; }

  // a comes before b: keys widened to double; a comparison with a NaN is false.
  bool Before(uint32_t a, uint32_t b) {
    const double ka = order_.Key(ctx_, base_, a);
    const double kb = order_.Key(ctx_, base_, b);
    return order_.far_to_near ? ka > kb : ka < kb;
  }

  void Swap(uint32_t a, uint32_t b) {
    Temporary t(*this);
    order_.Copy(base_, t.address, a);
    order_.Copy(base_, a, b);
    order_.Copy(base_, b, t.address);
  }

  // Moves the value up from the hole towards top; the value is a temporary that ends here.
  void PushHeap(uint32_t first, int64_t hole, int64_t top, uint32_t value) {
    int64_t parent = (hole - 1) / 2;
    while (top < hole) {
      const float parent_key = order_.Key(ctx_, base_, At(first, parent));
      const float value_key = order_.Key(ctx_, base_, value);
      if (order_.PushStops(parent_key, value_key)) break;
      order_.Copy(base_, At(first, hole), At(first, parent));
      hole = parent;
      parent = (hole - 1) / 2;
    }
    order_.Copy(base_, At(first, hole), value);
    order_.DestroyTemporary(base_, value);
  }

  void AdjustHeap(uint32_t first, int64_t hole, int64_t length, uint32_t value) {
    const int64_t top = hole;
    int64_t child = 2 * hole + 2;
    for (; child < length; child = 2 * hole + 2) {
      if (Before(At(first, child), At(first, child - 1))) --child;  // ties go to the right child
      order_.Copy(base_, At(first, hole), At(first, child));
      hole = child;
    }
    if (child == length) {
      order_.Copy(base_, At(first, hole), At(first, length - 1));
      hole = length - 1;
    }
    PushHeap(first, hole, top, value);
    order_.DestroyTemporary(base_, value);
  }

  void PopHeapInto(uint32_t first, uint32_t last, uint32_t destination, uint32_t value) {
    order_.Copy(base_, destination, first);
    AdjustHeap(first, 0, Count(first, last), value);
  }

  void PopHeap(uint32_t first, uint32_t last) {
    Temporary value(*this, last - kSize);
    PopHeapInto(first, last - kSize, last - kSize, value.address);
  }

  void MakeHeap(uint32_t first, uint32_t last) {
    const int64_t length = Count(first, last);
    if (length < 2) return;
    for (int64_t hole = length / 2; hole > 0;) {
      --hole;
      Temporary value(*this, At(first, hole));
      AdjustHeap(first, hole, length, value.address);
    }
  }

  void SortHeap(uint32_t first, uint32_t last) {
    for (; Count(first, last) >= 2; last -= kSize) PopHeap(first, last);
  }

  void InsertionSort(uint32_t first, uint32_t last) {
    if (first == last) return;
    for (uint32_t next = first + kSize; next != last; next += kSize) {
      Temporary value(*this, next);
      uint32_t place = next;
      if (Before(value.address, first)) {
        place = first;
      } else {
        while (Before(value.address, place - kSize)) place -= kSize;
      }
      for (uint32_t at = next; at != place; at -= kSize) order_.Copy(base_, at, at - kSize);
      order_.Copy(base_, place, value.address);
    }
  }

  void MedianOfThree(uint32_t a, uint32_t b, uint32_t c) {
    if (Before(b, a)) Swap(a, b);
    if (Before(c, b)) Swap(b, c);
    if (Before(b, a)) Swap(a, b);
  }

  // first, middle and last are elements (last inclusive).
  void Median(uint32_t first, uint32_t middle, uint32_t last) {
    const int64_t n = Count(first, last);
    if (n > kMedianOfNineAbove) {
      const uint32_t step = static_cast<uint32_t>((n + 1) / 8) * kSize;
      MedianOfThree(first, first + step, first + 2 * step);
      MedianOfThree(middle - step, middle, middle + step);
      MedianOfThree(last - 2 * step, last - step, last);
      MedianOfThree(first + step, middle, last - step);
    } else {
      MedianOfThree(first, middle, last);
    }
  }

  // Splits [first, last) around a median pivot into the elements before the pivot's equals,
  // the equals [pivot first, pivot last) and the elements after them.
  std::pair<uint32_t, uint32_t> Partition(uint32_t first, uint32_t last) {
    const uint32_t middle = At(first, Count(first, last) / 2);
    Median(first, middle, last - kSize);
    uint32_t pfirst = middle;
    uint32_t plast = pfirst + kSize;
    while (first < pfirst && !Before(pfirst - kSize, pfirst) && !Before(pfirst, pfirst - kSize)) pfirst -= kSize;
    while (plast < last && !Before(plast, pfirst) && !Before(pfirst, plast)) plast += kSize;
    uint32_t gfirst = plast;
    uint32_t glast = pfirst;
    for (;;) {
      for (; gfirst < last; gfirst += kSize) {
        if (Before(pfirst, gfirst)) continue;
        if (Before(gfirst, pfirst)) break;
        if (plast != gfirst) Swap(plast, gfirst);
        plast += kSize;
      }
      for (; first < glast; glast -= kSize) {
        if (Before(glast - kSize, pfirst)) continue;
        if (Before(pfirst, glast - kSize)) break;
        pfirst -= kSize;
        if (pfirst != glast - kSize) Swap(pfirst, glast - kSize);
      }
      if (glast == first && gfirst == last) return {pfirst, plast};
      if (glast == first) {
        if (plast != gfirst) Swap(pfirst, plast);
        plast += kSize;
        Swap(pfirst, gfirst);
        pfirst += kSize;
        gfirst += kSize;
      } else if (gfirst == last) {
        glast -= kSize;
        pfirst -= kSize;
        if (glast != pfirst) Swap(glast, pfirst);
        plast -= kSize;
        Swap(pfirst, plast);
      } else {
        glast -= kSize;
        Swap(gfirst, glast);
        gfirst += kSize;
      }
    }
  }

  void Sort(uint32_t first, uint32_t last, int64_t budget) {
    int64_t count = 0;
    while ((count = Count(first, last)) > kInsertionSortMax && budget > 0) {
      const auto [pfirst, plast] = Partition(first, last);
      budget /= 2;
      budget += budget / 2;
      if (Count(first, pfirst) < Count(plast, last)) {
        Sort(first, pfirst, budget);
        first = plast;
      } else {
        Sort(plast, last, budget);
        last = pfirst;
      }
    }
    if (count > kInsertionSortMax) {
      MakeHeap(first, last);
      SortHeap(first, last);
    } else if (count > 1) {
      InsertionSort(first, last);
    }
  }

  // A value of the element type on the guest stack, for as long as the scope lasts.
  struct Temporary {
    explicit Temporary(DepthSorter& sorter) : frame(sorter.ctx_, sorter.base_, kSize), address(frame.Local(0)) {
      sorter.order_.MakeTemporary(sorter.base_, address);
    }
    Temporary(DepthSorter& sorter, uint32_t from) : Temporary(sorter) {
      sorter.order_.Copy(sorter.base_, address, from);
    }
    kit::GuestFrame frame;
    uint32_t address;
  };

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  Order order_;
};

using RecordSorter = DepthSorter<RecordOrder>;
using DrawableSorter = DepthSorter<DrawableOrder>;

RecordSorter FarRecords(kit::PPCContext& ctx, uint8_t* base) { return RecordSorter(ctx, base, RecordOrder{true}); }
RecordSorter NearRecords(kit::PPCContext& ctx, uint8_t* base) { return RecordSorter(ctx, base, RecordOrder{false}); }
DrawableSorter Drawables(kit::PPCContext& ctx, uint8_t* base) { return DrawableSorter(ctx, base, DrawableOrder{}); }

// The guest forms of the members, the same for every ordering.
template <typename Sorter>
void GuestSort(kit::PPCContext& ctx, Sorter s) {
  s.Sort(ctx.r3.u32, ctx.r4.u32, ctx.r5.s32);
}
template <typename Sorter>
void GuestPartition(kit::PPCContext& ctx, uint8_t* base, Sorter s) {
  const uint32_t result = ctx.r3.u32;
  const auto [pfirst, plast] = s.Partition(ctx.r4.u32, ctx.r5.u32);
  kit::StoreU32(base, result, pfirst);
  kit::StoreU32(base, result + 4, plast);
  ctx.r3.u64 = result;
}
template <typename Sorter>
void GuestMedianOfNine(kit::PPCContext& ctx, Sorter s) {
  s.Median(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}
template <typename Sorter>
void GuestMedianOfThree(kit::PPCContext& ctx, Sorter s) {
  s.MedianOfThree(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}
template <typename Sorter>
void GuestRange(kit::PPCContext& ctx, Sorter s, void (Sorter::*step)(uint32_t, uint32_t)) {
  (s.*step)(ctx.r3.u32, ctx.r4.u32);
}

}  // namespace

#define VESKARA_DEPTH_SORT_MEMBERS(Class, make)                                                       \
  KIT_GUEST_DEFINE(Class::Sort) { GuestSort(ctx, make(ctx, base)); }                                  \
  KIT_GUEST_DEFINE(Class::Partition) { GuestPartition(ctx, base, make(ctx, base)); }                  \
  KIT_GUEST_DEFINE(Class::MedianOfNine) { GuestMedianOfNine(ctx, make(ctx, base)); }                  \
  KIT_GUEST_DEFINE(Class::MedianOfThree) { GuestMedianOfThree(ctx, make(ctx, base)); }                \
  KIT_GUEST_DEFINE(Class::InsertionSort) { GuestRange(ctx, make(ctx, base), &decltype(make(ctx, base))::InsertionSort); } \
  KIT_GUEST_DEFINE(Class::MakeHeap) { GuestRange(ctx, make(ctx, base), &decltype(make(ctx, base))::MakeHeap); }           \
  KIT_GUEST_DEFINE(Class::SortHeap) { GuestRange(ctx, make(ctx, base), &decltype(make(ctx, base))::SortHeap); }

VESKARA_DEPTH_SORT_MEMBERS(SortDrawRecordsFarToNear, FarRecords)
VESKARA_DEPTH_SORT_MEMBERS(SortDrawRecordsNearToFar, NearRecords)
VESKARA_DEPTH_SORT_MEMBERS(SortDrawablesFarToNear, Drawables)
#undef VESKARA_DEPTH_SORT_MEMBERS

// The record forms of the heap steps take the caller's temporary record.
KIT_GUEST_DEFINE(SortDrawRecordsFarToNear::PopHeap) { FarRecords(ctx, base).PopHeap(ctx.r3.u32, ctx.r4.u32); }
KIT_GUEST_DEFINE(SortDrawRecordsNearToFar::PopHeap) { NearRecords(ctx, base).PopHeap(ctx.r3.u32, ctx.r4.u32); }
KIT_GUEST_DEFINE(SortDrawRecordsFarToNear::PopHeapInto) {
  FarRecords(ctx, base).PopHeapInto(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}
KIT_GUEST_DEFINE(SortDrawRecordsNearToFar::PopHeapInto) {
  NearRecords(ctx, base).PopHeapInto(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}
KIT_GUEST_DEFINE(SortDrawRecordsFarToNear::AdjustHeap) {
  FarRecords(ctx, base).AdjustHeap(ctx.r3.u32, ctx.r4.s32, ctx.r5.s32, ctx.r6.u32);
}
KIT_GUEST_DEFINE(SortDrawRecordsNearToFar::AdjustHeap) {
  NearRecords(ctx, base).AdjustHeap(ctx.r3.u32, ctx.r4.s32, ctx.r5.s32, ctx.r6.u32);
}
KIT_GUEST_DEFINE(SortDrawRecordsFarToNear::PushHeap) {
  FarRecords(ctx, base).PushHeap(ctx.r3.u32, ctx.r4.s32, ctx.r5.s32, ctx.r6.u32);
}
KIT_GUEST_DEFINE(SortDrawRecordsNearToFar::PushHeap) {
  NearRecords(ctx, base).PushHeap(ctx.r3.u32, ctx.r4.s32, ctx.r5.s32, ctx.r6.u32);
}

// The drawable forms take the object itself, held on the guest stack while it moves.
KIT_GUEST_DEFINE(SortDrawablesFarToNear::AdjustHeap) {
  const auto [first, hole, length, object] = kit::Args<uint32_t, int32_t, int32_t, uint32_t>(ctx, base);
  auto s = Drawables(ctx, base);
  DrawableSorter::Temporary value(s);
  kit::StoreU32(base, value.address, object);
  s.AdjustHeap(first, hole, length, value.address);
}
KIT_GUEST_DEFINE(SortDrawablesFarToNear::PushHeap) {
  const auto [first, hole, top, object] = kit::Args<uint32_t, int32_t, int32_t, uint32_t>(ctx, base);
  auto s = Drawables(ctx, base);
  DrawableSorter::Temporary value(s);
  kit::StoreU32(base, value.address, object);
  s.PushHeap(first, hole, top, value.address);
}

KIT_GUEST_DEFINE(DrawRecord::Swap) { FarRecords(ctx, base).Swap(ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(DrawRecord::Rotate) {
  const auto [first, middle, last] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  auto s = FarRecords(ctx, base);
  auto reverse = [&](uint32_t from, uint32_t to) {
    while (from < to && from < (to -= DrawRecord::kSize)) {
      s.Swap(from, to);
      from += DrawRecord::kSize;
    }
  };
  if (first == middle || middle == last) return;
  reverse(first, middle);
  reverse(middle, last);
  reverse(first, last);
}

}  // namespace veskara::guest
