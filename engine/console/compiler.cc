//-----------------------------------------------------------------------------
// Script compiler: constant tables, identifier hooks and shared state.
//-----------------------------------------------------------------------------
#include "console/compiler.h"

#include "platform/platform.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "console/wordMap.h"

#include <typeinfo>

// Table entries, their text and the bucket arrays are all pieces of this pool. Emptying it leaves
// the tables pointing at released memory, so resetTables() has to run before the next add() or
// build().
DataChunker consoleAllocator(16376);

namespace Compiler
{
   // The table types have no constructors. Static storage zeroes them, which gives the same empty
   // state that reset() sets, so add() works even before the first resetTables().
   CompilerStringTable  gGlobalStringTable;
   CompilerStringTable  gFunctionStringTable;
   CompilerFloatTable   gGlobalFloatTable;
   CompilerFloatTable   gFunctionFloatTable;
   CompilerStringTable *currentStringTable = &gGlobalStringTable;
   CompilerFloatTable  *currentFloatTable  = &gGlobalFloatTable;
   CompilerIdentTable   gIdentTable;
   bool                 inFunction     = false;
   U32                  breakLineCount = 0;
   CodeBlock           *curCode        = NULL;
   bool                 gRestricted    = false;
   // Emitting code calls through this pointer, so one set of compile methods serves both in-memory
   // and file compiles. It starts on the in-memory hook, and resetTables() does not change it
   // back.
   CodeWord           (*STEtoU32)(StringTableEntry ste, U32 ip) = evalSTEtoU32;
}

using namespace Compiler;

//-----------------------------------------------------------------------------
// Opcode facts
//-----------------------------------------------------------------------------

U32 Compiler::operandCount(U32 opcode)
{
   // The opcode word itself is not counted. DeclareFunction's 6 are name, namespace, package,
   // has-body, end and n, so a function with two parameters takes 1 + 6 + 2 = 9 words. An opcode
   // that is not listed counts as having no operands, so a new one with operands needs a case
   // here.
   switch (opcode)
   {
      case DeclareFunction:   return 6;
      case CreateObject:      return 3;
      case CallResolve:
      case Call:              return 3;
      case AddObject:
      case EndObject:
      case JumpIfFloatZero:
      case JumpIfUintZero:
      case JumpIfFloatNonzero:
      case JumpIfUintNonzero:
      case JumpIfZeroKeep:
      case JumpIfNonzeroKeep:
      case Jump:
      case SelectVariable:
      case SelectVariableCreate:
      case SelectField:
      case PushUint:
      case PushFloat:
      case PushTaggedString:
      case PushString:
      case PushIdentifier:
      case AdvanceStringAppendChar:
         return 1;
      default:
         return 0;
   }
}

U32 Compiler::conversionOp(TypeReq src, TypeReq dst)
{
   switch (src)
   {
      case TypeReqString:
         switch (dst)
         {
            case TypeReqUInt:  return StringToUint;
            case TypeReqFloat: return StringToFloat;
            case TypeReqNone:  return StringToNone;
            default:           break;
         }
         break;
      case TypeReqFloat:
         switch (dst)
         {
            case TypeReqUInt:   return FloatToUint;
            case TypeReqString: return FloatToString;
            case TypeReqNone:   return FloatToNone;
            default:            break;
         }
         break;
      case TypeReqUInt:
         switch (dst)
         {
            case TypeReqFloat:  return UintToFloat;
            case TypeReqString: return UintToString;
            case TypeReqNone:   return UintToNone;
            default:            break;
         }
         break;
      default:
         break;
   }
   // Reached when both types are the same, for example float to float, and for any source type
   // without a case above. A caller has to test for Invalid before writing the result as an
   // instruction.
   return Invalid;
}

//-----------------------------------------------------------------------------
// Table indexes
//
// Each table keeps its list in insertion order, which fixes the offsets and
// the order of the compiled file, and finds entries through a chained hash
// beside it. Every chain holds its entries in insertion order too, so the
// first match on a chain is the first match the list would give.
//-----------------------------------------------------------------------------

static const U32 FirstBucketCount = 64;

// A zeroed bucket array; it lives as long as the entries, until the
// compilation ends and consoleAllocator is emptied.
template <class Entry> static Entry **newBuckets(U32 count)
{
   Entry **buckets = (Entry **) consoleAlloc(count * U32(sizeof(Entry *)));
   // A null bucket means an empty chain. chainAppend() and the add() methods stop or branch on
   // that null, so the array can't be used with whatever the pool memory held before.
   dMemset(buckets, 0, count * sizeof(Entry *));
   return buckets;
}

// Appends entry to the end of its chain.
template <class Entry> static void chainAppend(Entry **bucket, Entry *entry)
{
   // During a regrow the entry still carries the link from its old chain, which would drag
   // unrelated entries into the new one. Clearing it is harmless there because regrow() walks by
   // next, not nextInBucket.
   entry->nextInBucket = NULL;
   // bucket points at the link to be filled, either the array slot or the last entry's
   // nextInBucket, so an empty chain needs no separate case.
   while (*bucket)
      bucket = &(*bucket)->nextInBucket;
   *bucket = entry;
}

// Rebuilds every chain of a list over twice the buckets, in list order.
template <class Entry, class HashFn>
static void regrow(Entry **&buckets, U32 &bucketCount, Entry *list, HashFn hash)
{
   // The first entry of a table brings 64 buckets, the 65th brings 128 and the 129th brings 256.
   // The count has to stay a power of two, because chains are picked with a mask of bucketCount -
   // 1.
   bucketCount = bucketCount ? bucketCount * 2 : FirstBucketCount;
   // The previous array is not freed on its own; it stays in the pool until consoleAllocator is
   // emptied.
   buckets = newBuckets<Entry>(bucketCount);
   for (Entry *walk = list; walk; walk = walk->next)
      chainAppend(&buckets[hash(walk) & (bucketCount - 1)], walk);
}

// FNV-1a over the text with A-Z folded, as dStricmp folds it.
static inline U32 foldHash(const char *str)
{
   U32 h = 2166136261u;
   // Bytes are read as unsigned, so characters above 127 hash the same whether or not plain char
   // is signed.
   for (const U8 *p = (const U8 *) str; *p; p++)
      h = (h ^ ((*p >= 'A' && *p <= 'Z') ? *p + ('a' - 'A') : *p)) * 16777619u;
   // The mask keeps just the low bits, so some of the high half is folded down into them.
   return h ^ (h >> 15);
}

static inline U32 hashFloat(F64 value)
{
   // 0 and -0 compare equal, so they must share a chain.
   if (value == 0)
      return 0;
   U64 bits;
   dMemcpy(&bits, &value, sizeof(bits));
   // Doubles holding small whole numbers differ mainly in their top bits: 1.0 is
   // 0x3FF0000000000000 and 2.0 is 0x4000000000000000, with identical low halves. A multiply
   // carries upwards only, so high bits are shifted down both before and after it; otherwise the
   // mask would put such values on one chain.
   bits ^= bits >> 29;
   bits *= 0xBF58476D1CE4E5B9ull;
   return U32(bits ^ (bits >> 32));
}

static inline U32 hashOffset(U32 offset)
{
   // The multiplier is odd, so offsets that differ in the bits the mask keeps land in different
   // buckets. With 64 buckets, offsets 3 and 67 share a chain while 3 and 4 do not.
   return offset * 2654435761u;
}

//-----------------------------------------------------------------------------
// CompilerStringTable
//-----------------------------------------------------------------------------

void CompilerStringTable::reset()
{
   // Pointers are dropped without freeing anything, since the entries belong to consoleAllocator.
   totalLen = 0;
   count = 0;
   list = tail = NULL;
   buckets = NULL;
   bucketCount = 0;
}

// Chains are keyed by the case-folded text, which covers both a case-blind
// and an exact match. last receives the chain's final entry.
CompilerStringTable::Entry *CompilerStringTable::find(const char *str, bool caseSens, bool tag, Entry **last)
{
   *last = NULL;
   // With no buckets, last stays null. That suits add(), whose first entry goes through
   // growIndex() instead of being linked to a chain.
   if (!buckets)
      return NULL;
   // last is updated before the tests, so after a miss it is the true end of the chain and add()
   // can append without a second walk. After a hit it is merely the match.
   for (Entry *walk = buckets[foldHash(str) & (bucketCount - 1)]; walk; walk = walk->nextInBucket)
   {
      *last = walk;
      // The same text can be present once tagged and once untagged. They must not share bytes,
      // because the tagged copy is overwritten at run time.
      if (walk->tag != tag)
         continue;
      if (caseSens ? !dStrcmp(walk->string, str) : !dStricmp(walk->string, str))
         return walk;
   }
   return NULL;
}

void CompilerStringTable::growIndex()
{
   // The hash has to be the one used by find() and add(); a different one would file entries where
   // searches do not look.
   regrow(buckets, bucketCount, list, [](Entry *e) { return foldHash(e->string); });
}

// An offset of 0 is valid, being that of the first entry, so found is what tells a hit from a
// miss. Tagged entries are not considered.
U32 CompilerStringTable::lookup(const char *str, bool caseSens, bool &found)
{
   Entry *last;
   Entry *entry = find(str, caseSens, false, &last);
   found = entry != NULL;
   return entry ? entry->start : 0;
}

// Starting empty, "Foo" gets offset 0 and "bar" gets 4. Adding "foo" case-blind then returns 0,
// the first spelling, while adding it case-sensitively makes a new entry at 8.
U32 CompilerStringTable::add(const char *str, bool caseSens, bool tag)
{
   Entry *last;
   if (Entry *existing = find(str, caseSens, tag, &last))
      return existing->start;

   U32 len = U32(dStrlen(str)) + 1;
   Entry *entry = (Entry *) consoleAlloc(sizeof(Entry));
   // The text is copied because the caller's buffer may be reused, as addIntString() and
   // addFloatString() do with buf.
   entry->string = (char *) consoleAlloc(len);
   dMemcpy(entry->string, str, len);
   entry->start = totalLen;
   // A tagged string reserves room for the tag number written over it at run time.
   entry->len = (tag && len < 7) ? 7 : len;
   entry->tag = tag;
   entry->next = NULL;
   entry->nextInBucket = NULL;
   if (tail)
      tail->next = entry;
   else
      list = entry;
   tail = entry;
   // The next offset follows the reserved length, not the text length: a tagged "ab" needs 3 bytes
   // but moves totalLen on by 7.
   totalLen += entry->len;
   count++;

   // The entry is already in the list and counted, so growIndex() files it along with the others.
   // The two other branches must then be skipped, because last and the old chains are out of date
   // after a regrow.
   if (count > bucketCount)
      growIndex();
   else if (last)
      last->nextInBucket = entry;
   else
      buckets[foldHash(str) & (bucketCount - 1)] = entry;
   return entry->start;
}

U32 CompilerStringTable::addIntString(S32 value)
{
   dSprintf(buf, sizeof(buf), "%d", value);
   return add(buf);
}

U32 CompilerStringTable::addFloatString(F64 value)
{
   // "%g" keeps six significant digits, so 0.1 and 0.10000001 both become "0.1" and share one
   // entry.
   dSprintf(buf, sizeof(buf), "%g", value);
   return add(buf);
}

// Tag padding is zero-filled so the same script always gives the same bytes.
char *CompilerStringTable::build()
{
   if (!totalLen)
      return NULL;
   // This block comes from dMalloc rather than the pool, so it survives the pool being emptied and
   // has to be freed by whoever takes it.
   char *ret = (char *) dMalloc(totalLen);
   dMemset(ret, 0, totalLen);
   // Each text goes to the offset add() handed out, so words already emitted with that offset find
   // it here.
   for (Entry *walk = list; walk; walk = walk->next)
      dStrcpy(ret + walk->start, walk->string);
   return ret;
}

//-----------------------------------------------------------------------------
// CompilerFloatTable
//-----------------------------------------------------------------------------

void CompilerFloatTable::reset()
{
   count = 0;
   list = tail = NULL;
   buckets = NULL;
   bucketCount = 0;
}

void CompilerFloatTable::growIndex()
{
   regrow(buckets, bucketCount, list, [](Entry *e) { return hashFloat(e->val); });
}

// A NaN equals nothing, itself included, so each one gets an entry of its own.
U32 CompilerFloatTable::add(F64 value)
{
   // last follows the same rule as in the string table: after a miss it is the chain's end, or
   // null if the chain is empty.
   Entry *last = NULL;
   if (buckets)
      for (Entry *walk = buckets[hashFloat(value) & (bucketCount - 1)]; walk; walk = walk->nextInBucket)
      {
         if (walk->val == value)
            return walk->index;
         last = walk;
      }

   Entry *entry = (Entry *) consoleAlloc(sizeof(Entry));
   entry->val = value;
   // Taken before count is raised, so indexes run from 0 without gaps. Adding 2.5, 7 and 2.5
   // returns 0, 1 and 0.
   entry->index = count;
   entry->next = NULL;
   entry->nextInBucket = NULL;
   if (tail)
      tail->next = entry;
   else
      list = entry;
   tail = entry;
   count++;

   if (count > bucketCount)
      growIndex();
   else if (last)
      last->nextInBucket = entry;
   else
      buckets[hashFloat(value) & (bucketCount - 1)] = entry;
   return entry->index;
}

F64 *CompilerFloatTable::build()
{
   if (!count)
      return NULL;
   F64 *ret = (F64 *) dMalloc(count * sizeof(F64));
   // Counting along the list gives the same numbers as entry->index, because both follow insertion
   // order. Reordering the list would break the indexes already in the code.
   U32 index = 0;
   for (Entry *walk = list; walk; walk = walk->next)
      ret[index++] = walk->val;
   return ret;
}

//-----------------------------------------------------------------------------
// CompilerIdentTable
//-----------------------------------------------------------------------------

void CompilerIdentTable::reset()
{
   // Entries hold offsets into gGlobalStringTable, so the two tables have to be reset together, as
   // resetTables() does.
   list = tail = NULL;
   count = 0;
   buckets = NULL;
   bucketCount = 0;
}

void CompilerIdentTable::growIndex()
{
   regrow(buckets, bucketCount, list, [](Entry *e) { return hashOffset(e->offset); });
}

void CompilerIdentTable::add(StringTableEntry ste, U32 ip)
{
   // The global table is used even inside a function body. The search ignores case, so uses of
   // "Foo" and "foo" get one offset and fall into one group, and the code below can compare
   // offsets instead of text.
   U32 offset = gGlobalStringTable.add(ste, false, false);

   // Built before the search because each call records a use, either as the head of a new
   // identifier or chained to an existing head.
   Entry *use = (Entry *) consoleAlloc(sizeof(Entry));
   use->offset = offset;
   use->ip = ip;
   use->useCount = 1;
   use->next = NULL;
   use->nextIdent = NULL;
   // A head starts as its own last use, so the second use can be attached through lastUse without
   // a special case.
   use->lastUse = use;
   use->nextInBucket = NULL;

   Entry *last = NULL;
   if (buckets)
      for (Entry *walk = buckets[hashOffset(offset) & (bucketCount - 1)]; walk; walk = walk->nextInBucket)
      {
         if (walk->offset == offset)
         {
            // Further uses hang off the head by nextIdent and enter neither the list nor a bucket.
            // Uses at 10, 25 and 40 give one head with ip 10 and useCount 3, linked to 25 and then
            // 40, while count rises by just one. lastUse is kept up to date on the head alone.
            walk->lastUse->nextIdent = use;
            walk->lastUse = use;
            walk->useCount++;
            return;
         }
         last = walk;
      }
   if (tail)
      tail->next = use;
   else
      list = use;
   tail = use;
   count++;

   if (count > bucketCount)
      growIndex();
   else if (last)
      last->nextInBucket = use;
   else
      buckets[hashOffset(offset) & (bucketCount - 1)] = use;
}

//-----------------------------------------------------------------------------
// Identifier hooks and tables
//-----------------------------------------------------------------------------

CodeWord Compiler::evalSTEtoU32(StringTableEntry ste, U32)
{
   // The word is the pointer itself, so it means something only in this process and while the
   // string table entry exists.
   return CodeWord(ste);
}

CodeWord Compiler::compileSTEtoU32(StringTableEntry ste, U32 ip)
{
   // A null identifier gets no fix-up, so its 0 word stays 0. For others the 0 holds the place
   // that the recorded ip refers to.
   if (ste)
      gIdentTable.add(ste, ip);
   return 0;
}

void Compiler::resetTables()
{
   gGlobalStringTable.reset();
   gFunctionStringTable.reset();
   gGlobalFloatTable.reset();
   gFunctionFloatTable.reset();
   gIdentTable.reset();
   // An earlier compile may have left the function tables selected. inFunction, breakLineCount,
   // curCode and gRestricted are not touched here.
   setCurrentTables(false);
}

void Compiler::setCurrentTables(bool function)
{
   // Both pointers move together, so string offsets and float indexes refer to the same scope.
   // Switching neither empties a table nor sets inFunction.
   currentStringTable = function ? &gFunctionStringTable : &gGlobalStringTable;
   currentFloatTable  = function ? &gFunctionFloatTable  : &gGlobalFloatTable;
}

void Compiler::precompileIdent(StringTableEntry name)
{
   // Goes to the global table whichever tables are current, because that is where
   // CompilerIdentTable::add() looks the text up.
   if (name)
      gGlobalStringTable.add(name, true, false);
}

F64 Compiler::consoleStringToNumber(const char *str, StringTableEntry file, U32 line)
{
   F64 val = dAtof(str);
   // A nonzero number is returned before the words are tried. Zero alone can't tell a failed parse
   // from other text, hence the tests below.
   if (val != 0)
      return val;
   if (!dStricmp(str, "true"))
      return 1;
   if (!dStricmp(str, "false"))
      return 0;
   // Without a file name the result is still 0 but no warning is printed.
   if (file)
      Con::warnf(ConsoleLogEntry::General, "%s (%d): string always evaluates to 0.", file, line);
   return 0;
}

bool Compiler::isAllowedRestricted(StmtNode *stmt)
{
   // Stays null for statements that are neither kind of assignment, and for a null stmt, so those
   // are refused.
   StringTableEntry name = NULL;
   if (AssignExprNode *assign = dynamic_cast<AssignExprNode *>(stmt))
      name = assign->varName;
   else if (AssignOpExprNode *assignOp = dynamic_cast<AssignOpExprNode *>(stmt))
      name = assignOp->varName;
   // Compares the 7 characters of the prefix without regard to case, so "$host::Name" passes and
   // "$Hostname" does not.
   return name && !dStrnicmp(name, "$Host::", 7);
}

U32 Compiler::precompileBlock(StmtNode *block, U32 loopCount)
{
   // The total has to equal the distance compileBlock() moves ip over the same list. An empty list
   // gives 0.
   U32 sum = 0;
   for (StmtNode *walk = block; walk; walk = walk->next)
      sum += walk->precompileStmt(loopCount);
   return sum;
}

U32 Compiler::compileBlock(StmtNode *block, CodeStream &codeStream, U32 ip, U32 continuePoint, U32 breakPoint)
{
   // Each statement returns the position after its last word, which is where the next one starts.
   // From ip 10, statements of 3 and 5 words give 13 and then 18, matching a sizing total of 8. An
   // empty list returns ip unchanged.
   for (StmtNode *walk = block; walk; walk = walk->next)
      ip = walk->compileStmt(codeStream, ip, continuePoint, breakPoint);
   return ip;
}

//-----------------------------------------------------------------------------
// Tree depth
//-----------------------------------------------------------------------------

// Left-nested chains such as 1+1+...+1 or a.b.c... never deepen the parser's
// stack, yet both passes recurse through them; this bounded walk refuses
// such trees before the passes could exhaust the machine stack.
static bool deeperThan(StmtNode *list, U32 level, U32 limit);

// The kind of a node for the walk below: which of the node classes it
// first is, tried in a fixed order. Found once per dynamic type, through the
// address of its type record, as a chain of dynamic casts for every node made
// this walk a third of the time taken to compile a large script.
enum TreeNodeKind
{
   KindIfStmtNode,
   KindLoopStmtNode,
   KindFunctionDeclStmtNode,
   KindReturnStmtNode,
   KindBinaryExprNode,
   KindIntUnaryExprNode,
   KindFloatUnaryExprNode,
   KindTTagDerefNode,
   KindConditionalExprNode,
   KindVarNode,
   KindAssignExprNode,
   KindAssignOpExprNode,
   KindFuncCallExprNode,
   KindSlotAccessNode,
   KindSlotAssignNode,
   KindSlotAssignOpNode,
   KindObjectDeclNode,
   // Covers any class that classifyNode() does not test for, and its children are not visited. A
   // new node class with children needs a kind, a test and a case in nodeDeeperThan(), or the
   // depth below it goes unmeasured.
   KindLeaf,
};

static U32 classifyNode(StmtNode *node)
{
   // The first match wins, so if one tested class derives from another, the derived one has to be
   // tested first.
   if (dynamic_cast<IfStmtNode *>(node))
      return KindIfStmtNode;
   if (dynamic_cast<LoopStmtNode *>(node))
      return KindLoopStmtNode;
   if (dynamic_cast<FunctionDeclStmtNode *>(node))
      return KindFunctionDeclStmtNode;
   if (dynamic_cast<ReturnStmtNode *>(node))
      return KindReturnStmtNode;
   if (dynamic_cast<BinaryExprNode *>(node))
      return KindBinaryExprNode;
   if (dynamic_cast<IntUnaryExprNode *>(node))
      return KindIntUnaryExprNode;
   if (dynamic_cast<FloatUnaryExprNode *>(node))
      return KindFloatUnaryExprNode;
   if (dynamic_cast<TTagDerefNode *>(node))
      return KindTTagDerefNode;
   if (dynamic_cast<ConditionalExprNode *>(node))
      return KindConditionalExprNode;
   if (dynamic_cast<VarNode *>(node))
      return KindVarNode;
   if (dynamic_cast<AssignExprNode *>(node))
      return KindAssignExprNode;
   if (dynamic_cast<AssignOpExprNode *>(node))
      return KindAssignOpExprNode;
   if (dynamic_cast<FuncCallExprNode *>(node))
      return KindFuncCallExprNode;
   if (dynamic_cast<SlotAccessNode *>(node))
      return KindSlotAccessNode;
   if (dynamic_cast<SlotAssignNode *>(node))
      return KindSlotAssignNode;
   if (dynamic_cast<SlotAssignOpNode *>(node))
      return KindSlotAssignOpNode;
   if (dynamic_cast<ObjectDeclNode *>(node))
      return KindObjectDeclNode;
   return KindLeaf;
}

static U32 kindOf(StmtNode *node)
{
   // Kept between compilations, which works because the kind depends on the class and not on a
   // particular tree.
   static WordMap<U32> kinds;
   // typeid gives the dynamic type because the node classes are polymorphic. node must not be
   // null; nodeDeeperThan() checks that before calling.
   uintptr_t type = uintptr_t(&typeid(*node));
   // The test is on the pointer, not the value, since KindIfStmtNode is 0 and would otherwise look
   // like a missing entry.
   if (U32 *kind = kinds.find(type))
      return *kind;
   U32 kind = classifyNode(node);
   kinds.insert(type, kind);
   return kind;
}

static bool nodeDeeperThan(StmtNode *node, U32 level, U32 limit)
{
   // Tested before the level, so an absent child just past the limit does not count as depth.
   if (!node)
      return false;
   // Stopping here also bounds this walk's own recursion to about limit levels, however deep the
   // tree is.
   if (level > limit)
      return true;
   U32 next = level + 1;
   switch (kindOf(node))
   {
      case KindIfStmtNode:
      {
         // The static casts in this switch rely on kindOf() having matched the class by
         // dynamic_cast.
         IfStmtNode *n = static_cast<IfStmtNode *>(node);
         return nodeDeeperThan(n->testExpr, next, limit) || deeperThan(n->ifBlock, next, limit) ||
                deeperThan(n->elseBlock, next, limit);
      }
      case KindLoopStmtNode:
      {
         LoopStmtNode *n = static_cast<LoopStmtNode *>(node);
         return nodeDeeperThan(n->initExpr, next, limit) || nodeDeeperThan(n->testExpr, next, limit) ||
                nodeDeeperThan(n->endLoopExpr, next, limit) || deeperThan(n->loopBlock, next, limit);
      }
      case KindFunctionDeclStmtNode:
      {
         FunctionDeclStmtNode *n = static_cast<FunctionDeclStmtNode *>(node);
         return deeperThan(n->stmts, next, limit);
      }
      case KindReturnStmtNode:
      {
         ReturnStmtNode *n = static_cast<ReturnStmtNode *>(node);
         return nodeDeeperThan(n->expr, next, limit);
      }
      case KindBinaryExprNode:
      {
         BinaryExprNode *n = static_cast<BinaryExprNode *>(node);
         // 1+2+3 parses as (1+2)+3: with the outer sum at level 0, the inner one is at 1 and the
         // constant 1 at 2. Each further term adds a level on the left.
         return nodeDeeperThan(n->left, next, limit) || nodeDeeperThan(n->right, next, limit);
      }
      case KindIntUnaryExprNode:
      {
         IntUnaryExprNode *n = static_cast<IntUnaryExprNode *>(node);
         return nodeDeeperThan(n->expr, next, limit);
      }
      case KindFloatUnaryExprNode:
      {
         FloatUnaryExprNode *n = static_cast<FloatUnaryExprNode *>(node);
         return nodeDeeperThan(n->expr, next, limit);
      }
      case KindTTagDerefNode:
      {
         TTagDerefNode *n = static_cast<TTagDerefNode *>(node);
         return nodeDeeperThan(n->expr, next, limit);
      }
      case KindConditionalExprNode:
      {
         ConditionalExprNode *n = static_cast<ConditionalExprNode *>(node);
         return nodeDeeperThan(n->testExpr, next, limit) || nodeDeeperThan(n->trueExpr, next, limit) ||
                nodeDeeperThan(n->falseExpr, next, limit);
      }
      case KindVarNode:
      {
         VarNode *n = static_cast<VarNode *>(node);
         return nodeDeeperThan(n->arrayIndex, next, limit);
      }
      case KindAssignExprNode:
      {
         AssignExprNode *n = static_cast<AssignExprNode *>(node);
         return nodeDeeperThan(n->expr, next, limit) || nodeDeeperThan(n->arrayIndex, next, limit);
      }
      case KindAssignOpExprNode:
      {
         AssignOpExprNode *n = static_cast<AssignOpExprNode *>(node);
         return nodeDeeperThan(n->expr, next, limit) || nodeDeeperThan(n->arrayIndex, next, limit);
      }
      case KindFuncCallExprNode:
      {
         FuncCallExprNode *n = static_cast<FuncCallExprNode *>(node);
         // Arguments are a list linked by next, so they all sit one level below the call and their
         // number adds no depth.
         return deeperThan(n->args, next, limit);
      }
      case KindSlotAccessNode:
      {
         SlotAccessNode *n = static_cast<SlotAccessNode *>(node);
         return nodeDeeperThan(n->objectExpr, next, limit) || nodeDeeperThan(n->arrayExpr, next, limit);
      }
      case KindSlotAssignNode:
      {
         SlotAssignNode *n = static_cast<SlotAssignNode *>(node);
         // valueExpr is walked as a list here, while the SlotAssignOpNode case below treats it as
         // a single expression.
         return nodeDeeperThan(n->objectExpr, next, limit) || nodeDeeperThan(n->arrayExpr, next, limit) ||
                deeperThan(n->valueExpr, next, limit);
      }
      case KindSlotAssignOpNode:
      {
         SlotAssignOpNode *n = static_cast<SlotAssignOpNode *>(node);
         return nodeDeeperThan(n->objectExpr, next, limit) || nodeDeeperThan(n->arrayExpr, next, limit) ||
                nodeDeeperThan(n->valueExpr, next, limit);
      }
      case KindObjectDeclNode:
      {
         ObjectDeclNode *n = static_cast<ObjectDeclNode *>(node);
         // Nested objects return to this case through subObjects, one level deeper each time.
         return nodeDeeperThan(n->classNameExpr, next, limit) || nodeDeeperThan(n->objectNameExpr, next, limit) ||
                deeperThan(n->argList, next, limit) || deeperThan(n->slotDecls, next, limit) ||
                deeperThan(n->subObjects, next, limit);
      }
      default:
         return false;
   }
}

static bool deeperThan(StmtNode *list, U32 level, U32 limit)
{
   // Siblings are visited in a loop at the same level, so a long script uses no extra stack; only
   // nesting does.
   for (StmtNode *walk = list; walk; walk = walk->next)
      if (nodeDeeperThan(walk, level, limit))
         return true;
   return false;
}

bool Compiler::treeTooDeep(StmtNode *list, U32 limit)
{
   // Top-level statements are level 0 and a node is refused when its level exceeds limit. With a
   // limit of 2, a path of three nodes passes and one of four does not. An empty list is not too
   // deep.
   return deeperThan(list, 0, limit);
}
