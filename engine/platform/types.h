//-----------------------------------------------------------------------------
// Basic types shared by every engine folder.
//
// Sizes are fixed: file and wire formats are byte-exact, so a type that lands
// in a file or a packet is always spelled with one of these.
//-----------------------------------------------------------------------------
#ifndef _EF_TYPES_H_
#define _EF_TYPES_H_

#include <cstddef>
#include <cstdint>

typedef int8_t    S8;
typedef uint8_t   U8;
typedef int16_t   S16;
typedef uint16_t  U16;
typedef int32_t   S32;
typedef uint32_t  U32;
typedef int64_t   S64;
typedef uint64_t  U64;
typedef float     F32;
typedef double    F64;
typedef char      UTF8;
typedef size_t    dsize_t;

static const F32 F32_MAX = 3.402823466e+38F;
static const F32 F32_MIN = 1.175494351e-38F;
static const S32 S32_MAX = 0x7FFFFFFF;
static const U32 U32_MAX = 0xFFFFFFFFu;

/// Number of elements of a fixed array.
template <class T, size_t N> constexpr size_t dArraySize(const T (&)[N]) { return N; }

/// Smallest power of two not below v (v = 0 gives 1).
inline U32 getNextPow2(U32 v)
{
   U32 p = 1;
   while (p < v && p)
      p <<= 1;
   return p;
}

/// Base-2 logarithm of a power of two.
inline U32 getBinLog2(U32 v)
{
   U32 n = 0;
   while (v > 1) { v >>= 1; n++; }
   return n;
}

inline bool isPow2(U32 v) { return v && (v & (v - 1)) == 0; }

template <class T> inline T getMin(T a, T b) { return a < b ? a : b; }
template <class T> inline T getMax(T a, T b) { return a > b ? a : b; }

#endif // _EF_TYPES_H_
