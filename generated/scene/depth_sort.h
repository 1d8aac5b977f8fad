#pragma once
// Ordering of draw data by view depth: the draw records far to near and near to far, and the
// drawable objects (whose virtual slot 1 answers their depth) far to near. Each ordering is the
// library's introsort with its heap, insertion and median steps, so that elements of equal
// depth end in the order those steps give.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SortDrawRecordsFarToNear {
  KIT_GUEST_METHOD(Sort, 0x82333B98);            // (first, last, budget, comparison byte)
  KIT_GUEST_METHOD(Partition, 0x82332100);       // (pair result, first, last, comparison byte)
  KIT_GUEST_METHOD(MedianOfNine, 0x823316A8);    // (first, middle, last element)
  KIT_GUEST_METHOD(MedianOfThree, 0x82331178);   // (a, b, c)
  KIT_GUEST_METHOD(InsertionSort, 0x82332520);   // (first, last)
  KIT_GUEST_METHOD(MakeHeap, 0x82330F78);        // (first, last)
  KIT_GUEST_METHOD(SortHeap, 0x823324D0);        // (first, last)
  KIT_GUEST_METHOD(PopHeap, 0x82331240);         // (first, last)
  KIT_GUEST_METHOD(PopHeapInto, 0x8232F568);     // (first, last, destination, value record)
  KIT_GUEST_METHOD(AdjustHeap, 0x8232F0C0);      // (first, hole, length, value record)
  KIT_GUEST_METHOD(PushHeap, 0x8232E6C0);        // (first, hole, top, value record)
};

struct SortDrawRecordsNearToFar {
  KIT_GUEST_METHOD(Sort, 0x82333DC0);
  KIT_GUEST_METHOD(Partition, 0x82332670);
  KIT_GUEST_METHOD(MedianOfNine, 0x82331740);
  KIT_GUEST_METHOD(MedianOfThree, 0x823312E0);
  KIT_GUEST_METHOD(InsertionSort, 0x82332A98);
  KIT_GUEST_METHOD(MakeHeap, 0x823310A8);
  KIT_GUEST_METHOD(SortHeap, 0x82332A40);
  KIT_GUEST_METHOD(PopHeap, 0x823313A8);
  KIT_GUEST_METHOD(PopHeapInto, 0x8232F850);
  KIT_GUEST_METHOD(AdjustHeap, 0x8232F390);
  KIT_GUEST_METHOD(PushHeap, 0x8232E8C0);
};

struct SortDrawablesFarToNear {
  static constexpr uint32_t kSlotDepth = 1;  // the drawable's depth, a float
  static constexpr uint32_t kSlotRefreshDepth = 2;  // (drawable, reference matrix)
  KIT_GUEST_METHOD(Sort, 0x82333CA0);
  KIT_GUEST_METHOD(Partition, 0x82330948);
  KIT_GUEST_METHOD(MedianOfNine, 0x8232F018);
  KIT_GUEST_METHOD(MedianOfThree, 0x8232E580);
  KIT_GUEST_METHOD(InsertionSort, 0x82330D38);
  KIT_GUEST_METHOD(MakeHeap, 0x82331040);
  KIT_GUEST_METHOD(SortHeap, 0x82332608);
  KIT_GUEST_METHOD(AdjustHeap, 0x8232F298);      // (first, hole, length, object, comparison byte)
  KIT_GUEST_METHOD(PushHeap, 0x8232E808);        // (first, hole, top, object)
};

}  // namespace veskara::guest
