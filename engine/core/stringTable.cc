//-----------------------------------------------------------------------------
// The global string table.
//-----------------------------------------------------------------------------
#include "core/stringTable.h"
#include "platform/platform.h"

_StringTable *StringTable = nullptr;

// Counts creations and destructions of the table, so a cache of entries
// can tell that the entries it holds belong to a table that is gone.
U32 _StringTable::sGeneration = 1;

static bool sgInitTable = true;
static U8   sgHashTable[256];

// Entry c is the low byte of the square of c with 'A'..'Z' folded to lower
// case, so strings differing only in ASCII case hash alike.
static void initHashTable()
{
   for (U32 c = 0; c < 256; c++)
   {
      U32 l = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
      sgHashTable[c] = U8(l * l);
   }
   sgInitTable = false;
}

U32 _StringTable::hashString(const char *str)
{
   if (sgInitTable)
      initHashTable();
   U32 h = 0;
   for (const U8 *p = reinterpret_cast<const U8 *>(str); *p; p++)
      h = (h << 1) ^ sgHashTable[*p];
   return h;
}

U32 _StringTable::hashStringn(const char *str, S32 len)
{
   if (sgInitTable)
      initHashTable();
   U32 h = 0;
   const U8 *p = reinterpret_cast<const U8 *>(str);
   for (S32 i = 0; i < len && p[i]; i++)
      h = (h << 1) ^ sgHashTable[p[i]];
   return h;
}

// A multiply-and-xor over the folded bytes, with a final mix so the low
// bits a bucket index depends on carry every character. A run of digits at
// the end is added as its number after the mix instead: numbered names
// ("cell1", "cell2", ...) then fall in neighbouring buckets, and walking
// through them in order walks memory in order.
namespace
{
inline U32 foldByte(U8 c) { return (c >= 'A' && c <= 'Z') ? U32(c) + ('a' - 'A') : U32(c); }

inline U32 finishHash(U32 h)
{
   h ^= h >> 16;
   h *= 0x7feb352dU;
   h ^= h >> 15;
   h *= 0x846ca68bU;
   h ^= h >> 16;
   return h;
}

// At most len characters of str (len < 0: all of them); *outLen, when
// given, receives the number of characters hashed.
inline U32 spreadHash(const U8 *p, S32 len, dsize_t *outLen = nullptr)
{
   const U32 Prime = 16777619U;
   U32 h = 2166136261U;
   U32 num = 0, digits = 0;
   S32 i = 0;
   for (; (len < 0 || i < len) && p[i]; i++)
   {
      const U32 c = p[i];
      if (c - '0' < 10 && digits < 9)
      {
         num = num * 10 + (c - '0');
         digits++;
         continue;
      }
      if (digits)
      {
         h = (h ^ num) * Prime;
         h = (h ^ digits) * Prime;
         num = digits = 0;
      }
      h = (h ^ foldByte(U8(c))) * Prime;
   }
   if (outLen)
      *outLen = dsize_t(i);
   return finishHash(h ^ (digits << 24)) + num;
}

// Equal text, or equal ignoring ASCII case: bytes are folded only where they
// differ, as an interned name is mostly looked up in its own spelling.
inline bool sameText(const char *a, const char *b, bool caseSens)
{
   for (;; a++, b++)
   {
      const U8 ca = U8(*a), cb = U8(*b);
      if (ca == cb)
      {
         if (!ca)
            return true;
         continue;
      }
      if (caseSens || foldByte(ca) != foldByte(cb))
         return false;
   }
}

U64 magicFor(U32 buckets)
{
   return ~U64(0) / buckets + 1;
}
} // namespace

U32 _StringTable::bucketHash(const char *str)
{
   return spreadHash(reinterpret_cast<const U8 *>(str), -1);
}

U32 _StringTable::bucketHashn(const char *str, S32 len)
{
   return spreadHash(reinterpret_cast<const U8 *>(str), len < 0 ? 0 : len);
}

_StringTable::_StringTable()
   : buckets(nullptr), numBuckets(csm_stInitSize), bucketMagic(magicFor(csm_stInitSize)), itemCount(0), mempool(16376)
{
   buckets = static_cast<Node **>(dMalloc(numBuckets * sizeof(Node *)));
   for (U32 i = 0; i < numBuckets; i++)
      buckets[i] = nullptr;
}

_StringTable::~_StringTable()
{
   dFree(buckets);
}

void _StringTable::create()
{
   if (!StringTable)
   {
      StringTable = new (__FILE_NAME__, __LINE__) _StringTable;
      sGeneration++;
   }
}

void _StringTable::destroy()
{
   delete StringTable;
   StringTable = nullptr;
   sGeneration++;
}

//-----------------------------------------------------------------------------
// A new string is appended at the end of its chain, so a case-insensitive
// search finds the earliest spelling first. Nodes are taken before their
// characters and the character run is rounded up to 8 bytes, which keeps
// every node pointer-aligned inside the chunker's 4-byte-rounded blocks.
//-----------------------------------------------------------------------------
StringTableEntry _StringTable::insert(const char *val, const bool caseSens)
{
   if (!val)
      val = "";
   dsize_t len = 0;
   const U32 hash = spreadHash(reinterpret_cast<const U8 *>(val), -1, &len);
   Node **walk = &buckets[bucketOf(hash)];
   for (; *walk; walk = &(*walk)->next)
   {
      // An interned string handed back in is found by its address, unless
      // an earlier spelling comes first.
      // The same spelling is told by its bytes at once; another case
      // spelling of a case-insensitive name takes the folding compare.
      const Node *n = *walk;
      if (n->val == val)
         return n->val;
      if (n->hash == hash && n->len == len &&
          (__builtin_memcmp(n->val, val, len) == 0 || (!caseSens && sameText(n->val, val, false))))
         return n->val;
   }
   Node *node = static_cast<Node *>(mempool.alloc(sizeof(Node)));
   node->next = nullptr;
   node->hash = hash;
   node->len = U32(len);
   node->val = static_cast<char *>(mempool.alloc(S32((len + 1 + 7) & ~dsize_t(7))));
   dMemcpy(node->val, val, len + 1);
   *walk = node;
   itemCount++;
   if (itemCount > 2 * numBuckets)
      resize(4 * numBuckets - 1);
   return node->val;
}

StringTableEntry _StringTable::lookup(const char *val, const bool caseSens)
{
   if (!val)
      return nullptr;
   const U32 hash = bucketHash(val);
   for (Node *n = buckets[bucketOf(hash)]; n; n = n->next)
      if (n->val == val || (n->hash == hash && sameText(n->val, val, caseSens)))
         return n->val;
   return nullptr;
}

// The stored string must end where the segment ends: "foo" never resolves to
// an interned "foobar" that happens to share its bucket.
StringTableEntry _StringTable::lookupn(const char *val, S32 len, const bool caseSens)
{
   if (!val || len < 0)
      return nullptr;
   // A segment never runs past val's own terminator.
   S32 segLen = 0;
   while (segLen < len && val[segLen])
      segLen++;
   len = segLen;
   const U32 hash = bucketHashn(val, len);
   for (Node *n = buckets[bucketOf(hash)]; n; n = n->next)
   {
      if (n->hash != hash)
         continue;
      const bool same = caseSens ? dStrncmp(n->val, val, len) == 0 : dStrnicmp(n->val, val, len) == 0;
      if (same && n->val[len] == '\0')
         return n->val;
   }
   return nullptr;
}

//-----------------------------------------------------------------------------
// Collecting onto the front of one list and then pushing onto the front of
// each new bucket leaves every new bucket in collection order: old bucket
// index, then old chain order.
//-----------------------------------------------------------------------------
void _StringTable::resize(const U32 newSize)
{
   if (newSize == 0)
      return;
   Node *head = nullptr;
   for (U32 i = 0; i < numBuckets; i++)
   {
      Node *walk = buckets[i];
      while (walk)
      {
         Node *next = walk->next;
         walk->next = head;
         head = walk;
         walk = next;
      }
   }
   buckets = static_cast<Node **>(dRealloc(buckets, newSize * sizeof(Node *)));
   for (U32 i = 0; i < newSize; i++)
      buckets[i] = nullptr;
   numBuckets = newSize;
   bucketMagic = magicFor(newSize);
   while (head)
   {
      Node *next = head->next;
      Node **bucket = &buckets[bucketOf(head->hash)];
      head->next = *bucket;
      *bucket = head;
      head = next;
   }
}
