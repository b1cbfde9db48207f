//-----------------------------------------------------------------------------
// Namespaces, variable dictionaries and the evaluation state.
//-----------------------------------------------------------------------------
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/numberText.h"
#include "console/scriptHooks.h"
#include "core/stringTable.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/findMatch.h"
#include "console/cmdScan.h"

// Resolves script function names to callable entries, and holds script variables and call frames.
// A call goes from a namespace's cached table, built on demand from its own entries and its parent
// chain, to Entry::execute(), which runs a native callback or the script hooks. Variables live in
// Dictionary hash tables, one for the globals and one for each frame, and recycled entries return
// to a pool in the evaluation state. Names are looked up by pointer, so they must be interned in
// the StringTable first. Namespace::init() has to run before global() returns anything but null.
static char sgEmptyValue[1] = {0};
// An entry whose sval is this very pointer owns no buffer. The test is by address, not by content,
// so this text must not be written to or freed.
char *typeValueEmpty = sgEmptyValue;

// Holds only the lookup tables, which trashCache() drops all at once. Anything that must outlive a
// cache reset belongs in mAllocator, where namespaces, entries and their indexes stay.
DataChunker      Namespace::mCacheAllocator(16376);
DataChunker      Namespace::mAllocator(16376);
// Starts above every namespace's initial sequence (0), so a cache that was
// never built is never taken for current.
U32              Namespace::mCacheSequence = 1;
// Moves more often than mCacheSequence: also when a new entry goes into a live table, which
// trashes nothing but can change what a name resolves to.
U32              Namespace::mLookupSequence = 1;
Namespace       *Namespace::mNamespaceList = nullptr;
Namespace       *Namespace::mGlobalNamespace = nullptr;
StringTableEntry Namespace::mActivePackages[Namespace::MaxActivePackages];
U32              Namespace::mNumActivePackages = 0;
U32              Namespace::mOldNumActivePackages = 0;
Namespace      **Namespace::mNamespaceIndex = nullptr;
U32              Namespace::mNamespaceIndexSize = 0;
U32              Namespace::mNamespaceCount = 0;

//=============================================================================
// Namespace::Entry

Namespace::Entry::Entry()
{
   mNamespace = nullptr;
   mNext = nullptr;
   mFunctionName = nullptr;
   mType = InvalidFunctionType;
   mMinArgs = 0;
   mMaxArgs = 0;
   mUsage = nullptr;
   mCode = nullptr;
   mFunctionOffset = 0;
   cb.mStringCallbackFunc = nullptr;
}

// Gives back the reference that addFunction() took on the code block. The entry stays in its list
// with its name and type, and a script entry without code runs as a no-op that returns the empty
// text.
void Namespace::Entry::clear()
{
   if (mCode)
   {
      const ConsoleScriptHooks *hooks = Con::getScriptHooks();
      if (hooks && hooks->decRefCount)
         hooks->decRefCount(mCode);
      mCode = nullptr;
   }
}

// Script functions go to the exec hook with no argument count check here; native commands are
// checked first and then called through the member of cb that matches mType. The result is never
// null.
const char *Namespace::Entry::execute(S32 argc, const char **argv, ExprEvalState *state)
{
   // Shared by the int, float and bool results, so the text lasts only until the next such call,
   // nested ones included. A caller that needs it longer must copy it.
   static char returnBuffer[32];

   if (mType == ScriptFunctionType)
   {
      const ConsoleScriptHooks *hooks = Con::getScriptHooks();
      if (!mFunctionOffset || !mCode || !hooks || !hooks->exec)
         return "";
      return hooks->exec(mCode, mFunctionOffset, argv[0], mNamespace, U32(argc), argv, false, false);
   }
   if (mType == InvalidFunctionType)
      return "";

   // A limit of 0 means no limit on that side. argc counts the function name in argv[0], so limits
   // of 2 and 2 accept exactly one real argument and refuse an argc of 1 or 3.
   if ((mMinArgs && argc < mMinArgs) || (mMaxArgs && argc > mMaxArgs))
   {
      // The global namespace has no name: it prints as the empty text.
      Con::warnf(ConsoleLogEntry::Script, "%s::%s - wrong number of arguments.", mNamespace ? mNamespace->getName() : "",
                 mFunctionName ? mFunctionName : "");
      Con::warnf(ConsoleLogEntry::Script, "usage: %s", mUsage ? mUsage : "");
      return "";
   }

   SimObject *obj = state ? state->thisObject : nullptr;
   switch (mType)
   {
      case StringCallbackType:
      {
         const char *ret = cb.mStringCallbackFunc(obj, argc, argv);
         return ret ? ret : "";
      }
      case IntCallbackType:
         dSprintf(returnBuffer, sizeof(returnBuffer), "%d", cb.mIntCallbackFunc(obj, argc, argv));
         return returnBuffer;
      case FloatCallbackType:
         dSprintf(returnBuffer, sizeof(returnBuffer), "%g", F64(cb.mFloatCallbackFunc(obj, argc, argv)));
         return returnBuffer;
      case VoidCallbackType:
         cb.mVoidCallbackFunc(obj, argc, argv);
         return "";
      case BoolCallbackType:
         dSprintf(returnBuffer, sizeof(returnBuffer), "%d", S32(cb.mBoolCallbackFunc(obj, argc, argv)));
         return returnBuffer;
   }
   return "";
}

//=============================================================================
// Namespace

Namespace::Namespace()
{
   mName = nullptr;
   mPackage = nullptr;
   mParent = nullptr;
   mNext = nullptr;
   mRefCountToParent = 0;
   mEntryList = nullptr;
   mEntryIndex = nullptr;
   mEntryIndexSize = 0;
   mEntryCount = 0;
   mHashTable = nullptr;
   mHashSize = 0;
   mHashCount = 0;
   mHashSequence = 0;
   // True only when this namespace built its table itself. A table borrowed from the parent must
   // not be written to, since the parent and its other children read the same slots.
   mHashOwned = false;
   mChildCount = 0;
   mNextInIndex = nullptr;
}

void Namespace::init()
{
   mGlobalNamespace = find(nullptr, nullptr);
}

// Only releases the code blocks. The namespaces and entries stay allocated, so pointers to them
// held elsewhere remain valid.
void Namespace::shutdown()
{
   for (Namespace *walk = mNamespaceList; walk; walk = walk->mNext)
      walk->clearEntries();
}

Namespace *Namespace::global()
{
   return mGlobalNamespace;
}

void Namespace::clearEntries()
{
   mLookupSequence++;
   for (Entry *walk = mEntryList; walk; walk = walk->mNext)
      walk->clear();
}

// Names are interned one after another, so their addresses run in steps;
// mixed, they spread over the slots instead of filling runs that linear
// probing then walks.
static inline U32 nameSlot(StringTableEntry name)
{
   U32 h = HashPointer(name);
   h ^= h >> 16;
   h *= 0x45D9F3Bu;
   return h ^ (h >> 16);
}

// The package part is multiplied so that the two halves do not cancel: without it, a name equal to
// its package would always hash to 0, and swapping the two would give the same hash.
static inline U32 namespaceHash(StringTableEntry name, StringTableEntry package)
{
   return nameSlot(name) ^ (nameSlot(package) * 40503u);
}

// Names and packages are found through a chained hash beside the list of
// all namespaces; the list keeps its order (newest first) for every walk.
Namespace *Namespace::find(StringTableEntry name, StringTableEntry package)
{
   // Returns the namespace for this pair and creates it if there is none, so the result is never
   // null. A null package means the base namespace, and a null name with a null package is the
   // global one.
   U32 hash = namespaceHash(name, package);
   if (mNamespaceIndex)
      for (Namespace *walk = mNamespaceIndex[hash & (mNamespaceIndexSize - 1)]; walk; walk = walk->mNextInIndex)
         if (walk->mName == name && walk->mPackage == package)
            return walk;

   Namespace *ret = new (mAllocator.alloc(sizeof(Namespace))) Namespace;
   ret->mName = name;
   ret->mPackage = package;
   ret->mNext = mNamespaceList;
   mNamespaceList = ret;

   // The new namespace is already in the list here, so the rebuild below picks it up with the
   // others. The index starts at 64 buckets and doubles when there are more namespaces than
   // buckets: the 65th takes it to 128. The size stays a power of two because the bucket is chosen
   // by a mask.
   if (++mNamespaceCount > mNamespaceIndexSize)
   {
      mNamespaceIndexSize = mNamespaceIndexSize ? mNamespaceIndexSize * 2 : 64;
      mNamespaceIndex = static_cast<Namespace **>(mAllocator.alloc(S32(sizeof(Namespace *) * mNamespaceIndexSize)));
      dMemset(mNamespaceIndex, 0, sizeof(Namespace *) * mNamespaceIndexSize);
      for (Namespace *walk = mNamespaceList; walk; walk = walk->mNext)
      {
         Namespace **bucket = &mNamespaceIndex[namespaceHash(walk->mName, walk->mPackage) & (mNamespaceIndexSize - 1)];
         walk->mNextInIndex = *bucket;
         *bucket = walk;
      }
   }
   else
   {
      Namespace **bucket = &mNamespaceIndex[hash & (mNamespaceIndexSize - 1)];
      ret->mNextInIndex = *bucket;
      *bucket = ret;
   }
   return ret;
}

// Keeps the child counts of both parents right, which entryAdded() relies on to decide whether
// other caches can see a namespace, so mParent should not be assigned directly. It does not drop
// the cached tables; the callers do that with trashCache().
void Namespace::setParent(Namespace *parent)
{
   mLookupSequence++;
   if (mParent)
      mParent->mChildCount--;
   mParent = parent;
   if (mParent)
      mParent->mChildCount++;
}

// The two halves belong together. Freeing the blocks leaves dangling mHashTable pointers in the
// namespaces, and only the changed sequence number tells buildHashTable() and entryAdded() not to
// follow them.
void Namespace::trashCache()
{
   mCacheSequence++;
   mLookupSequence++;
   mCacheAllocator.freeBlocks();
}

// Links the lowest layer of this name to the parent. Asking again for the parent it already has
// succeeds and only adds to the count; asking for a different one fails and changes nothing.
bool Namespace::classLinkTo(Namespace *parent)
{
   // Skip the package layers of this same name to the base namespace's link.
   Namespace *walk = this;
   while (walk->mParent && walk->mParent->mName == mName)
      walk = walk->mParent;

   if (walk->mParent && walk->mParent != parent)
   {
      Con::errorf(ConsoleLogEntry::General, "Attempting to re-link namespace %s from %s to %s with non-zero refcount.",
                  walk->getName(), walk->mParent->getName(), parent ? parent->getName() : "");
      return false;
   }
   // A parent that already inherits from this namespace would close a loop,
   // and every lookup through it would never end. Script can ask for one
   // (a script object whose class is its own superclass), so it is refused.
   if (!walk->mParent)
      for (Namespace *up = parent; up; up = up->mParent)
         if (up == walk || up == this)
         {
            Con::errorf(ConsoleLogEntry::General, "Refusing to link namespace %s to %s: %s already inherits from %s.",
                        walk->getName(), parent->getName(), parent->getName(), walk->getName());
            return false;
         }
   // Counted on the namespace the call was made on, even when the link itself sits on a package
   // layer further up the chain.
   mRefCountToParent++;
   if (walk->mParent != parent)
   {
      walk->setParent(parent);
      // Every cache that reaches this namespace now sees different parents.
      trashCache();
   }
   return true;
}

// Finds the same nearest definition as lookup(), but walks the chain and neither builds nor needs
// a cached table.
Namespace::Entry *Namespace::lookupRecursive(StringTableEntry name)
{
   for (Namespace *ns = this; ns; ns = ns->mParent)
      if (Entry *ent = ns->findLocalEntry(name))
         return ent;
   return nullptr;
}

// Fills the table with the nearest definition of every name visible from here. It does nothing
// while the table belongs to the current cache sequence, so it is cheap to call before each
// lookup.
void Namespace::buildHashTable()
{
   if (mHashSequence == mCacheSequence && mHashTable)
      return;

   // With no entries of its own, a namespace sees exactly what its parent sees, so it borrows the
   // parent's table instead of building a copy. The parent may in turn have borrowed its own.
   if (!mEntryList && mParent)
   {
      mParent->buildHashTable();
      mHashTable = mParent->mHashTable;
      mHashSize = mParent->mHashSize;
      mHashCount = mParent->mHashCount;
      mHashSequence = mCacheSequence;
      mHashOwned = false;
      return;
   }

   // The visible entries are the first of each name along the chain, so
   // their count is the number of distinct names. They are counted through a
   // scratch set of twice the entries rather than by a parent walk for each
   // entry: every function declaration invalidates the caches, and a walk
   // per entry made loading a script of a few thousand functions take
   // seconds.
   U32 chainEntries = 0;
   for (Namespace *ns = this; ns; ns = ns->mParent)
      for (Entry *walk = ns->mEntryList; walk; walk = walk->mNext)
         chainEntries++;
   // Twice the entries plus one leaves an empty slot in every case, which is what ends the probe
   // loop below. With no entries at all the size is 1, so the remainder never divides by zero.
   const U32 seenSize = chainEntries * 2 + 1;
   StringTableEntry *seen = static_cast<StringTableEntry *>(dMalloc(sizeof(StringTableEntry) * seenSize));
   dMemset(seen, 0, sizeof(StringTableEntry) * seenSize);
   U32 entryCount = 0;
   for (Namespace *ns = this; ns; ns = ns->mParent)
      for (Entry *walk = ns->mEntryList; walk; walk = walk->mNext)
      {
         U32 index = nameSlot(walk->mFunctionName) % seenSize;
         while (seen[index] && seen[index] != walk->mFunctionName)
            index = (index + 1) % seenSize;
         if (!seen[index])
         {
            seen[index] = walk->mFunctionName;
            entryCount++;
         }
      }
   dFree(seen);

   // About one and a half times the names, forced odd: 10 names give 10 + 5 + 1 = 16, raised to
   // 17. With no names it is 1, a single empty slot, so a lookup in an empty namespace still
   // stops.
   mHashSize = entryCount + (entryCount >> 1) + 1;
   if (!(mHashSize & 1))
      mHashSize++;
   mHashTable = static_cast<Entry **>(mCacheAllocator.alloc(S32(sizeof(Entry *) * mHashSize)));
   dMemset(mHashTable, 0, sizeof(Entry *) * mHashSize);

   // The walk starts at this namespace and moves to the parents, and a slot once filled is kept.
   // That order is what makes a child's function hide the inherited one of the same name.
   for (Namespace *ns = this; ns; ns = ns->mParent)
      for (Entry *walk = ns->mEntryList; walk; walk = walk->mNext)
      {
         U32 index = nameSlot(walk->mFunctionName) % mHashSize;
         while (mHashTable[index] && mHashTable[index]->mFunctionName != walk->mFunctionName)
            index = (index + 1) % mHashSize;
         if (!mHashTable[index])
            mHashTable[index] = walk;
      }
   mHashCount = entryCount;
   mHashSequence = mCacheSequence;
   mHashOwned = true;
}

// The probe ends at an empty slot, so the table must never become full. The build sizes it above
// the name count, and entryAdded() regrows it before it passes three quarters.
Namespace::Entry *Namespace::lookup(StringTableEntry name)
{
   buildHashTable();
   if (!mHashSize)
      return nullptr;
   // One division for the first slot; the probe wraps by comparison, as
   // every method call on an object comes through here.
   U32 index = nameSlot(name) % mHashSize;
   while (Entry *ent = mHashTable[index])
   {
      if (ent->mFunctionName == name)
         return ent;
      if (++index == mHashSize)
         index = 0;
   }
   return nullptr;
}

static S32 compareEntries(Namespace::Entry *const *a, Namespace::Entry *const *b)
{
   return dStricmp((*a)->mFunctionName, (*b)->mFunctionName);
}

// Includes inherited functions, each name once in its nearest definition. The entries are appended
// to what the caller already has in vec, and then the whole vector is sorted, earlier contents
// included.
void Namespace::getEntryList(Vector<Entry *> *vec)
{
   buildHashTable();
   for (U32 i = 0; i < mHashSize; i++)
      if (mHashTable[i])
         vec->push_back(mHashTable[i]);
   if (vec->size() > 1)
      dQsort(vec->address(), vec->size(), sizeof(Entry *), (S32 (*)(const void *, const void *))compareEntries);
}

//-----------------------------------------------------------------------------
// Own entries: the list keeps its order (newest first), and an index by name
// beside it finds an entry without walking the list.

Namespace::Entry *Namespace::findLocalEntry(StringTableEntry name)
{
   if (!mEntryIndex)
      return nullptr;
   U32 mask = mEntryIndexSize - 1;
   for (U32 index = nameSlot(name) & mask; mEntryIndex[index]; index = (index + 1) & mask)
      if (mEntryIndex[index]->mFunctionName == name)
         return mEntryIndex[index];
   return nullptr;
}

// Puts an entry in the open-addressed index. The caller must already have linked it into
// mEntryList and made sure that its name is not indexed yet, as duplicates are not checked here.
void Namespace::indexEntry(Entry *ent)
{
   mEntryCount++;
   if (mEntryCount * 2 > mEntryIndexSize)
   {
      // Kept at most half full; the old slots stay in mAllocator until exit.
      mEntryIndexSize = mEntryIndexSize ? mEntryIndexSize * 2 : 16;
      mEntryIndex = static_cast<Entry **>(mAllocator.alloc(S32(sizeof(Entry *) * mEntryIndexSize)));
      // The index starts at 16 slots, and the ninth entry (18 > 16) takes it to 32. The recursive
      // calls refill it from the list and cannot grow it again, as at most 8 older entries go into
      // 32 slots. The new entry is skipped in the loop because it is placed below, and would
      // otherwise be there twice.
      dMemset(mEntryIndex, 0, sizeof(Entry *) * mEntryIndexSize);
      mEntryCount = 0;
      for (Entry *walk = mEntryList; walk; walk = walk->mNext)
         if (walk != ent)
            indexEntry(walk);
      mEntryCount++;
   }
   U32 mask = mEntryIndexSize - 1;
   U32 index = nameSlot(ent->mFunctionName) & mask;
   while (mEntryIndex[index])
      index = (index + 1) & mask;
   mEntryIndex[index] = ent;
}

// A redefinition keeps the entry's address, so cached tables that point to it stay right. The
// caller fills in type, code or callback afterwards; until then a new entry has the invalid type
// and runs as nothing.
Namespace::Entry *Namespace::createLocalEntry(StringTableEntry name)
{
   if (Entry *walk = findLocalEntry(name))
   {
      walk->clear();
      return walk;
   }

   Entry *ent = new (mAllocator.alloc(sizeof(Entry))) Entry;
   ent->mNamespace = this;
   ent->mFunctionName = name;
   // Linked into the list before it is indexed, because a growing index is refilled from that
   // list.
   ent->mNext = mEntryList;
   mEntryList = ent;
   indexEntry(ent);
   entryAdded(ent);
   return ent;
}

// A namespace no other namespace inherits from appears in no cache but its
// own, so a new entry goes into that cache (the nearest definition of its
// name) instead of invalidating every cache: a script that defines a
// function and then calls one would otherwise rebuild the cache each time.
// A redefinition reuses its entry, which every cache already holds.
void Namespace::entryAdded(Entry *ent)
{
   mLookupSequence++;
   // Children may have copied or borrowed what is visible here, and there is no way from a parent
   // to its children, so all caches have to go.
   if (mChildCount)
   {
      trashCache();
      return;
   }
   // A stale table must not be touched, as its memory may already have been freed by trashCache().
   // The next lookup builds it with the new entry included.
   if (mHashSequence != mCacheSequence || !mHashTable)
      return;
   if (!mHashOwned)
   {
      // Shared with the parent until now: built anew on the next lookup.
      mHashTable = nullptr;
      mHashSequence = 0;
      return;
   }
   // Keeps the table at most three quarters full. With 17 slots and 12 names, the next one gives
   // 13 * 4 = 52 > 51, so the table grows to 35. The old table stays in mCacheAllocator until the
   // next trashCache().
   if ((mHashCount + 1) * 4 > mHashSize * 3)
   {
      // Regrown to twice the size, odd as the built tables are.
      Entry **old = mHashTable;
      U32 oldSize = mHashSize;
      mHashSize = oldSize * 2 + 1;
      mHashTable = static_cast<Entry **>(mCacheAllocator.alloc(S32(sizeof(Entry *) * mHashSize)));
      dMemset(mHashTable, 0, sizeof(Entry *) * mHashSize);
      for (U32 i = 0; i < oldSize; i++)
         if (old[i])
         {
            U32 index = nameSlot(old[i]->mFunctionName) % mHashSize;
            while (mHashTable[index])
               index = (index + 1) % mHashSize;
            mHashTable[index] = old[i];
         }
   }
   U32 index = nameSlot(ent->mFunctionName) % mHashSize;
   while (mHashTable[index] && mHashTable[index]->mFunctionName != ent->mFunctionName)
      index = (index + 1) % mHashSize;
   // The count rises only for a name that was not visible before. If the slot holds an inherited
   // function of this name, the new entry takes its place and the count stays.
   if (!mHashTable[index])
      mHashCount++;
   mHashTable[index] = ent;
}

// The entry holds a reference on the code block until clear() gives it back. With a null block or
// an offset of 0 the function exists, but calling it just returns the empty text.
void Namespace::addFunction(StringTableEntry name, CodeBlock *cb, U32 functionOffset)
{
   Entry *ent = createLocalEntry(name);
   ent->mUsage = nullptr;
   ent->mCode = cb;
   ent->mFunctionOffset = functionOffset;
   ent->mType = Entry::ScriptFunctionType;
   const ConsoleScriptHooks *hooks = Con::getScriptHooks();
   if (cb && hooks && hooks->incRefCount)
      hooks->incRefCount(cb);
}

// Makes one addCommand() overload for each callback signature. kind and member must name the same
// signature, since execute() picks the member to call from mType alone. The usage pointer is
// stored as it is, so the text has to outlive the entry.
#define EF_NS_ADD_COMMAND(CbType, kind, member)                                                       \
   void Namespace::addCommand(StringTableEntry name, CbType cb, const char *usage, S32 minArgs,        \
                              S32 maxArgs)                                                             \
   {                                                                                                   \
      Entry *ent = createLocalEntry(name);                                                             \
      ent->mUsage = usage;                                                                             \
      ent->mMinArgs = minArgs;                                                                         \
      ent->mMaxArgs = maxArgs;                                                                         \
      ent->mType = Entry::kind;                                                                        \
      ent->cb.member = cb;                                                                             \
   }

EF_NS_ADD_COMMAND(StringCallback, StringCallbackType, mStringCallbackFunc)
EF_NS_ADD_COMMAND(IntCallback, IntCallbackType, mIntCallbackFunc)
EF_NS_ADD_COMMAND(FloatCallback, FloatCallbackType, mFloatCallbackFunc)
EF_NS_ADD_COMMAND(VoidCallback, VoidCallbackType, mVoidCallbackFunc)
EF_NS_ADD_COMMAND(BoolCallback, BoolCallbackType, mBoolCallbackFunc)
#undef EF_NS_ADD_COMMAND

//-----------------------------------------------------------------------------
// Packages: a package's namespace is slid in between the base namespace of
// its name and that base's parent, and the two swap entry lists, so holders
// of the base namespace see the package's functions first.

void Namespace::swapEntryLists(Namespace *a, Namespace *b)
{
   // List, index, index size and count must move together, or findLocalEntry() would search an
   // index that belongs to the other list. The cached tables are not swapped; both callers have
   // trashed them beforehand.
   mLookupSequence++;
   Namespace::Entry *list = a->mEntryList;
   a->mEntryList = b->mEntryList;
   b->mEntryList = list;
   Namespace::Entry **index = a->mEntryIndex;
   a->mEntryIndex = b->mEntryIndex;
   b->mEntryIndex = index;
   U32 size = a->mEntryIndexSize;
   a->mEntryIndexSize = b->mEntryIndexSize;
   b->mEntryIndexSize = size;
   U32 count = a->mEntryCount;
   a->mEntryCount = b->mEntryCount;
   b->mEntryCount = count;
   // mNamespace has to follow the entry to its new holder, because execute() passes it to the
   // script hook and prints it in the argument warning.
   for (Namespace::Entry *walk = a->mEntryList; walk; walk = walk->mNext)
      walk->mNamespace = a;
   for (Namespace::Entry *walk = b->mEntryList; walk; walk = walk->mNext)
      walk->mNamespace = b;
}

bool Namespace::isPackage(StringTableEntry name)
{
   for (Namespace *walk = mNamespaceList; walk; walk = walk->mNext)
      if (walk->mPackage == name)
         return true;
   return false;
}

bool Namespace::isPackageActive(StringTableEntry name)
{
   for (U32 i = 0; i < mNumActivePackages; i++)
      if (mActivePackages[i] == name)
         return true;
   return false;
}

// Applies to every namespace the package defines. The full-list check comes first, so with the
// maximum active even a package that is already on is reported as a failure. Names no namespace
// uses are still recorded as active.
void Namespace::activatePackage(StringTableEntry name)
{
   if (mNumActivePackages == MaxActivePackages)
   {
      Con::printf("ActivatePackage(%s) failed - Max package limit reached: %d", name ? name : "", S32(MaxActivePackages));
      return;
   }
   if (!name || isPackageActive(name))
      return;

   // Trashing once before the loop is enough, since nothing in the loop builds a table.
   trashCache();
   for (Namespace *walk = mNamespaceList; walk; walk = walk->mNext)
   {
      if (walk->mPackage != name)
         continue;
      // Creates the base namespace if the package is the first to use this name. New namespaces go
      // to the head of the list, so this walk is not disturbed.
      Namespace *parent = find(walk->mName, nullptr);
      // The layer must take over the base's old parent before the base is linked to the layer; the
      // other way round, the layer would become its own parent. Example: for Foo with parent Bar,
      // the chain becomes Foo, package layer, Bar, and after the swap Foo holds the package's
      // functions and the layer holds the original ones.
      walk->setParent(parent->mParent);
      parent->setParent(walk);
      swapEntryLists(walk, parent);
   }
   mActivePackages[mNumActivePackages++] = name;
}

// Also turns off every package activated after this one. With A, B and C active, deactivating B
// undoes C, then B, and leaves only A. An inactive name changes nothing.
void Namespace::deactivatePackage(StringTableEntry name)
{
   S32 j;
   for (j = S32(mNumActivePackages) - 1; j >= 0; j--)
      if (mActivePackages[j] == name)
         break;
   if (j < 0)
      return;

   trashCache();
   // Newest first, because each activation put its layer directly above the base and swapped lists
   // with it. Undone in another order, the entry lists would end up in the wrong namespaces.
   for (S32 i = S32(mNumActivePackages) - 1; i >= j; i--)
   {
      for (Namespace *walk = mNamespaceList; walk; walk = walk->mNext)
      {
         if (walk->mPackage != mActivePackages[i])
            continue;
         Namespace *parent = find(walk->mName, nullptr);
         parent->setParent(walk->mParent);
         walk->setParent(nullptr);
         swapEntryLists(walk, parent);
      }
   }
   mNumActivePackages = U32(j);
}

// Deactivating the oldest package takes all of them off. Only the count drops to 0; the names stay
// in mActivePackages, where relinkPackages() reads them again. Activating another package in
// between would overwrite them.
void Namespace::unlinkPackages()
{
   mOldNumActivePackages = mNumActivePackages;
   if (mNumActivePackages)
      deactivatePackage(mActivePackages[0]);
}

void Namespace::relinkPackages()
{
   // Activation in the saved order rebuilds the same layering. Each call writes its name back to
   // the slot it was just read from, so the names still to come are not overwritten.
   U32 count = mOldNumActivePackages;
   mOldNumActivePackages = 0;
   for (U32 i = 0; i < count; i++)
      activatePackage(mActivePackages[i]);
}

//=============================================================================
// Dictionary::Entry

Dictionary::Entry::Entry(StringTableEntry in_name)
{
   name = in_name;
   nextEntry = nullptr;
   type = TypeInternalString;
   sval = typeValueEmpty;
   ival = 0;
   fval = 0;
   bufferLen = 0;
   dataPtr = nullptr;
}

Dictionary::Entry::~Entry()
{
   freeString();
}

// Frees without testing for typeValueEmpty, so it may only be called while sval is a heap buffer.
void Dictionary::Entry::releaseString()
{
   dFree(sval);
   sval = typeValueEmpty;
   bufferLen = 0;
}

// A bound variable is read through its type's text form, so a value that prints as 3.7 gives 3.
U32 Dictionary::Entry::boundIntValue()
{
   return U32(dAtoi(Con::getData(type, dataPtr, 0)));
}

F32 Dictionary::Entry::boundFloatValue()
{
   return dAtof(Con::getData(type, dataPtr, 0));
}

// sval is the value only while the type is TypeInternalString. For the other types the text is
// made anew on each call, from the number or from the bound variable.
const char *Dictionary::Entry::getStringValue()
{
   switch (type)
   {
      case TypeInternalString: return sval;
      case TypeInternalFloat:  return Con::getData(TypeF32, &fval, 0);
      case TypeInternalInt:    return Con::getData(TypeS32, &ival, 0);
      default:                 return Con::getData(type, dataPtr, 0);
   }
}

void Dictionary::Entry::setBoundIntValue(U32 val)
{
   // Taken as signed before it is turned into text, so 0xFFFFFFFF is passed on as -1.
   S32 s = S32(val);
   const char *dptr = Con::getData(TypeS32, &s, 0);
   Con::setData(type, dataPtr, 0, 1, &dptr);
}

void Dictionary::Entry::setBoundFloatValue(F32 val)
{
   const char *dptr = Con::getData(TypeF32, &val, 0);
   Con::setData(type, dataPtr, 0, 1, &dptr);
}

void Dictionary::Entry::setStringValue(const char *value)
{
   if (!value)
      value = "";
   // Types from 0 up are console types bound to memory at dataPtr; the internal ones are negative.
   // A bound variable keeps no text here, and its type's setter parses the value.
   if (type >= 0)
   {
      Con::setData(type, dataPtr, 0, 1, &value);
      return;
   }

   // An empty global is no global at all. The entry is gone afterwards.
   if (!value[0] && name[0] == '$' && gEvalState.globalVars.remove(this))
      return;

   // Text in this same buffer takes the general way below.
   if (value < sval || value >= sval + bufferLen)
      if (storePlainInteger(value))
         return;

   dsize_t len;
   S32 plain;
   U32 plainLen;
   if (NumberText::plainInteger(value, plain, plainLen))
   {
      // An integer cannot hold minus zero, so the text "-0" sets the sign on the float by hand.
      fval = (plain == 0 && value[0] == '-') ? -0.0f : F32(plain);
      // Below 2^24 in size the float holds the integer exactly.
      ival = (plain > -16777216 && plain < 16777216) ? U32(plain) : truncateToU32(fval);
      len = plainLen;
   }
   else
   {
      fval = NumberText::parseFloat(value);
      ival = truncateToU32(fval);
      len = dStrlen(value);
   }
   type = TypeInternalString;

   // Rounds up to a multiple of 16 with room for the terminator: length 5 or 15 needs 16 bytes,
   // length 16 needs 32. Small changes in length therefore reuse the buffer.
   U32 newLen = U32((len + 16) & ~dsize_t(15));
   if (sval == typeValueEmpty)
   {
      sval = static_cast<char *>(dMalloc(newLen));
      bufferLen = newLen;
   }
   else if (newLen > bufferLen)
   {
      // value cannot lie in our own buffer here: it would then fit.
      sval = static_cast<char *>(dRealloc(sval, newLen));
      bufferLen = newLen;
   }
   // A move rather than a copy, because value may point into sval itself, for example when a
   // variable is set to the tail of its own text.
   dMemmove(sval, value, len + 1);
}

//=============================================================================
// Dictionary

Dictionary::Dictionary(ExprEvalState *state)
{
   hashTableSize = 15;
   // 2^64 divided by the table size, rounded up: a multiplier for taking remainders without a
   // division. It must be recomputed whenever hashTableSize changes, as addNewSlow() does.
   hashFactor = ~U64(0) / U64(hashTableSize) + 1;
   filledBuckets = 0;
   entryCount = 0;
   hashTable = static_cast<Entry **>(dMalloc(sizeof(Entry *) * hashTableSize));
   dMemset(hashTable, 0, sizeof(Entry *) * hashTableSize);
   slotsUsed = LocalSlots;
   forgetRecent();
   exprState = state;
   scopeName = nullptr;
   scopeNamespace = nullptr;
   code = nullptr;
   ip = 0;
   nextPooled = nullptr;
   keptCode = nullptr;
   keptIp = 0;
}

Dictionary::~Dictionary()
{
   reset();
   dFree(hashTable);
}

// Deletes the entries outright instead of pooling them. The table keeps the size it has grown to.
void Dictionary::reset()
{
   for (S32 i = 0; i < hashTableSize; i++)
   {
      Entry *walk = hashTable[i];
      while (walk)
      {
         Entry *next = walk->nextEntry;
         // The evaluation state may still point to this entry as its current variable, and would
         // be left with freed memory.
         if (exprState && exprState->currentVariable == walk)
            exprState->currentVariable = nullptr;
         delete walk;
         walk = next;
      }
      hashTable[i] = nullptr;
   }
   entryCount = 0;
   filledBuckets = 0;
   forgetRecent();
}

Dictionary::Entry *Dictionary::lookupInTable(StringTableEntry name)
{
   // Only a hit is written to the recent slot, so a failed search does not push out the entry
   // remembered there.
   Entry *&slot = recent[recentSlot(name)];
   for (Entry *walk = hashTable[bucketOf(name)]; walk; walk = walk->nextEntry)
      if (walk->name == name)
      {
         slot = walk;
         return walk;
      }
   return nullptr;
}

// Every entry of bucket i goes to the pool (a bound variable is deleted);
// returns how many there were.
U32 Dictionary::recycleBucket(U32 i, Entry *&pool)
{
   U32 n = 0;
   for (Entry *walk = hashTable[i]; walk; n++)
   {
      Entry *next = walk->nextEntry;
      // Cleared for pooled entries too: the same memory may soon serve another variable, and a
      // write through the old pointer would change that one.
      if (exprState->currentVariable == walk)
         exprState->currentVariable = nullptr;
      if (walk->type >= 0)
         delete walk;
      else
      {
         walk->nextEntry = pool;
         pool = walk;
      }
      walk = next;
   }
   hashTable[i] = nullptr;
   return n;
}

// Every entry of the dictionary goes to the evaluation state's pool.
void Dictionary::recycleEntries()
{
   // Without an evaluation state there is no pool to give the entries to, so they are deleted.
   if (!exprState)
   {
      reset();
      return;
   }
   Entry *pool = exprState->entryPool;
   // filledBuckets is a 32-bit mask, one bit for each bucket, so it can describe only tables of up
   // to 32 buckets. The loop handles the lowest set bit and clears it: for binary 10010 it visits
   // bucket 1, then bucket 4.
   if (hashTableSize <= 32)
   {
      // A small table visits only the buckets entries went into.
      for (U32 buckets = filledBuckets; buckets; buckets &= buckets - 1)
         recycleBucket(U32(__builtin_ctz(buckets)), pool);
   }
   else
   {
      // Counts down the entries still to be found, so the scan of a large table stops once the
      // last one is recycled.
      S32 left = entryCount;
      for (S32 i = 0; i < hashTableSize && left > 0; i++)
         left -= S32(recycleBucket(U32(i), pool));
   }
   exprState->entryPool = pool;
   entryCount = 0;
   filledBuckets = 0;
   forgetRecent();
}

// Adds without looking for the name first, so the caller must know that it is not in the table.
Dictionary::Entry *Dictionary::addNewSlow(StringTableEntry name)
{
   entryCount++;
   // Grows at more than two entries per bucket: the 31st entry takes 15 buckets to 59. All entries
   // are first chained into one list through nextEntry and then put into the new buckets. They
   // keep their addresses, so pointers held to them stay valid.
   if (entryCount > hashTableSize * 2)
   {
      Entry *head = nullptr;
      for (S32 i = 0; i < hashTableSize; i++)
      {
         Entry *walk = hashTable[i];
         while (walk)
         {
            Entry *next = walk->nextEntry;
            walk->nextEntry = head;
            head = walk;
            walk = next;
         }
      }
      dFree(hashTable);
      hashTableSize = hashTableSize * 4 - 1;
      hashFactor = ~U64(0) / U64(hashTableSize) + 1;
      hashTable = static_cast<Entry **>(dMalloc(sizeof(Entry *) * hashTableSize));
      dMemset(hashTable, 0, sizeof(Entry *) * hashTableSize);
      while (head)
      {
         Entry *next = head->nextEntry;
         U32 index = bucketOf(head->name);
         head->nextEntry = hashTable[index];
         hashTable[index] = head;
         head = next;
      }
   }

   Entry *ret;
   if (exprState && exprState->entryPool)
   {
      ret = exprState->entryPool;
      exprState->entryPool = ret->nextEntry;
      ret->reuse(name);
   }
   else
      ret = new Entry(name);
   U32 index = bucketOf(name);
   ret->nextEntry = hashTable[index];
   hashTable[index] = ret;
   // The shift is defined only for an index below 32, hence the size test. Larger tables do not
   // use the mask.
   filledBuckets |= hashTableSize <= 32 ? U32(1) << index : 0;
   recent[recentSlot(name)] = ret;
   return ret;
}

bool Dictionary::remove(Entry *ent)
{
   Entry **walk = &hashTable[bucketOf(ent->name)];
   while (*walk && *walk != ent)
      walk = &((*walk)->nextEntry);
   // Only entries of this dictionary are unlinked and freed.
   if (!*walk)
      return false;
   *walk = ent->nextEntry;
   // The recent cache, the slots and the current variable all hold plain pointers to entries. Each
   // has to drop this one before the delete below.
   if (recent[recentSlot(ent->name)] == ent)
      recent[recentSlot(ent->name)] = nullptr;
   for (U32 i = 0; i < slotsUsed; i++)
      if (slots[i] == ent)
         slots[i] = nullptr;
   if (exprState && exprState->currentVariable == ent)
      exprState->currentVariable = nullptr;
   delete ent;
   entryCount--;
   return true;
}

const char *Dictionary::getVariable(StringTableEntry name, bool *entValid)
{
   Entry *ent = lookup(name);
   if (entValid)
      *entValid = ent != nullptr;
   return ent ? ent->getStringValue() : "";
}

void Dictionary::setVariable(StringTableEntry name, const char *value)
{
   // Setting a global to the empty text removes the entry that add() has just returned, so its
   // pointer must not be used after this call.
   add(name)->setStringValue(value ? value : "");
}

// Binds a script name to native memory, adding the leading '$' if it is missing. The memory at
// dataPtr must outlive the binding.
void Dictionary::addVariable(const char *name, S32 type, void *dataPtr)
{
   StringTableEntry ste;
   if (name[0] != '$')
   {
      dsize_t len = dStrlen(name);
      char   *buf = static_cast<char *>(dMalloc(len + 2));
      buf[0] = '$';
      dMemcpy(buf + 1, name, len + 1);
      ste = StringTable->insert(buf);
      dFree(buf);
   }
   else
      ste = StringTable->insert(name);

   // An existing variable of this name is reused. Its script value is dropped, not copied to
   // dataPtr, so from here on it reads as whatever the native memory holds.
   Entry *ent = add(ste);
   ent->freeString();
   ent->type = type;
   ent->dataPtr = dataPtr;
}

// Appends in bucket order, not sorted. The pointers are the live entries and end with them.
void Dictionary::getEntries(Vector<Entry *> *vec) const
{
   for (S32 i = 0; i < hashTableSize; i++)
      for (Entry *walk = hashTable[i]; walk; walk = walk->nextEntry)
         vec->push_back(walk);
}

void Dictionary::deleteVariables(const char *varString)
{
   for (S32 i = 0; i < hashTableSize; i++)
   {
      Entry *walk = hashTable[i];
      while (walk)
      {
         // Read before remove() can free the entry. Removing never resizes the table, so the
         // bucket walk stays valid.
         Entry *next = walk->nextEntry;
         if (FindMatch::isMatch(varString, walk->name, false))
            remove(walk);
         walk = next;
      }
   }
}

//-----------------------------------------------------------------------------
// Export: every matching variable as one assignment, sorted by name. Lines
// are built to fit whatever the value holds, since a cut line would not run
// back to the same value.

static S32 compareVarEntries(Dictionary::Entry *const *a, Dictionary::Entry *const *b)
{
   return dStricmp((*a)->name, (*b)->name);
}

void Dictionary::buildExportLine(Entry *ent, bool forFile, Vector<char> &line)
{
   const char *eol = forFile ? "\r\n" : "";
   char        number[64];
   const char *valueText;
   char       *escaped = nullptr;
   const char *format;

   if (ent->type == Entry::TypeInternalInt)
   {
      dSprintf(number, sizeof(number), "%d", S32(ent->ival));
      valueText = number;
      format = "%s = %s;%s";
   }
   else if (ent->type == Entry::TypeInternalFloat)
   {
      dSprintf(number, sizeof(number), "%g", F64(ent->fval));
      valueText = number;
      format = "%s = %s;%s";
   }
   else
   {
      const char *value = ent->getStringValue();
      // Leaves room for every character to become four when escaped, plus the terminator.
      escaped = static_cast<char *>(dMalloc(dStrlen(value) * 4 + 1));
      expandEscape(escaped, value);
      valueText = escaped;
      format = "%s = \"%s\";%s";
   }

   // The fixed parts of the longest form are " = " (3), two quotes, a semicolon and the line end
   // (2), which with the terminator makes 9, so 16 is enough for each format.
   dsize_t need = dStrlen(ent->name) + dStrlen(valueText) + 16;
   line.setSize(U32(need));
   dSprintf(line.address(), need, format, ent->name, valueText, eol);
   dFree(escaped);
}

// Writes to the stream, or prints to the console when stream is null. No match counts as success;
// the first failed write ends the export with false, and the lines before it stay written.
bool Dictionary::exportVariables(const char *varString, Stream *stream)
{
   Vector<Entry *> sortList;
   for (S32 i = 0; i < hashTableSize; i++)
      for (Entry *walk = hashTable[i]; walk; walk = walk->nextEntry)
         if (FindMatch::isMatch(varString, walk->name, false))
            sortList.push_back(walk);
   if (!sortList.size())
      return true;
   dQsort(sortList.address(), sortList.size(), sizeof(Entry *), (S32 (*)(const void *, const void *))compareVarEntries);

   Vector<char> line;
   for (U32 i = 0; i < sortList.size(); i++)
   {
      buildExportLine(sortList[i], stream != nullptr, line);
      if (stream)
      {
         if (!stream->write(U32(dStrlen(line.address())), line.address()))
            return false;
      }
      else
         Con::printf("%s", line.address());
   }
   return true;
}

void Dictionary::exportVariables(const char *varString, const char *fileName, bool append)
{
   if (!fileName)
   {
      exportVariables(varString, static_cast<Stream *>(nullptr));
      return;
   }

   // Nothing is opened when nothing matches.
   bool any = false;
   for (S32 i = 0; i < hashTableSize && !any; i++)
      for (Entry *walk = hashTable[i]; walk && !any; walk = walk->nextEntry)
         any = FindMatch::isMatch(varString, walk->name, false);
   if (!any)
      return;

   FileStream strm;
   if (!ResourceManager ||
       !ResourceManager->openFileForWrite(strm, fileName, append ? FileStream::ReadWrite : FileStream::Write))
   {
      Con::errorf(ConsoleLogEntry::General, "Unable to open file '%s for writing.", fileName);
      return;
   }
   // Moves to the end so that the new lines follow what the file already holds.
   if (append)
      strm.setPosition(strm.getStreamSize());
   // The last buffered lines go out at the flush, where a full disk shows.
   if (!exportVariables(varString, &strm) || !strm.flush() || strm.getStatus() != Stream::Ok)
      Con::errorf(ConsoleLogEntry::General, "Unable to write to file '%s'.", fileName);
   strm.close();
}

//=============================================================================
// ExprEvalState

void ExprEvalState::forgetKeptFrames(CodeBlock *code)
{
   Dictionary **link = &keptFrames;
   while (Dictionary *frame = *link)
   {
      if (frame->keptCode != code)
      {
         link = &frame->nextPooled;
         continue;
      }
      *link = frame->nextPooled;
      // The frame is already unlinked here. That has to come first, because nextPooled links both
      // the kept list and the free pool and is overwritten below.
      frame->recycle();
      frame->nextPooled = framePool;
      framePool = frame;
   }
}

// The globals receive this before the body has run. That works because the Dictionary constructor
// only stores the pointer; entryPool and currentVariable are set below, before any variable can be
// added.
ExprEvalState::ExprEvalState() : globalVars(this)
{
   entryPool = nullptr;
   framePool = nullptr;
   keptFrames = nullptr;
   thisObject = nullptr;
   currentVariable = nullptr;
   traceOn = false;
}

ExprEvalState::~ExprEvalState()
{
   // Frames go first and the entry pool last. Deleting a frame frees its entries through reset(),
   // which puts nothing into the pool, so the pool cannot refill after it has been emptied.
   while (stack.size())
      popFrame();
   while (keptFrames)
   {
      Dictionary *next = keptFrames->nextPooled;
      delete keptFrames;
      keptFrames = next;
   }
   while (framePool)
   {
      Dictionary *next = framePool->nextPooled;
      delete framePool;
      framePool = next;
   }
   while (entryPool)
   {
      Dictionary::Entry *next = entryPool->nextEntry;
      delete entryPool;
      entryPool = next;
   }
}

//=============================================================================
// Console functions of the run-time tables

static void cbacktrace(SimObject *, S32, const char **)
{
   // Sized to fit every frame, so deep stacks print whole.
   dsize_t total = 1;
   for (U32 i = 0; i < gEvalState.stack.size(); i++)
   {
      Dictionary *frame = gEvalState.stack[i];
      // The additions here must match the text appended in the second loop. Frames Foo::bar and
      // baz give 1 + (2 + 3 + 2 + 3) + (2 + 3) = 16, exactly "->Foo::bar->baz" and its terminator.
      total += 2;
      if (frame->scopeNamespace && frame->scopeNamespace->mName)
         total += dStrlen(frame->scopeNamespace->mName) + 2;
      if (frame->scopeName)
         total += dStrlen(frame->scopeName);
   }
   char *buf = static_cast<char *>(dMalloc(total));
   buf[0] = 0;
   for (U32 i = 0; i < gEvalState.stack.size(); i++)
   {
      Dictionary *frame = gEvalState.stack[i];
      dStrcat(buf, "->");
      if (frame->scopeNamespace && frame->scopeNamespace->mName)
      {
         dStrcat(buf, frame->scopeNamespace->mName);
         dStrcat(buf, "::");
      }
      if (frame->scopeName)
         dStrcat(buf, frame->scopeName);
   }
   Con::printf("BackTrace: %s", buf);
   dFree(buf);
}

static bool cisPackage(SimObject *, S32, const char **argv)
{
   // Interned first because isPackage() compares pointers; the raw argument text would never
   // match.
   StringTableEntry packageName = StringTable->insert(argv[1]);
   return Namespace::isPackage(packageName);
}

static void cactivatePackage(SimObject *, S32, const char **argv)
{
   StringTableEntry packageName = StringTable->insert(argv[1]);
   Namespace::activatePackage(packageName);
}

static void cdeactivatePackage(SimObject *, S32, const char **argv)
{
   StringTableEntry packageName = StringTable->insert(argv[1]);
   Namespace::deactivatePackage(packageName);
}

// The last two numbers are the limits on argc, which counts the command name: 1 and 1 allow no
// argument, 2 and 2 require exactly one. The handlers below can therefore read argv[1] without a
// test.
static ConsoleConstructor gbacktraceobj(nullptr, "backtrace", cbacktrace, "backtrace();", 1, 1);
static ConsoleConstructor gisPackageobj(nullptr, "isPackage", cisPackage, "isPackage(packageName)", 2, 2);
static ConsoleConstructor gactivatePackageobj(nullptr, "activatePackage", cactivatePackage, "activatePackage(packageName)", 2, 2);
static ConsoleConstructor gdeactivatePackageobj(nullptr, "deactivatePackage", cdeactivatePackage, "deactivatePackage(packageName)", 2, 2);
