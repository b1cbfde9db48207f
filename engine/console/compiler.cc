//-----------------------------------------------------------------------------
// Script compiler: constant tables, identifier hooks and shared state.
//-----------------------------------------------------------------------------
#include "console/compiler.h"

#include "platform/platform.h"
#include "console/console.h"
#include "core/stringTable.h"

DataChunker consoleAllocator(16376);

namespace Compiler
{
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
   CodeWord           (*STEtoU32)(StringTableEntry ste, U32 ip) = evalSTEtoU32;
}

using namespace Compiler;

//-----------------------------------------------------------------------------
// Opcode facts
//-----------------------------------------------------------------------------

U32 Compiler::operandCount(U32 opcode)
{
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
   return Invalid;
}

//-----------------------------------------------------------------------------
// CompilerStringTable
//-----------------------------------------------------------------------------

void CompilerStringTable::reset()
{
   totalLen = 0;
   list = tail = NULL;
}

U32 CompilerStringTable::lookup(const char *str, bool caseSens, bool &found)
{
   for (Entry *walk = list; walk; walk = walk->next)
   {
      if (walk->tag)
         continue;
      if (caseSens ? !dStrcmp(walk->string, str) : !dStricmp(walk->string, str))
      {
         found = true;
         return walk->start;
      }
   }
   found = false;
   return 0;
}

U32 CompilerStringTable::add(const char *str, bool caseSens, bool tag)
{
   for (Entry *walk = list; walk; walk = walk->next)
   {
      if (walk->tag != tag)
         continue;
      if (caseSens ? !dStrcmp(walk->string, str) : !dStricmp(walk->string, str))
         return walk->start;
   }

   U32 len = U32(dStrlen(str)) + 1;
   Entry *entry = (Entry *) consoleAlloc(sizeof(Entry));
   entry->string = (char *) consoleAlloc(len);
   dMemcpy(entry->string, str, len);
   entry->start = totalLen;
   // A tagged string reserves room for the tag number written over it at run time.
   entry->len = (tag && len < 7) ? 7 : len;
   entry->tag = tag;
   entry->next = NULL;
   if (tail)
      tail->next = entry;
   else
      list = entry;
   tail = entry;
   totalLen += entry->len;
   return entry->start;
}

U32 CompilerStringTable::addIntString(S32 value)
{
   dSprintf(buf, sizeof(buf), "%d", value);
   return add(buf);
}

U32 CompilerStringTable::addFloatString(F64 value)
{
   dSprintf(buf, sizeof(buf), "%g", value);
   return add(buf);
}

// Tag padding is zero-filled so the same script always gives the same bytes.
char *CompilerStringTable::build()
{
   if (!totalLen)
      return NULL;
   char *ret = (char *) dMalloc(totalLen);
   dMemset(ret, 0, totalLen);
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
}

U32 CompilerFloatTable::add(F64 value)
{
   U32 index = 0;
   for (Entry *walk = list; walk; walk = walk->next, index++)
      if (walk->val == value)
         return index;

   Entry *entry = (Entry *) consoleAlloc(sizeof(Entry));
   entry->val = value;
   entry->next = NULL;
   if (tail)
      tail->next = entry;
   else
      list = entry;
   tail = entry;
   return count++;
}

F64 *CompilerFloatTable::build()
{
   if (!count)
      return NULL;
   F64 *ret = (F64 *) dMalloc(count * sizeof(F64));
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
   list = tail = NULL;
   count = 0;
}

void CompilerIdentTable::add(StringTableEntry ste, U32 ip)
{
   U32 offset = gGlobalStringTable.add(ste, false, false);

   Entry *use = (Entry *) consoleAlloc(sizeof(Entry));
   use->offset = offset;
   use->ip = ip;
   use->useCount = 1;
   use->next = NULL;
   use->nextIdent = NULL;
   use->lastUse = use;

   for (Entry *walk = list; walk; walk = walk->next)
   {
      if (walk->offset == offset)
      {
         walk->lastUse->nextIdent = use;
         walk->lastUse = use;
         walk->useCount++;
         return;
      }
   }
   if (tail)
      tail->next = use;
   else
      list = use;
   tail = use;
   count++;
}

//-----------------------------------------------------------------------------
// Identifier hooks and tables
//-----------------------------------------------------------------------------

CodeWord Compiler::evalSTEtoU32(StringTableEntry ste, U32)
{
   return CodeWord(ste);
}

CodeWord Compiler::compileSTEtoU32(StringTableEntry ste, U32 ip)
{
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
   setCurrentTables(false);
}

void Compiler::setCurrentTables(bool function)
{
   currentStringTable = function ? &gFunctionStringTable : &gGlobalStringTable;
   currentFloatTable  = function ? &gFunctionFloatTable  : &gGlobalFloatTable;
}

void Compiler::precompileIdent(StringTableEntry name)
{
   if (name)
      gGlobalStringTable.add(name, true, false);
}

F64 Compiler::consoleStringToNumber(const char *str, StringTableEntry file, U32 line)
{
   F64 val = dAtof(str);
   if (val != 0)
      return val;
   if (!dStricmp(str, "true"))
      return 1;
   if (!dStricmp(str, "false"))
      return 0;
   if (file)
      Con::warnf(ConsoleLogEntry::General, "%s (%d): string always evaluates to 0.", file, line);
   return 0;
}

bool Compiler::isAllowedRestricted(StmtNode *stmt)
{
   StringTableEntry name = NULL;
   if (AssignExprNode *assign = dynamic_cast<AssignExprNode *>(stmt))
      name = assign->varName;
   else if (AssignOpExprNode *assignOp = dynamic_cast<AssignOpExprNode *>(stmt))
      name = assignOp->varName;
   return name && !dStrnicmp(name, "$Host::", 7);
}

U32 Compiler::precompileBlock(StmtNode *block, U32 loopCount)
{
   U32 sum = 0;
   for (StmtNode *walk = block; walk; walk = walk->next)
      sum += walk->precompileStmt(loopCount);
   return sum;
}

U32 Compiler::compileBlock(StmtNode *block, CodeWord *codeStream, U32 ip, U32 continuePoint, U32 breakPoint)
{
   for (StmtNode *walk = block; walk; walk = walk->next)
      ip = walk->compileStmt(codeStream, ip, continuePoint, breakPoint);
   return ip;
}
