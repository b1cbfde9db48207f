//-----------------------------------------------------------------------------
// The sorted road's sorts (nodeSort.h). Every sort here is stable on the
// key's order, with the input position deciding between equal keys, so a
// node ends in exactly the order the plain comparison sort gives; the
// differential tests in tests/tools (every road against the plain quantizer,
// bit for bit) guard it.
//-----------------------------------------------------------------------------
#include "huebake/nodeSort.h"

namespace quantizer
{

// Records the runs of equal codes among n entries: their lengths at their
// first entries.
void markRuns(const _sortVector *v, int n, U32 *runs)
{
   for (int i = 0; i < n;)
   {
      const U32 code = v[i].code;
      int j = i + 1;
      while (j < n && v[j].code == code)
         j++;
      runs[i] = U32(j - i);
      i = j;
   }
}

// Entries with equal keys ordered by input position. They are usually copies
// of one vector and then already in order (a node keeps equal vectors in
// input order), so the check comes first.
void sortByPosition(_sortVector *v, int n)
{
   bool sorted = true;
   for (int i = 1; i < n && sorted; i++)
      sorted = v[i - 1].pQVector < v[i].pQVector;
   if (sorted)
      return;
   if (n < 64)
   {
      insertionSort(v, n);
      return;
   }
   // Heap sort: no extra memory and no deep recursion on any input.
   auto sift = [v](int root, int end) {
      for (;;)
      {
         int child = 2 * root + 1;
         if (child >= end)
            return;
         if (child + 1 < end && v[child].pQVector < v[child + 1].pQVector)
            child++;
         if (!(v[root].pQVector < v[child].pQVector))
            return;
         _sortVector t = v[root];
         v[root] = v[child];
         v[child] = t;
         root = child;
      }
   };
   for (int i = n / 2 - 1; i >= 0; i--)
      sift(i, n);
   for (int end = n - 1; end > 0; end--)
   {
      _sortVector t = v[0];
      v[0] = v[end];
      v[end] = t;
      sift(0, end);
   }
}

// Most-significant-digit radix sort on orderOf(key), stable: each digit's
// pass gives every entry its place (in dest, one slot per entry) in range
// order, then the entries move along the cycles of that permutation in
// place. Stability keeps copies of one vector in the order the node had
// them, which is input order; small ranges go by insertion on the full (key,
// input position) order. Each pass takes the 11 highest bits in which the
// range's keys differ, so no pass is spent on bits they share.
void radixSort(_sortVector *v, int n, U32 *dest)
{
   if (n < 32)
   {
      insertionSort(v, n);
      return;
   }
   U32 lowest = 0xFFFFFFFFu, highest = 0;
   for (int i = 0; i < n; i++)
   {
      const U32 o = orderOf(v[i].sortKey);
      lowest  = o < lowest ? o : lowest;
      highest = o > highest ? o : highest;
   }
   if (lowest == highest)
   {
      sortByPosition(v, n);
      return;
   }
   const int csm_digitBits = 11, csm_buckets = 1 << csm_digitBits;
   const int top = 31 - __builtin_clz(lowest ^ highest);
   const int shift = top >= csm_digitBits - 1 ? top - (csm_digitBits - 1) : 0;
   const U32 mask = csm_buckets - 1;

   int count[csm_buckets];
   dMemset(count, 0, sizeof(count));
   for (int i = 0; i < n; i++)
      count[(orderOf(v[i].sortKey) >> shift) & mask]++;
   int head[csm_buckets];
   int at = 0;
   for (int b = 0; b < csm_buckets; b++)
   {
      head[b] = at;
      at += count[b];
   }
   for (int i = 0; i < n; i++)
      dest[i] = U32(head[(orderOf(v[i].sortKey) >> shift) & mask]++);
   for (int i = 0; i < n; i++)
      while (dest[i] != U32(i))
      {
         const U32 j = dest[i];
         _sortVector t = v[j];
         v[j] = v[i];
         v[i] = t;
         dest[i] = dest[j];
         dest[j] = j;
      }

   int start = 0;
   for (int b = 0; b < csm_buckets; b++)
   {
      const int len = count[b];
      if (len > 1)
      {
         if (shift == 0)
            sortByPosition(v + start, len);   // the whole key decided: equal keys
         else
            radixSort(v + start, len, dest);
      }
      start += len;
   }
}

bool sortFewKeys(const CodedAccess &a, _sortVector *v, int n, FewKeys &f)
{
   // The node's run lengths are read by the first pass; the second reuses
   // their slots for the input positions, and the third writes the new runs.
   U32 *dest = a.runsOf(v);
   dMemset(f.slotKey, 0, sizeof(f.slotKey));
   f.numKeys = 0;
   auto keyOf = [&f](U32 order) -> int {
      U32 slot = (order * 2654435761u) >> 20;
      while (f.slotKey[slot] && f.slotOrder[slot] != order)
         slot = (slot + 1) & (FewKeys::csm_slots - 1);
      if (!f.slotKey[slot])
      {
         if (f.numKeys == FewKeys::csm_maxKeys)
            return -1;
         f.slotOrder[slot] = order;
         f.slotKey[slot] = ++f.numKeys;
      }
      return f.slotKey[slot] - 1;
   };

   // Pass 1: the keys and their counts, a run at a time.
   U32 lastOrder = 0;
   int lastKey = -1;
   for (int i = 0; i < n; i += int(dest[i]))
   {
      const U32 order = orderOf(v[i].sortKey);
      if (lastKey < 0 || order != lastOrder)
      {
         const int before = f.numKeys;
         lastKey = keyOf(order);
         if (lastKey < 0)
            return false;
         lastOrder = order;
         if (f.numKeys != before)
         {
            f.keyOrder[lastKey] = order;
            f.keyValue[lastKey] = v[i].sortKey;
            f.keyCode[lastKey]  = v[i].code;
            f.keyMixed[lastKey] = false;
            f.keyCount[lastKey] = 0;
         }
      }
      f.keyCount[lastKey] += int(dest[i]);
      if (v[i].code != f.keyCode[lastKey])
         f.keyMixed[lastKey] = true;
   }

   // Keys in ascending order (insertion: there are few), then their ranges.
   for (int k = 0; k < f.numKeys; k++)
   {
      int j = k;
      for (; j > 0 && f.keyOrder[f.byOrder[j - 1]] > f.keyOrder[k]; j--)
         f.byOrder[j] = f.byOrder[j - 1];
      f.byOrder[j] = k;
   }
   int at = 0;
   for (int r = 0; r < f.numKeys; r++)
   {
      f.keyStart[f.byOrder[r]] = at;
      at += f.keyCount[f.byOrder[r]];
   }

   // Pass 2: input positions, stably, into their places. The slots of the
   // run lengths are overwritten here, so runs are found by their codes (a
   // node's runs begin exactly where the code changes, and only a run's
   // first entry carries its key).
   {
      int *at = nullptr;
      U32 lastCode = 0;
      for (int i = 0; i < n; i++)
      {
         if (!at || v[i].code != lastCode)
         {
            lastCode = v[i].code;
            at = &f.keyStart[keyOf(orderOf(v[i].sortKey))];
         }
         dest[(*at)++] = U32(v[i].pQVector - a.base);
      }
   }

   // Pass 3: the entries from their positions and their key.
   int start = 0;
   for (int r = 0; r < f.numKeys; r++)
   {
      const int k = f.byOrder[r], count = f.keyCount[k];
      const float key = f.keyValue[k];
      for (int j = start; j < start + count; j++)
      {
         v[j].pQVector = a.base + dest[j];
         v[j].sortKey  = key;
         v[j].code     = f.keyMixed[k] ? a.codes->codesOf(*v[j].pQVector) : f.keyCode[k];
      }
      if (f.keyMixed[k])
      {
         sortByPosition(v + start, count);
         markRuns(v + start, count, dest + start);
      }
      else
         dest[start] = U32(count);
      start += count;
   }
   return true;
}

} // namespace quantizer
