//-----------------------------------------------------------------------------
// The script system's run-time tables: namespaces (function names to native
// callbacks or compiled script functions, chained to a parent for
// inheritance), variable dictionaries (the globals and one per call frame)
// and the evaluation state that owns them. Packages are sets of function
// definitions switched on and off by relinking namespaces.
//
// Every name here is a StringTableEntry interned without regard to case, so
// names are compared and hashed by pointer.
//-----------------------------------------------------------------------------
#ifndef _EF_CONSOLEINTERNAL_H_
#define _EF_CONSOLEINTERNAL_H_

#include "console/console.h"
#include "core/tVector.h"
#include "core/dataChunker.h"
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

class ExprEvalState;
class CodeBlock;

// The few small steps every script call takes are meant to become part of
// the interpreter's loop, which is too large for the compiler to take them
// in on its own.
#if defined(__GNUC__)
#define EF_CALL_INLINE inline __attribute__((always_inline))
#else
#define EF_CALL_INLINE inline
#endif

/// The shared empty-string marker of dictionary entries with no text.
extern char *typeValueEmpty;
class Stream;

/// Address hash of an interned name.
inline U32 HashPointer(StringTableEntry ptr) { return U32((uintptr_t(ptr) >> 2) & 0xFFFFFFFFu); }

//------------------------------------------------------------------------------
class Namespace
{
   enum { MaxActivePackages = 512 };

   static DataChunker mCacheAllocator;
   static DataChunker mAllocator;
   static U32         mCacheSequence;
   static Namespace  *mNamespaceList;
   static Namespace  *mGlobalNamespace;
   static StringTableEntry mActivePackages[MaxActivePackages];
   static U32         mNumActivePackages;
   static U32         mOldNumActivePackages;
   static Namespace **mNamespaceIndex;      // every namespace by name and package
   static U32         mNamespaceIndexSize;  // buckets, a power of two
   static U32         mNamespaceCount;

 public:
   /// Bumped by every change that can alter what lookup answers for any
   /// namespace (entries added, lists swapped, parents changed, caches
   /// trashed), so a remembered answer knows when it may be stale.
   static U32         mLookupSequence;
   StringTableEntry mName;       ///< null for the global namespace
   StringTableEntry mPackage;    ///< null for ordinary namespaces
   Namespace       *mParent;     ///< searched when a name is not found here
   Namespace       *mNext;       ///< list of all namespaces
   U32              mRefCountToParent;

   struct Entry
   {
      enum Type
      {
         InvalidFunctionType = -1,
         ScriptFunctionType  = 0,
         StringCallbackType,
         IntCallbackType,
         FloatCallbackType,
         VoidCallbackType,
         BoolCallbackType,
      };

      Namespace       *mNamespace;       ///< whose list holds the entry
      Entry           *mNext;
      StringTableEntry mFunctionName;
      S32              mType;
      S32              mMinArgs;
      S32              mMaxArgs;
      const char      *mUsage;
      CodeBlock       *mCode;            ///< one reference held while set
      U32              mFunctionOffset;  ///< 0: declared without a body
      union
      {
         StringCallback mStringCallbackFunc;
         IntCallback    mIntCallbackFunc;
         VoidCallback   mVoidCallbackFunc;
         FloatCallback  mFloatCallbackFunc;
         BoolCallback   mBoolCallbackFunc;
      } cb;

      Entry();
      void        clear();                                             // release the code reference
      const char *execute(S32 argc, const char **argv, ExprEvalState *state); // run; result text
   };

   Entry   *mEntryList;        ///< functions defined here, newest first
   Entry  **mEntryIndex;       ///< the list's entries by name (open addressing; null when empty)
   U32      mEntryIndexSize;   ///< slots of mEntryIndex, a power of two
   U32      mEntryCount;       ///< entries in mEntryList
   Entry  **mHashTable;        ///< lookup cache over this namespace and its parents
   U32      mHashSize;
   U32      mHashCount;        ///< occupied slots of mHashTable
   U32      mHashSequence;     ///< mCacheSequence when the cache was built
   bool     mHashOwned;        ///< mHashTable built for this namespace, not shared with its parent
   U32      mChildCount;       ///< namespaces whose mParent this is
   Namespace *mNextInIndex;    ///< chain of the name and package index

   Namespace();

   void   addFunction(StringTableEntry name, CodeBlock *cb, U32 functionOffset);
   void   addCommand(StringTableEntry name, StringCallback, const char *usage, S32 minArgs, S32 maxArgs);
   void   addCommand(StringTableEntry name, IntCallback,    const char *usage, S32 minArgs, S32 maxArgs);
   void   addCommand(StringTableEntry name, FloatCallback,  const char *usage, S32 minArgs, S32 maxArgs);
   void   addCommand(StringTableEntry name, VoidCallback,   const char *usage, S32 minArgs, S32 maxArgs);
   void   addCommand(StringTableEntry name, BoolCallback,   const char *usage, S32 minArgs, S32 maxArgs);

   Entry *lookup(StringTableEntry name);           // through the cache
   Entry *lookupRecursive(StringTableEntry name);  // walking the parents
   Entry *createLocalEntry(StringTableEntry name); // this namespace's own entry, emptied
   Entry *findLocalEntry(StringTableEntry name);   // this namespace's own entry, or null
   void   getEntryList(Vector<Entry *> *vec);      // every visible entry, by name
   void   clearEntries();                          // release every entry's code reference
   bool   classLinkTo(Namespace *parent);          // false: refused (already linked elsewhere)
   Namespace *getParent() const { return mParent; }
   const char *getName() const  { return mName ? mName : ""; }

   static void       init();                       // create the global namespace
   static void       shutdown();                   // clearEntries on every namespace
   static Namespace *global();
   static Namespace *find(StringTableEntry name, StringTableEntry package = nullptr);
   static void       trashCache();                 // every cache rebuilds on its next lookup

   static bool isPackage(StringTableEntry name);
   static bool isPackageActive(StringTableEntry name);
   static void activatePackage(StringTableEntry name);
   static void deactivatePackage(StringTableEntry name);
   static void unlinkPackages();                   // deactivate all, remembering them
   static void relinkPackages();                   // activate the remembered ones again
   static U32  getActivePackageCount() { return mNumActivePackages; }

 private:
   void buildHashTable();
   void indexEntry(Entry *ent);                    // enter a new list entry in mEntryIndex
   void entryAdded(Entry *ent);                    // bring the caches up to date with a new entry
   void setParent(Namespace *parent);              // relink, keeping mChildCount true
   static void swapEntryLists(Namespace *a, Namespace *b);
};

//------------------------------------------------------------------------------
class Dictionary
{
 public:
   struct Entry
   {
      enum
      {
         TypeInternalInt    = -3,
         TypeInternalFloat  = -2,
         TypeInternalString = -1,
      };

      StringTableEntry name;      ///< with its leading $ or %
      Entry           *nextEntry;
      S32              type;      ///< <0: internal kinds; >=0: bound console type
      char            *sval;      ///< typeValueEmpty or a private buffer of bufferLen bytes
      U32              ival;
      F32              fval;
      U32              bufferLen;
      void            *dataPtr;   ///< native storage of a bound variable

      Entry(StringTableEntry name);
      ~Entry();
      EF_CALL_INLINE void reuse(StringTableEntry name) // as newly made, keeping a small text buffer
      {
         this->name = name;
         nextEntry = nullptr;
         type = TypeInternalString;
         if (bufferLen > KeptBufferLen)
            freeString();
         if (sval != typeValueEmpty)
            sval[0] = 0;
         ival = 0;
         fval = 0;
         dataPtr = nullptr;
      }
      enum { KeptBufferLen = 256 };                  ///< a text buffer up to this size stays with a reused entry

      U32         getIntValue() { return type >= 0 ? boundIntValue() : ival; }     // as the interpreter loads an integer
      F32         getFloatValue() { return type >= 0 ? boundFloatValue() : fval; } // as the interpreter loads a float
      U32         boundIntValue();                   // the integer of a bound variable's text
      F32         boundFloatValue();                 // the float of a bound variable's text
      const char *getStringValue();                  // as the interpreter loads a string
      void        setIntValue(U32 val)               // integer store (type -3)
      {
         if (type >= 0)
            return setBoundIntValue(val);
         ival = val;
         fval = F32(val);
         freeString();
         type = TypeInternalInt;
      }
      void        setFloatValue(F32 val)             // float store (type -2)
      {
         if (type >= 0)
            return setBoundFloatValue(val);
         fval = val;
         ival = truncateToU32(val);
         freeString();
         type = TypeInternalFloat;
      }
      void        setBoundIntValue(U32 val);         // a bound variable's integer store, through its text
      void        setBoundFloatValue(F32 val);       // a bound variable's float store, through its text

      /// A number's integer: defined for every float, where a plain cast is
      /// not. NaN, infinities and values beyond 64 bits give 0, as the
      /// interpreter and the compiler convert them, so a number held as text
      /// reads as the same integer as the number itself.
      static U32 truncateToU32(F64 value)
      {
#if defined(__x86_64__) || defined(_M_X64)
         // The processor's 64-bit truncation gives 2^63 for every value it
         // cannot hold (NaN included), whose low word is that same 0.
         return U32(U64(_mm_cvttsd_si64(_mm_set_sd(value))));
#else
         if (!(value > -9.2233720368547758e18 && value < 9.2233720368547758e18))
            return 0;
         return U32(U64(S64(value)));
#endif
      }
      void        setStringValue(const char *value); // text store; "" deletes a $ variable
      EF_CALL_INLINE void setNewLocalText(const char *value) // setStringValue of a local just made, from text elsewhere
      {
         if (!storePlainInteger(value))
            setStringValue(value);
      }

      /// Plain integer text (an optional minus and one to nine digits),
      /// not in this entry's own buffer, into the buffer the entry has (at
      /// least 16 bytes), copied and read in one pass, with the float dAtof
      /// gives (minus zero kept), as NumberText::toFloat has it. False, with
      /// nothing stored, for other text or no buffer of its own: the pass
      /// stops at the first other character.
      EF_CALL_INLINE bool storePlainInteger(const char *value)
      {
         if (sval == typeValueEmpty)
            return false;
         bool negative = value[0] == '-';
         U32 digitsValue = 0;
         U32 i = negative ? 1 : 0;
         U32 end = i + 9;
         sval[0] = value[0];
         for (; i < end; i++)
         {
            char c = value[i];
            if (c < '0' || c > '9')
               break;
            sval[i] = c;
            digitsValue = digitsValue * 10 + U32(c - '0');
         }
         U32 digits = i - (negative ? 1 : 0);
         if (value[i] || !digits)
            return false;
         sval[i] = 0;
         S32 plain = negative ? -S32(digitsValue) : S32(digitsValue);
         fval = (plain == 0 && negative) ? -0.0f : F32(plain);
         // Below 2^24 in size the float holds the integer exactly.
         ival = (plain > -16777216 && plain < 16777216) ? U32(plain) : truncateToU32(fval);
         type = TypeInternalString;
         return true;
      }
      void        freeString()                       // back to the empty marker
      {
         if (sval != typeValueEmpty)
            releaseString();
      }
      void        releaseString();                   // free the private buffer
      /// setNewLocalText of a local kept from the same function's last call:
      /// the value is replaced whole, as in a new entry.
      EF_CALL_INLINE void setKeptLocalText(const char *value)
      {
         if (bufferLen > KeptBufferLen)
            freeString();
         if (!storePlainInteger(value))
            setStringValue(value);
      }
   };

 private:
   S32            hashTableSize;
   S32            entryCount;
   Entry        **hashTable;
   U64            hashFactor;   ///< 2^64 / hashTableSize rounded up: the bucket by multiplication
   U32            filledBuckets;///< a bit per bucket an entry went into, while the table has 32 or fewer
   ExprEvalState *exprState;

   /// HashPointer(name) % hashTableSize, without a division: the low 64 bits
   /// of the factor times the hash, times the table size, have the
   /// remainder in their top 64 bits, exactly, for every 32-bit hash.
   U32 bucketOf(StringTableEntry name) const
   {
      U64 low = hashFactor * U64(HashPointer(name));
      return U32((unsigned __int128)low * U64(U32(hashTableSize)) >> 64);
   }
   enum { RecentSlots = 8 };
   Entry         *recent[RecentSlots];  ///< entries found lately, by name address; cleared as entries go

   // Names interned one after another lie a fixed stride apart, which a
   // few low address bits would map to the same slots; a multiplication
   // spreads them.
   static U32 recentSlot(StringTableEntry name) { return U32((uintptr_t(name) >> 3) ^ (uintptr_t(name) >> 6)) & (RecentSlots - 1); }
   void forgetRecent()
   {
      for (U32 i = 0; i < RecentSlots; i++)
         recent[i] = nullptr;
      // Most frames used a few slots: cleared without a call.
      if (slotsUsed <= 4)
      {
         slots[0] = nullptr;
         slots[1] = nullptr;
         slots[2] = nullptr;
         slots[3] = nullptr;
      }
      else
         dMemset(slots, 0, sizeof(slots[0]) * slotsUsed);
      slotsUsed = 0;
   }

 public:
   enum { LocalSlots = 32 };            ///< slot numbers a code block gives its local names
 private:
   // Entries found lately by the slot number code gave their name: a cache
   // over the table, cleared as entries go, as the recent entries are.
   Entry         *slots[LocalSlots];
   U32            slotsUsed;            ///< slots at or past this are all null
   void rememberSlot(U32 slot, Entry *e)
   {
      slots[slot] = e;
      if (slot >= slotsUsed)
         slotsUsed = slot + 1;
   }

 public:
   StringTableEntry scopeName;       ///< for a frame: the running function
   Namespace       *scopeNamespace;  ///< for a frame: where it was found
   CodeBlock       *code;
   U32              ip;
   Dictionary      *nextPooled;      ///< for a finished frame: the next one kept for reuse
   CodeBlock       *keptCode;        ///< for a kept frame: the block and function position it last ran
   U32              keptIp;

   Dictionary(ExprEvalState *state);
   ~Dictionary();

   Entry      *lookup(StringTableEntry name)             // null when missing
   {
      Entry *e = recent[recentSlot(name)];
      return (e && e->name == name) ? e : lookupInTable(name);
   }
   Entry      *lookupInTable(StringTableEntry name);     // lookup past the recent entries
   Entry      *slotEntry(U32 slot) const { return slots[slot]; } // what the slot remembers (may be null or stale by name)
   /// lookup and add of a local whose code gave its name that slot (below LocalSlots).
   Entry      *lookupSlot(StringTableEntry name, U32 slot)
   {
      Entry *e = slots[slot];
      if (e && e->name == name)
         return e;
      e = lookup(name);
      if (e)
         rememberSlot(slot, e);
      return e;
   }
   EF_CALL_INLINE Entry *addNewSlot(StringTableEntry name, U32 slot) // addNew, remembered by slot
   {
      Entry *e = addNew(name);
      rememberSlot(slot, e);
      return e;
   }
   Entry      *addSlot(StringTableEntry name, U32 slot)
   {
      Entry *e = slots[slot];
      if (e && e->name == name)
         return e;
      e = add(name);
      rememberSlot(slot, e);
      return e;
   }
   Entry      *add(StringTableEntry name)                // existing or new (type -1, "")
   {
      Entry *e = lookup(name);
      return e ? e : addNew(name);
   }
   EF_CALL_INLINE Entry *addNew(StringTableEntry name);  // add of a name not yet present
   Entry      *addNewSlow(StringTableEntry name);        // addNew when the table grows or nothing is pooled
   U32         recycleBucket(U32 i, Entry *&pool);       // one bucket's entries to the pool; how many
   bool        remove(Entry *);                          // unlink and free; false: not ours
   void        reset();                                  // free every entry
   void        recycle()                                 // empty, the entries kept for the next add
   {
      // A frame that made no variables has nothing to give back; a small
      // one of plain variables gives its few back here, visiting only the
      // buckets they went into.
      if (!entryCount && exprState)
         return;
      if (exprState && hashTableSize <= 32)
         recycleSmall();
      else
         recycleEntries();
   }
   inline void recycleSmall();                           // recycleEntries of a table of 32 buckets or fewer
   void        recycleEntries();

   const char *getVariable(StringTableEntry name, bool *entValid = nullptr);
   void        setVariable(StringTableEntry name, const char *value);
   void        addVariable(const char *name, S32 type, void *dataPtr);
   void        deleteVariables(const char *varString);   // by wildcard pattern
   void        exportVariables(const char *varString, const char *fileName, bool append); // null name: to the console
   bool        exportVariables(const char *varString, Stream *stream); // file-form lines to a stream (null: console)
   S32         getHashTableSize() const { return hashTableSize; }
   S32         getCount() const         { return entryCount; }
   void        getEntries(Vector<Entry *> *vec) const;   // every entry, in bucket order

 private:
   static void buildExportLine(Entry *ent, bool forFile, Vector<char> &line);
};

//------------------------------------------------------------------------------
class ExprEvalState
{
 public:
   SimObject          *thisObject;       ///< the object a method runs on
   Dictionary::Entry  *currentVariable;  ///< the interpreter's selected variable
   bool                traceOn;
   Dictionary          globalVars;
   Vector<Dictionary *> stack;           ///< one per active script call, innermost last

   // Frames and variable entries of finished calls, kept for the next ones
   // so a call allocates nothing once its depth has been reached before.
   Dictionary          *framePool;       ///< linked through nextPooled
   Dictionary::Entry   *entryPool;       ///< linked through nextEntry
   // Finished frames that held only their function's parameters, kept with
   // their entries (linked through nextPooled, the latest first): the same
   // function's next call stores its arguments into them instead of
   // recycling one frame's entries and making the next one's anew.
   Dictionary          *keptFrames;

   ExprEvalState();
   ~ExprEvalState();

   EF_CALL_INLINE void pushFrame(StringTableEntry frameName, Namespace *ns)
   {
      Dictionary *newFrame;
      if (framePool)
      {
         newFrame = framePool;
         framePool = newFrame->nextPooled;
         newFrame->code = nullptr;
         newFrame->ip = 0;
      }
      else
         newFrame = new Dictionary(this);
      newFrame->scopeName = frameName;
      newFrame->scopeNamespace = ns;
      stack.push_back(newFrame);
   }
   void popFrame()
   {
      if (!stack.size())
         return;
      Dictionary *last = stack.last();
      stack.pop_back();
      // A frame whose table grew past its first size is not kept, so every
      // frame starts with the same table and lists its entries in one order.
      if (last->getHashTableSize() == 15)
      {
         last->recycle();
         last->nextPooled = framePool;
         framePool = last;
      }
      else
         delete last;
   }
   /// The latest kept frame as the new innermost frame when it was kept by
   /// the function at ip of code; null otherwise (a kept frame of another
   /// function is emptied into the frame pool, so none lies unused). The
   /// caller checks that its entries are the parameters it expects.
   EF_CALL_INLINE Dictionary *takeKeptFrame(CodeBlock *code, U32 ip, StringTableEntry frameName, Namespace *ns)
   {
      Dictionary *frame = keptFrames;
      if (!frame)
         return nullptr;
      keptFrames = frame->nextPooled;
      if (frame->keptCode != code || frame->keptIp != ip)
      {
         frame->recycle();
         frame->nextPooled = framePool;
         framePool = frame;
         return nullptr;
      }
      frame->code = nullptr;
      frame->ip = 0;
      frame->scopeName = frameName;
      frame->scopeNamespace = ns;
      stack.push_back(frame);
      return frame;
   }
   /// popFrame of a frame that holds exactly its function's parameters, the
   /// entries kept for takeKeptFrame.
   EF_CALL_INLINE void keepFrame(CodeBlock *code, U32 ip)
   {
      Dictionary *last = stack.last();
      stack.pop_back();
      last->keptCode = code;
      last->keptIp = ip;
      last->nextPooled = keptFrames;
      keptFrames = last;
   }
   void forgetKeptFrames(CodeBlock *code);  // kept frames of that block's functions to the frame pool
   U32  getFrameCount() const { return stack.size(); }
};

/// The single evaluation state.
extern ExprEvalState gEvalState;

// The common add: room in the table and an entry in the pool.
EF_CALL_INLINE Dictionary::Entry *Dictionary::addNew(StringTableEntry name)
{
   if (entryCount >= hashTableSize * 2 || !exprState || !exprState->entryPool)
      return addNewSlow(name);
   entryCount++;
   Entry *ret = exprState->entryPool;
   exprState->entryPool = ret->nextEntry;
   ret->reuse(name);
   U32 index = bucketOf(name);
   ret->nextEntry = hashTable[index];
   hashTable[index] = ret;
   filledBuckets |= hashTableSize <= 32 ? U32(1) << index : 0;
   recent[recentSlot(name)] = ret;
   return ret;
}

// The pool takes every plain entry; a bound variable is deleted (rare,
// and out of line).
inline void Dictionary::recycleSmall()
{
   Entry *pool = exprState->entryPool;
   for (U32 buckets = filledBuckets; buckets; buckets &= buckets - 1)
   {
      U32 i = U32(__builtin_ctz(buckets));
      Entry *walk = hashTable[i];
      if (!walk)
         continue;
      Entry *last = walk;
      bool plain = true;
      for (;;)
      {
         // The selected variable is forgotten with its frame.
         if (last == exprState->currentVariable)
            exprState->currentVariable = nullptr;
         plain &= last->type < 0;
         if (!last->nextEntry)
            break;
         last = last->nextEntry;
      }
      if (!plain)
      {
         recycleBucket(i, pool);
         continue;
      }
      last->nextEntry = pool;
      pool = walk;
      hashTable[i] = nullptr;
   }
   exprState->entryPool = pool;
   entryCount = 0;
   filledBuckets = 0;
   forgetRecent();
}

#endif // _EF_CONSOLEINTERNAL_H_
