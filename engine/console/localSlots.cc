//-----------------------------------------------------------------------------
// The in-memory local-slot rewrite (see localSlots.h).
//-----------------------------------------------------------------------------
#include "console/localSlots.h"

#include "console/consoleInternal.h"

using namespace Compiler;

namespace
{
   bool isFloatArithmetic(U32 op)
   {
      return op == FloatAdd || op == FloatSubtract || op == FloatMultiply || op == FloatDivide;
   }

   // The opcode a local's selection becomes, by the three instructions after it.
   U32 rewrittenSelect(U32 op, U32 next, U32 after, U32 third)
   {
      if (op == SelectVariable)
      {
         switch (next)
         {
            case LoadVariableFloat:  return isFloatArithmetic(after) ? LocalSlots::LoadFloatArith : LocalSlots::LoadFloat;
            case LoadVariableUint:   return LocalSlots::LoadUint;
            case LoadVariableString:
               if (after == Compiler::SelectObject)
                  return LocalSlots::ObjectByLocal;
               if (after == RewindString && (third == SelectVariableByString || third == SelectVariableByStringCreate))
                  return LocalSlots::IndexedByLocal;
               return LocalSlots::LoadString;
            default:                 return LocalSlots::Select;
         }
      }
      switch (next)
      {
         case StoreVariableFloat:  return LocalSlots::CreateStoreFloat;
         case StoreVariableUint:   return LocalSlots::CreateStoreUint;
         case StoreVariableString: return LocalSlots::CreateStoreString;
         case LoadVariableFloat:   return LocalSlots::CreateLoadFloat;
         default:                  return LocalSlots::Create;
      }
   }

   // The slot of a name, given the next free one when it has none yet;
   // false when every slot is taken.
   bool slotFor(StringTableEntry var, StringTableEntry *names, U32 &named, U32 &slot)
   {
      slot = 0;
      while (slot < named && names[slot] != var)
         slot++;
      if (slot == named && named < U32(Dictionary::LocalSlots))
         names[named++] = var;
      return slot < named;
   }

   bool isPlainLocal(StringTableEntry name)
   {
      return name && name[0] && name[0] != '$';
   }

   bool isFloatComparison(U32 op)
   {
      return op >= FloatEqual && op <= FloatNotEqual;
   }

   // The fused form of the PushFloat at ip, or PushFloat. The local's
   // selection inside it is rewritten when the walk reaches it; its slot is
   // taken here, so that rewrite is sure to happen.
   U32 fusedPushFloat(const CodeWord *words, U32 ip, U32 size, StringTableEntry *names, U32 &named)
   {
      if (U64(ip) + 8 > size)
         return PushFloat;
      U32 select = U32(words[ip + 2]);
      if (select != SelectVariable && select != SelectVariableCreate)
         return PushFloat;
      StringTableEntry var = (StringTableEntry) words[ip + 3];
      if (!isPlainLocal(var) || (CodeWord(var) >> LocalSlots::SlotShift) || U32(words[ip + 4]) != LoadVariableFloat)
         return PushFloat;
      U32 fused = PushFloat;
      if (select == SelectVariable && isFloatComparison(U32(words[ip + 5])) &&
          (U32(words[ip + 6]) == JumpIfUintZero || U32(words[ip + 6]) == JumpIfUintNonzero))
         fused = LocalSlots::CompareJump;
      else if (select == SelectVariableCreate && isFloatArithmetic(U32(words[ip + 5])) &&
               U32(words[ip + 6]) == StoreVariableFloat && U32(words[ip + 7]) == FloatToNone)
         fused = LocalSlots::OpAssign;
      U32 slot;
      if (fused != PushFloat && !slotFor(var, names, named, slot))
         fused = PushFloat;
      return fused;
   }
}

// The walk over the instructions: selections of locals and the statements
// and tests over them are rewritten, functions with distinct parameters marked.
static void rewrite(CodeBlock &block)
{
   using namespace LocalSlots;
   CodeWord *words = block.code;
   const U32 size = block.codeSize;
   StringTableEntry names[Dictionary::LocalSlots];
   U32 named = 0;

   U32 ip = 0;
   // Each function body numbers its own names (a frame runs one function),
   // as does the top-level code around them.
   U32 bodyEnd = 0;
   while (ip < size)
   {
      if (bodyEnd && ip >= bodyEnd)
      {
         named = 0;
         bodyEnd = 0;
      }
      U32 op = U32(words[ip]);
      // Breakpoints hide the opcode under them, and so the instruction
      // lengths after them: the rest stays as it is.
      if (op >= NumOpcodes || op == Breakpoint)
         return;
      U64 length = 1 + U64(operandCount(op));
      if (op == DeclareFunction)
      {
         if (ip + 6 >= size)
            return;
         U32 params = U32(words[ip + 6]);
         length += params;
         if (U64(ip) + length > size)
            return;
         named = 0;
         bodyEnd = U32(words[ip + 5]);
         bool distinct = words[ip + 4] != 0;
         for (U32 i = 0; i < params && distinct; i++)
         {
            StringTableEntry var = (StringTableEntry) words[ip + 7 + i];
            distinct = isPlainLocal(var) && !(CodeWord(var) >> SlotShift);
            for (U32 j = 0; j < i && distinct; j++)
               distinct = (StringTableEntry) words[ip + 7 + j] != var;
         }
         // A marked function's parameter words carry their slots too.
         U32 slots[Dictionary::LocalSlots];
         for (U32 i = 0; i < params && distinct; i++)
         {
            distinct = i < U32(Dictionary::LocalSlots) &&
                       slotFor((StringTableEntry) words[ip + 7 + i], names, named, slots[i]);
         }
         if (distinct)
         {
            for (U32 i = 0; i < params; i++)
               words[ip + 7 + i] |= CodeWord(slots[i]) << SlotShift;
            words[ip + 4] |= DistinctParams;
         }
      }
      else if ((op == SelectVariable || op == SelectVariableCreate) && ip + 1 < size)
      {
         StringTableEntry var = (StringTableEntry) words[ip + 1];
         if (isPlainLocal(var) && !(CodeWord(var) >> SlotShift))
         {
            U32 slot;
            if (slotFor(var, names, named, slot))
            {
               U32 next = ip + 2 < size ? U32(words[ip + 2]) : U32(Invalid);
               U32 after = ip + 3 < size ? U32(words[ip + 3]) : U32(Invalid);
               U32 third = ip + 4 < size ? U32(words[ip + 4]) : U32(Invalid);
               words[ip + 1] = CodeWord(var) | (CodeWord(slot) << SlotShift);
               words[ip] = rewrittenSelect(op, next, after, third);
            }
         }
      }
      else if (op == PushFloat)
         words[ip] = fusedPushFloat(words, ip, size, names, named);
      if (U64(ip) + length > size)
         return;
      ip += U32(length);
   }
}

// The opcodes the line table keeps for breakpoints follow the rewrite, so a
// breakpoint runs, and gives back, the instruction now in its place (a
// rewritten selection's name word carries its slot, which only the
// rewritten opcode reads).
static void updateBreakOpcodes(CodeBlock &block)
{
   if (!block.linePairsPacked)
      return;
   for (U32 i = 0; i < block.lineBreakPairCount; i++)
   {
      LinePair &pair = block.lineBreakPairs[i];
      if (pair.ip >= block.codeSize)
         continue;
      U32 op = U32(block.code[pair.ip]);
      if (op != Breakpoint)
         pair.instLine = (pair.instLine & ~0xFFu) | (op & 0xFF);
   }
}

void LocalSlots::resolve(CodeBlock &block)
{
   block.localsResolved = true;
   if (sizeof(CodeWord) < 8 || !block.code)
      return;
   rewrite(block);
   updateBreakOpcodes(block);
}
