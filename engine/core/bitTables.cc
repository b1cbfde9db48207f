//-----------------------------------------------------------------------------
// BitTables
//-----------------------------------------------------------------------------
#include "core/bitTables.h"

bool BitTables::mTablesBuilt = false;
U8   BitTables::mNumOn[256];
U8   BitTables::mWhichOn[256][8];
U8   BitTables::mHighBit[256];

BitTables BitTables::smBuilder;

BitTables::BitTables()
{
   // A later BitTables object finds the flag set and leaves the filled tables alone.
   if (mTablesBuilt)
      return;
   mTablesBuilt = true;

   for (U32 b = 0; b < 256; b++)
   {
      U8 count = 0, high = 0;
      // Going upward makes the last set bit found the highest: 0x14 gives the row 2, 4, a count of
      // 2 and a high of 5.
      for (U8 bit = 0; bit < 8; bit++)
         if (b & (1u << bit))
         {
            mWhichOn[b][count++] = bit;
            high = bit + 1;
         }
      for (U8 k = count; k < 8; k++)
         mWhichOn[b][k] = 0;
      mNumOn[b]   = count;
      mHighBit[b] = high;
   }
}
