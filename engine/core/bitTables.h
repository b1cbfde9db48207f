//-----------------------------------------------------------------------------
// BitTables: lookup tables on byte values, built once at start-up.
//
// Code that walks bit masks (ghost and update masks on the network side)
// counts and finds set bits a byte at a time through these.
//-----------------------------------------------------------------------------
#ifndef _EF_BITTABLES_H_
#define _EF_BITTABLES_H_

#include "platform/types.h"

class BitTables
{
   static bool mTablesBuilt;        ///< the tables are filled
   static U8   mNumOn[256];         ///< set bits of each byte value
   static U8   mWhichOn[256][8];    ///< index (0-7) of the k-th set bit, from bit 0
   static U8   mHighBit[256];       ///< index of the highest set bit plus one; 0 for 0

   static BitTables smBuilder;      ///< fills the tables during static start-up

 public:
   BitTables();                     // fills the tables once

   static U8 numOn(U8 b)            { return mNumOn[b]; }
   static U8 whichOn(U8 b, U8 k)    { return mWhichOn[b][k]; }   // k below numOn(b)
   static U8 highBit(U8 b)          { return mHighBit[b]; }
};

#endif // _EF_BITTABLES_H_
