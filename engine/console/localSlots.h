//-----------------------------------------------------------------------------
// Local-variable slots: an in-memory rewrite of a code block's local
// variable selections, made the first time the block runs.
//
// Each distinct local name a block selects gets a small slot number; the
// selection's opcode becomes one of the in-memory opcodes below and its name
// word carries the slot in its top byte. A frame keeps the entries it found
// by slot (Dictionary::lookupSlot), so selecting a local is an index and a
// name check, not a hash lookup. The frame's dictionary still holds every
// entry by name, so eval, string-selected names, export and the rest see the
// same variables.
//
// The rewrite also marks each function whose parameter names are all
// distinct and plain locals, so a call stores its parameters without
// looking for an earlier one of the same name.
//
// Compiled files are written before a block runs, so they never hold these
// forms; the opcodes lie past every opcode a file may contain.
//-----------------------------------------------------------------------------
#ifndef _EF_LOCALSLOTS_H_
#define _EF_LOCALSLOTS_H_

#include "console/codeBlock.h"
#include "console/compiler.h"

namespace LocalSlots
{
   /// In-memory opcodes. Each is a local's SelectVariable (or
   /// SelectVariableCreate) that the named load or store usually follows.
   enum Instructions
   {
      LoadFloat = Compiler::NumOpcodes,   // SelectVariable, then LoadVariableFloat
      LoadUint,                           // SelectVariable, then LoadVariableUint
      LoadString,                         // SelectVariable, then LoadVariableString
      Select,                             // SelectVariable, anything else
      CreateStoreFloat,                   // SelectVariableCreate, then StoreVariableFloat
      CreateStoreUint,                    // ... StoreVariableUint
      CreateStoreString,                  // ... StoreVariableString
      CreateLoadFloat,                    // ... LoadVariableFloat
      Create,                             // SelectVariableCreate, anything else
      // Whole statements and tests over a local and a float constant, in
      // place of the PushFloat that begins them (the words after it stay
      // as they were, and run one by one while instructions are counted):
      CompareJump,      // PushFloat k, local's SelectVariable, LoadVariableFloat, a float comparison, JumpIfUint(Non)zero
      OpAssign,         // PushFloat k, local's SelectVariableCreate, LoadVariableFloat, float + - * /, StoreVariableFloat, FloatToNone
      LoadFloatArith,   // local's SelectVariable, LoadVariableFloat, float + - * / with the value below
      // A local's text used as a name, found without copying it to the
      // string stack (the text those steps leave on top is never read):
      ObjectByLocal,    // local's SelectVariable, LoadVariableString, SelectObject
      IndexedByLocal,   // local's SelectVariable, LoadVariableString, RewindString, SelectVariableByString(Create)
      End                                 // one past the last in-memory opcode (below 256: line tables keep opcodes in a byte)
   };

   enum
   {
      SlotShift = 56,                     ///< the slot lives in the name word's top byte
   };
   static constexpr CodeWord NameMask = sizeof(CodeWord) >= 8 ? (CodeWord(1) << (SlotShift % (8 * sizeof(CodeWord)))) - 1
                                                              : ~CodeWord(0);

   inline StringTableEntry nameOf(CodeWord w) { return (StringTableEntry)(w & NameMask); }
   inline U32 slotOf(CodeWord w) { return U32(w >> SlotShift); }

   /// Set in a DeclareFunction's has-body word (in memory only) when every
   /// parameter name is a distinct, non-empty local name.
   enum { DistinctParams = 2 };

   /// Rewrites the block's local selections and marks its functions; runs
   /// once per block (CodeBlock::localsResolved).
   void resolve(CodeBlock &block);
}

#endif // _EF_LOCALSLOTS_H_
