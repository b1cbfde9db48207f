//-----------------------------------------------------------------------------
// BitSet32: a 32-bit set of flags with named set, clear and test operations.
//
// Object flags, network flags and console conversion flags are all held in
// one of these; it converts to and from a plain U32 so it can be stored and
// streamed as one.
//-----------------------------------------------------------------------------
#ifndef _EF_BITSET_H_
#define _EF_BITSET_H_

#include "platform/types.h"

class BitSet32
{
 private:
   U32 mbits;

 public:
   BitSet32() : mbits(0) {}
   BitSet32(const U32 in_mask) : mbits(in_mask) {}

   operator U32() const          { return mbits; }
   U32  getMask() const          { return mbits; }
   void set()                    { mbits = 0xFFFFFFFFu; }                 // every bit
   void set(const U32 m)         { mbits |= m; }                          // the bits of m
   void set(const U32 m, bool b) { mbits = b ? (mbits | m) : (mbits & ~m); }
   void clear()                  { mbits = 0; }                           // every bit
   void clear(const U32 m)       { mbits &= ~m; }                         // the bits of m
   void toggle(const U32 m)      { mbits ^= m; }
   bool test(const U32 m) const  { return (mbits & m) != 0; }             // any bit of m
   bool testStrict(const U32 m) const { return (mbits & m) == m; }        // every bit of m

   BitSet32 &operator=(const U32 m)  { mbits = m; return *this; }
   BitSet32 &operator|=(const U32 m) { mbits |= m; return *this; }
   BitSet32 &operator&=(const U32 m) { mbits &= m; return *this; }
   BitSet32 &operator^=(const U32 m) { mbits ^= m; return *this; }
};

#endif // _EF_BITSET_H_
