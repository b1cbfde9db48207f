//-----------------------------------------------------------------------------
// HuffmanProcessor: the fixed Huffman code for strings sent on bit streams.
//
// The code is built once, on first use, from a built-in table of byte
// frequencies measured on typical script and chat text. Both ends of a
// connection build the same tree from the same table, so the code itself is
// never transmitted. A string whose codes would not be shorter than its raw
// bytes is sent raw instead.
//-----------------------------------------------------------------------------
#ifndef _EF_HUFFMANPROCESSOR_H_
#define _EF_HUFFMANPROCESSOR_H_

#include "platform/types.h"
#include "core/tVector.h"

class BitStream;

class HuffmanProcessor
{
 public:
   /// A byte value and its code.
   struct HuffLeaf
   {
      U32 pop;       ///< weight
      U8  numBits;   ///< code length
      U8  symbol;    ///< byte value
      U32 code;      ///< the code's bits in stream order, first bit in bit 0
   };

   /// An inner node; a child index >= 0 is a node, < 0 is leaf -(index + 1).
   struct HuffNode
   {
      U32 pop;
      S16 index0;    ///< child for a 0 bit
      S16 index1;    ///< child for a 1 bit
   };

   /// A work-list entry during the build: exactly one pointer is set.
   struct HuffWrap
   {
      HuffNode *pNode;
      HuffLeaf *pLeaf;

      void set(HuffLeaf *in_leaf) { pLeaf = in_leaf; pNode = nullptr; }
      void set(HuffNode *in_node) { pLeaf = nullptr; pNode = in_node; }
      U32  getPop() const         { return pNode ? pNode->pop : pLeaf->pop; }
   };

   static const U32 csm_charFreqs[256];      ///< byte frequencies the code is built from
   static HuffmanProcessor g_huffProcessor;  ///< the one instance

   HuffmanProcessor() : m_tablesBuilt(false) {}

   bool readHuffBuffer(BitStream *pStream, char *out_pBuffer);                   // one string; out holds 256 characters
   bool writeHuffBuffer(BitStream *pStream, const char *out_pBuffer, S32 maxLen); // coded or raw, whichever is shorter

   const HuffLeaf &getLeaf(U8 symbol);       // the code of one byte value (builds the tables)

 private:
   bool             m_tablesBuilt;
   Vector<HuffNode> m_huffNodes;
   Vector<HuffLeaf> m_huffLeaves;

   void buildTables();                                      // the tree and every leaf's code
   void generateCodes(BitStream &rBS, S32 index, S32 depth); // walk the tree, record each leaf's path
   S16  determineIndex(HuffWrap &rWrap);                    // child index of a work-list entry
};

#endif // _EF_HUFFMANPROCESSOR_H_
