//-----------------------------------------------------------------------------
// WordMap: a hash map from a non-zero word (an address or a number) to a
// small value, beside the lists of the simulation so that finding a member
// does not walk the list.
//
// Open addressing with linear probing, at most half full; a removal shifts
// the following slots back, so there are no tombstones and a long run of
// adds and removes never slows the map down. Key 0 marks an empty slot.
//-----------------------------------------------------------------------------
#ifndef _EF_WORDMAP_H_
#define _EF_WORDMAP_H_

#include "platform/platform.h"

template <class Value> class WordMap
{
   struct Slot
   {
      uintptr_t key;
      Value     value;
   };

   Slot *mSlots;
   U32   mSize;      // a power of two, or 0 before the first insert
   U32   mCount;

   static U32 slotOf(uintptr_t key, U32 mask)
   {
      U64 h = U64(key) * 0x9E3779B97F4A7C15ull;
      return U32(h >> 32) & mask;
   }

   void grow()
   {
      Slot *old = mSlots;
      U32 oldSize = mSize;
      mSize = mSize ? mSize * 2 : 16;
      mSlots = static_cast<Slot *>(dMalloc(sizeof(Slot) * mSize));
      dMemset(mSlots, 0, sizeof(Slot) * mSize);
      for (U32 i = 0; i < oldSize; i++)
         if (old[i].key)
         {
            U32 at = slotOf(old[i].key, mSize - 1);
            while (mSlots[at].key)
               at = (at + 1) & (mSize - 1);
            mSlots[at] = old[i];
         }
      dFree(old);
   }

 public:
   WordMap() : mSlots(nullptr), mSize(0), mCount(0) {}
   ~WordMap() { dFree(mSlots); }
   WordMap(const WordMap &) = delete;
   WordMap &operator=(const WordMap &) = delete;

   U32 count() const { return mCount; }

   /// The value stored under key, or null.
   Value *find(uintptr_t key) const
   {
      if (!mCount)
         return nullptr;
      for (U32 at = slotOf(key, mSize - 1); mSlots[at].key; at = (at + 1) & (mSize - 1))
         if (mSlots[at].key == key)
            return &mSlots[at].value;
      return nullptr;
   }

   /// Stores value under key, replacing any value there.
   void insert(uintptr_t key, Value value)
   {
      if (Value *there = find(key))
      {
         *there = value;
         return;
      }
      if ((mCount + 1) * 2 > mSize)
         grow();
      U32 at = slotOf(key, mSize - 1);
      while (mSlots[at].key)
         at = (at + 1) & (mSize - 1);
      mSlots[at].key = key;
      mSlots[at].value = value;
      mCount++;
   }

   /// Drops key; false when it was absent.
   bool remove(uintptr_t key)
   {
      if (!mCount)
         return false;
      U32 mask = mSize - 1;
      U32 at = slotOf(key, mask);
      while (mSlots[at].key != key)
      {
         if (!mSlots[at].key)
            return false;
         at = (at + 1) & mask;
      }
      // Backward shift: each later slot of the run moves into the hole when
      // its home lies at or before the hole (cyclically).
      U32 hole = at;
      for (U32 next = (hole + 1) & mask; mSlots[next].key; next = (next + 1) & mask)
      {
         U32 home = slotOf(mSlots[next].key, mask);
         if (((next - home) & mask) >= ((next - hole) & mask))
         {
            mSlots[hole] = mSlots[next];
            hole = next;
         }
      }
      mSlots[hole].key = 0;
      mCount--;
      return true;
   }

   /// Drops every key; the slots are kept.
   void clear()
   {
      if (mSlots)
         dMemset(mSlots, 0, sizeof(Slot) * mSize);
      mCount = 0;
   }
};

#endif // _EF_WORDMAP_H_
