//-----------------------------------------------------------------------------
// Vector<T>: the engine's growable array.
//
// Storage is raw memory from the engine heap; every change of size goes
// through VectorResize, which rounds the capacity up to a multiple of 16
// elements. Growth past the capacity takes at least half as much again, so
// appending one element at a time costs amortised constant time. Elements are constructed and destroyed in place, so the array may
// hold any copyable type.
//-----------------------------------------------------------------------------
#ifndef _EF_TVECTOR_H_
#define _EF_TVECTOR_H_

#include <new>
#include <type_traits>
#include <utility>
#include "platform/platform.h"

/// Grows or shrinks raw array storage; a size the heap cannot give ends the
/// process there, so the result is always true.
bool VectorResize(U32 *aSize, U32 *aCount, void **arrayPtr, U32 newCount, U32 elemSize);

template <class T>
class Vector
{
 protected:
   U32 mElementCount;   ///< elements in use
   U32 mArraySize;      ///< capacity
   T  *mArray;          ///< storage

   bool resize(U32 newCount);  // raw storage change; does not construct

 public:
   typedef T        value_type;
   typedef T       *iterator;
   typedef const T *const_iterator;

   Vector(U32 initialSize = 0);
   Vector(const Vector &p);
   ~Vector();
   Vector &operator=(const Vector &p);

   iterator       begin()       { return mArray; }
   const_iterator begin() const { return mArray; }
   iterator       end()         { return mArray + mElementCount; }
   const_iterator end() const   { return mArray + mElementCount; }

   U32  size() const      { return mElementCount; }
   bool empty() const     { return mElementCount == 0; }
   U32  memSize() const   { return mArraySize; }
   T   *address() const   { return mArray; }

   T       &operator[](U32 i)       { return mArray[i]; }
   const T &operator[](U32 i) const { return mArray[i]; }
   T       &first()                 { return mArray[0]; }
   T       &last()                  { return mArray[mElementCount - 1]; }
   const T &first() const           { return mArray[0]; }
   const T &last() const            { return mArray[mElementCount - 1]; }
   T       &front()                 { return first(); }
   T       &back()                  { return last(); }

   void push_back(const T &x);                  // append a copy
   void push_front(const T &x);                 // insert a copy at 0
   void pop_back();                             // drop the last
   void pop_front();                            // drop the first
   void insert(U32 index);                      // default element at index
   void insert(U32 index, const T &x);          // copy at index
   void erase(U32 index);                       // remove, keeping order
   void erase_fast(U32 index);                  // remove by moving the last in
   void erase(iterator it) { erase(U32(it - mArray)); }
   void increment(U32 delta = 1);               // grow by delta default elements
   void decrement(U32 delta = 1);               // shrink by delta
   void setSize(U32 count);                     // grow or shrink to count
   void reserve(U32 count);                     // capacity of at least count
   void clear();                                // count 0; frees the storage
   void compact();                              // capacity = count
   S32  find_next(const T &x, U32 start = 0) const; // index or -1
   bool contains(const T &x) const { return find_next(x) >= 0; }
   void sort(S32 (*compare)(const T *a, const T *b));
};

template <class T> inline Vector<T>::Vector(U32 initialSize) : mElementCount(0), mArraySize(0), mArray(nullptr)
{
   if (initialSize)
      reserve(initialSize);
}

template <class T> inline Vector<T>::Vector(const Vector &p) : mElementCount(0), mArraySize(0), mArray(nullptr)
{
   *this = p;
}

template <class T> inline Vector<T>::~Vector()
{
   clear();
}

template <class T> inline Vector<T> &Vector<T>::operator=(const Vector &p)
{
   if (this == &p)
      return *this;
   clear();
   reserve(p.mElementCount);
   for (U32 i = 0; i < p.mElementCount; i++)
      new (&mArray[i]) T(p.mArray[i]);
   mElementCount = p.mElementCount;
   return *this;
}

template <class T> inline bool Vector<T>::resize(U32 newCount)
{
   void *p = mArray;
   bool ok = VectorResize(&mArraySize, &mElementCount, &p, newCount, sizeof(T));
   mArray = static_cast<T *>(p);
   return ok;
}

template <class T> inline void Vector<T>::reserve(U32 count)
{
   if (count <= mArraySize)
      return;
   // Growing takes at least half the capacity again, so an array grown one
   // element at a time moves its elements a bounded number of times per
   // element and never holds more than about half its count spare.
   U64 grown = U64(mArraySize) + mArraySize / 2;
   if (grown > count)
      count = grown < 0xFFFFFFF0u ? U32(grown) : 0xFFFFFFF0u;
   U32 keep = mElementCount;
   if (!std::is_trivially_copyable<T>::value && mElementCount)
   {
      // Move elements by hand into new storage so non-trivial types stay valid.
      Vector<T> tmp;
      const U64 cap = (U64(count) + 15) & ~U64(15);   // an impossible size ends the process in the heap
      tmp.mArray = static_cast<T *>(dMalloc(dsize_t(cap * sizeof(T))));
      tmp.mArraySize = U32(cap);
      for (U32 i = 0; i < mElementCount; i++)
      {
         new (&tmp.mArray[i]) T(std::move(mArray[i]));
         mArray[i].~T();
      }
      dFree(mArray);
      mArray = tmp.mArray;
      mArraySize = tmp.mArraySize;
      tmp.mArray = nullptr;
      tmp.mArraySize = 0;
      mElementCount = keep;
      return;
   }
   resize(count);
   mElementCount = keep;
}

template <class T> inline void Vector<T>::increment(U32 delta)
{
   reserve(mElementCount + delta);
   for (U32 i = 0; i < delta; i++)
      new (&mArray[mElementCount + i]) T();
   mElementCount += delta;
}

template <class T> inline void Vector<T>::decrement(U32 delta)
{
   if (delta > mElementCount)
      delta = mElementCount;
   for (U32 i = mElementCount - delta; i < mElementCount; i++)
      mArray[i].~T();
   mElementCount -= delta;
}

template <class T> inline void Vector<T>::setSize(U32 count)
{
   if (count > mElementCount)
      increment(count - mElementCount);
   else
      decrement(mElementCount - count);
}

template <class T> inline void Vector<T>::push_back(const T &x)
{
   if (mElementCount == mArraySize)
   {
      T copy(x);   // x may live inside the array that is about to move
      reserve(mElementCount + 1);
      new (&mArray[mElementCount++]) T(std::move(copy));
      return;
   }
   new (&mArray[mElementCount++]) T(x);
}

template <class T> inline void Vector<T>::insert(U32 index, const T &x)
{
   T copy(x);
   reserve(mElementCount + 1);
   if (index < mElementCount)
   {
      new (&mArray[mElementCount]) T(std::move(mArray[mElementCount - 1]));
      for (U32 i = mElementCount - 1; i > index; i--)
         mArray[i] = std::move(mArray[i - 1]);
      mArray[index] = std::move(copy);
   }
   else
      new (&mArray[mElementCount]) T(std::move(copy));
   mElementCount++;
}

template <class T> inline void Vector<T>::insert(U32 index) { insert(index, T()); }
template <class T> inline void Vector<T>::push_front(const T &x) { insert(0, x); }
template <class T> inline void Vector<T>::pop_back() { decrement(1); }
template <class T> inline void Vector<T>::pop_front() { erase(U32(0)); }

template <class T> inline void Vector<T>::erase(U32 index)
{
   for (U32 i = index; i + 1 < mElementCount; i++)
      mArray[i] = std::move(mArray[i + 1]);
   decrement(1);
}

template <class T> inline void Vector<T>::erase_fast(U32 index)
{
   if (index + 1 < mElementCount)
      mArray[index] = std::move(mArray[mElementCount - 1]);
   decrement(1);
}

template <class T> inline void Vector<T>::clear()
{
   decrement(mElementCount);
   if (mArray)
   {
      dFree(mArray);
      mArray = nullptr;
   }
   mArraySize = 0;
}

template <class T> inline void Vector<T>::compact()
{
   if (mElementCount == 0)
      clear();
}

template <class T> inline S32 Vector<T>::find_next(const T &x, U32 start) const
{
   for (U32 i = start; i < mElementCount; i++)
      if (mArray[i] == x)
         return S32(i);
   return -1;
}

template <class T> inline void Vector<T>::sort(S32 (*compare)(const T *a, const T *b))
{
   dQsort(mArray, mElementCount, sizeof(T), reinterpret_cast<S32 (*)(const void *, const void *)>(compare));
}

#endif // _EF_TVECTOR_H_
