//-----------------------------------------------------------------------------
// HuffmanProcessor: tree build, code generation, coded string reading and
// writing.
//-----------------------------------------------------------------------------
#include "core/huffmanProcessor.h"
#include "core/bitStream.h"
#include "platform/platform.h"

HuffmanProcessor HuffmanProcessor::g_huffProcessor;

// Frequencies of each byte value in typical script, name and chat text.
// The code is built from these, so changing one entry changes what goes on
// the wire: both ends must hold the same table.
const U32 HuffmanProcessor::csm_charFreqs[256] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,  329,   21,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
   2809,   68,    0,   27,    0,   58,    3,   62,    4,    7,    0,    0,   15,   65,  554,    3,
    394,  404,  189,  117,   30,   51,   27,   15,   34,   32,   80,    1,  142,    3,  142,   39,
      0,  144,  125,   44,  122,  275,   70,  135,   61,  127,    8,   12,  113,  246,  122,   36,
    185,    1,  149,  309,  335,   12,   11,   14,   54,  151,    0,    0,    2,    0,    0,  211,
      0, 2090,  344,  736,  993, 2872,  701,  605,  646, 1552,  328,  305, 1240,  735, 1533, 1713,
    562,    3, 1775, 1149, 1469,  979,  407,  553,   59,  279,   31,    0,    0,    0,   68,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
};

//-----------------------------------------------------------------------------
// Tree build
//
// The two-smallest scan, the tie rule (the entry met first wins) and the
// placement of the merged node fix the shape of the tree, and so the codes;
// they must stay exactly as they are for peers to understand each other.
//-----------------------------------------------------------------------------

void HuffmanProcessor::buildTables()
{
   m_tablesBuilt = true;

   m_huffLeaves.setSize(256);
   for (U32 i = 0; i < 256; i++)
   {
      HuffLeaf &rLeaf = m_huffLeaves[i];
      rLeaf.pop     = csm_charFreqs[i] + 1 + (dIsalnum(char(i)) ? 1 : 0);
      rLeaf.symbol  = U8(i);
      rLeaf.numBits = 0;
      rLeaf.code    = 0;
   }

   // 255 merges plus the root slot fill exactly the reserved 256 nodes, so
   // the node pointers held in the work list never move.
   m_huffNodes.clear();
   m_huffNodes.reserve(256);
   m_huffNodes.increment();

   HuffWrap wraps[256];
   for (U32 i = 0; i < 256; i++)
      wraps[i].set(&m_huffLeaves[i]);

   S32 currWraps = 256;
   while (currWraps != 1)
   {
      U32 min1 = 0xFFFFFFFE, min2 = 0xFFFFFFFF;
      S32 index1 = -1, index2 = -1;
      for (S32 i = 0; i < currWraps; i++)
      {
         U32 pop = wraps[i].getPop();
         if (pop < min1)
         {
            min2   = min1;
            index2 = index1;
            min1   = pop;
            index1 = i;
         }
         else if (pop < min2)
         {
            min2   = pop;
            index2 = i;
         }
      }

      m_huffNodes.increment();
      HuffNode &rNode = m_huffNodes.last();
      rNode.pop    = wraps[index1].getPop() + wraps[index2].getPop();
      rNode.index0 = determineIndex(wraps[index1]);
      rNode.index1 = determineIndex(wraps[index2]);

      S32 mergeIndex = index1 < index2 ? index1 : index2;
      S32 nukeIndex  = index1 > index2 ? index1 : index2;
      wraps[mergeIndex].set(&rNode);
      if (index2 != currWraps - 1)
         wraps[nukeIndex] = wraps[currWraps - 1];
      currWraps--;
   }

   m_huffNodes[0] = *wraps[0].pNode;

   // Codes come from walking the finished tree over a small scratch stream.
   U8 scratch[4] = {0, 0, 0, 0};
   BitStream bs(scratch, sizeof(scratch));
   generateCodes(bs, 0, 0);
}

S16 HuffmanProcessor::determineIndex(HuffWrap &rWrap)
{
   if (rWrap.pLeaf)
      return S16(-((rWrap.pLeaf - m_huffLeaves.address()) + 1));
   return S16(rWrap.pNode - m_huffNodes.address());
}

void HuffmanProcessor::generateCodes(BitStream &rBS, S32 index, S32 depth)
{
   if (index < 0)
   {
      HuffLeaf &rLeaf = m_huffLeaves[-(index + 1)];
      const U8 *bits  = rBS.getBuffer();
      U32 code = U32(bits[0]) | (U32(bits[1]) << 8) | (U32(bits[2]) << 16) | (U32(bits[3]) << 24);
      // The scratch stream may still hold bits of a deeper, earlier path
      // above this code's length; only the low numBits belong to it.
      rLeaf.code    = depth >= 32 ? code : code & ((1u << depth) - 1);
      rLeaf.numBits = U8(depth);
      return;
   }

   HuffNode &rNode = m_huffNodes[index];
   S32 pos = rBS.getCurPos();

   rBS.writeFlag(false);
   generateCodes(rBS, rNode.index0, depth + 1);
   rBS.setCurPos(pos);

   rBS.writeFlag(true);
   generateCodes(rBS, rNode.index1, depth + 1);
   rBS.setCurPos(pos);
}

const HuffmanProcessor::HuffLeaf &HuffmanProcessor::getLeaf(U8 symbol)
{
   if (!m_tablesBuilt)
      buildTables();
   return m_huffLeaves[symbol];
}

//-----------------------------------------------------------------------------
// Coded strings: a flag (set when coded), an 8-bit length, then either each
// byte's code or the raw bytes.
//-----------------------------------------------------------------------------

bool HuffmanProcessor::readHuffBuffer(BitStream *pStream, char *out_pBuffer)
{
   if (!m_tablesBuilt)
      buildTables();

   if (pStream->readFlag())
   {
      S32 len = pStream->readInt(8);
      for (S32 i = 0; i < len; i++)
      {
         // The tree is full, so every walk ends at a leaf within 16 steps,
         // even when the stream has run dry and reads give 0.
         S32 index = 0;
         while (index >= 0)
            index = pStream->readFlag() ? m_huffNodes[index].index1 : m_huffNodes[index].index0;
         out_pBuffer[i] = char(m_huffLeaves[-(index + 1)].symbol);
      }
      out_pBuffer[len] = '\0';
   }
   else
   {
      S32 len = pStream->readInt(8);
      // A read past the end transfers nothing; the cleared bytes keep the
      // result a plain (empty) string then.
      dMemset(out_pBuffer, 0, len);
      pStream->read(len, out_pBuffer);
      out_pBuffer[len] = '\0';
   }
   return true;
}

bool HuffmanProcessor::writeHuffBuffer(BitStream *pStream, const char *out_pBuffer, S32 maxLen)
{
   if (out_pBuffer == nullptr)
   {
      pStream->writeFlag(false);
      pStream->writeInt(0, 8);
      return true;
   }

   if (!m_tablesBuilt)
      buildTables();

   // The length travels in 8 bits; a longer limit would send a wrong length.
   if (maxLen > 255)
      maxLen = 255;
   if (maxLen < 0)
      maxLen = 0;
   S32 len = S32(dStrlen(out_pBuffer));
   if (len > maxLen)
      len = maxLen;

   S32 numBits = 0;
   for (S32 i = 0; i < len; i++)
      numBits += m_huffLeaves[U8(out_pBuffer[i])].numBits;

   if (numBits >= len * 8)
   {
      pStream->writeFlag(false);
      pStream->writeInt(len, 8);
      pStream->write(len, out_pBuffer);
   }
   else
   {
      pStream->writeFlag(true);
      pStream->writeInt(len, 8);
      for (S32 i = 0; i < len; i++)
      {
         const HuffLeaf &rLeaf = m_huffLeaves[U8(out_pBuffer[i])];
         pStream->writeInt(S32(rLeaf.code), rLeaf.numBits);
      }
   }
   return true;
}
