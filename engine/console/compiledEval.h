//-----------------------------------------------------------------------------
// The interpreter's value stacks.
//
// Every run of compiled script (CodeBlock::exec) shares three process-wide
// stacks: unsigned integers, doubles and one string stack. Strings are built
// in place in a single growable buffer: the top string is scratch space, an
// advance makes it a permanent element and the next string starts right
// after it, so concatenation needs no copy. Argument frames record where a
// call's arguments start; closing one hands the arguments out as pointers
// into the buffer.
//
// All stacks are bounded. A push past an end, a string past the size cap
// or a call nested deeper than MaxCallDepth ends the whole script with one
// console error and puts every stack back where the outermost run began.
//-----------------------------------------------------------------------------
#ifndef _EF_COMPILEDEVAL_H_
#define _EF_COMPILEDEVAL_H_

#include "platform/types.h"
#include "console/numberText.h"

typedef const char *StringTableEntry;

// The string stack's common cases are meant to become part of the dispatch
// loop, which is too large for the compiler to take them in on its own.
#if defined(__GNUC__)
#define EF_HOT_INLINE inline __attribute__((always_inline))
#else
#define EF_HOT_INLINE inline
#endif

namespace Interpreter
{
   enum Limits
   {
      MaxStackSize        = 1024,              ///< slots of each numeric stack (slot 0 unused)
      MaxStringPositions  = 1024,              ///< recorded string starts
      MaxArgFrames        = 1024,              ///< open argument frames
      MaxArgs             = 20,                ///< argv entries handed out, the name included
      ReturnGap           = 512,               ///< room left below arguments for a native's result
      MaxStringBytes      = 16 * 1024 * 1024,  ///< the string stack never grows past this
      MaxCallDepth        = 1000,              ///< nested runs (script calls, exec, eval)
      MaxNewNesting       = 64,                ///< objects being created inside each other in one run
   };

   /// Why a run was ended early; None while nothing went wrong.
   enum AbortReason { None = 0, StackOverflow, StringTooLong, CallTooDeep, BadCode, OutOfBudget };

   // Inspection, for tests and the host: every figure is 0 between runs.
   U32 intStackDepth();          // UINT
   U32 floatStackDepth();        // FLT
   U32 stringPositions();        // recorded string starts
   U32 stringFrames();           // open argument frames
   U32 stringStart();            // byte position of the top string
   U32 callDepth();              // nested runs now active
   U32 stringBufferSize();       // bytes held by the string buffer

   /// Instructions the next outermost runs may execute in all before they
   /// are ended (0: no limit). For running untrusted text to completion.
   void setInstructionBudget(U64 instructions);
}

/// The string stack of the interpreter (one instance, STR).
struct StringStack
{
   char       *buffer;                                   ///< every string on the stack
   U32         bufferSize;
   const char *argv[Interpreter::MaxArgs];               ///< handed out by getArgcArgv
   U32         frameOffsets[Interpreter::MaxArgFrames];  ///< startStackSize at each frame open
   U32         startOffsets[Interpreter::MaxStringPositions]; ///< starts of the strings below the top
   // (The order keeps the figures a run reads together at its start apart
   // from those a call has just written side by side: one wide read over
   // two fresh narrow writes waits for both.)
   U32         start;                                    ///< byte position of the top string
   U32         len;                                      ///< its length
   U32         startStackSize;                           ///< entries in startOffsets
   U32         functionOffset;                           ///< bytes given out by Con::getIntArg
   U32         numFrames;
   U32         argBufferSize;
   char       *argBuffer;                                ///< native results over ReturnGap bytes
   // Where each element an advance made began and ended, when it holds no
   // terminator: a rewind to it then knows the joined length without
   // measuring. An element made otherwise (a frame, a terminated push)
   // never matches its record, as the record is left or set unmatched.
   U32         knownBegin[Interpreter::MaxStringPositions];
   U32         knownEnd[Interpreter::MaxStringPositions];

   StringStack();
   ~StringStack();

   bool validateBufferSize(U32 size);                    // grow to hold `size` bytes; false past the cap
   bool validateArgBufferSize(U32 size);

   // The common cases are written inline: the room is there and no limit
   // is near. Everything else goes to the out-of-line forms, which grow the
   // buffer or end the run.
   EF_HOT_INLINE void setStringValue(const char *s)                    // load into the top
   {
      // A text from outside the buffer (a constant, a variable) is copied
      // as it is measured; most are short. A text inside the buffer may
      // overlap the top and takes the careful way.
      if (s == buffer + start)
      {
         // Already in place (a script function's result): only measured.
         U32 n = 0;
         while (n < 16 && s[n])
            n++;
         len = n < 16 ? n : U32(dStrlen(s));
         return;
      }
      if (s && (s < buffer || s >= buffer + bufferSize) && bufferSize - start >= 2)
      {
         char *dst = buffer + start;
         U32 room = bufferSize - start - 2;
         U32 quick = room < 16 ? room : 16;
         for (U32 i = 0; i < quick; i++)
            if (!(dst[i] = s[i]))
            {
               len = i;
               return;
            }
         dsize_t textLen = quick + dStrlen(s + quick);
         if (textLen <= room)
         {
            len = U32(textLen);
            dMemcpy(dst + quick, s + quick, textLen - quick + 1);
            return;
         }
      }
      setStringValueSlow(s);
   }
   EF_HOT_INLINE void setIntValue(U32 value)                           // "%d" (signed) into the top
   {
      if (start + 32 <= bufferSize)
         len = NumberText::formatInt(buffer + start, S32(value));
      else
         setIntValueSlow(value);
   }
   EF_HOT_INLINE void setFloatValue(F64 value)                         // "%g" into the top
   {
      if (start + 32 <= bufferSize)
         len = NumberText::formatFloat(buffer + start, value);
      else
         setFloatValueSlow(value);
   }
   const char *getStringValue() { return buffer + start; }
   void advance();                                       // the top becomes an element
   EF_HOT_INLINE void advanceChar(char c)                              // ... followed by c
   {
      if (startStackSize < Interpreter::MaxStringPositions && start + len + 2 <= bufferSize)
      {
         knownBegin[startStackSize] = start;
         knownEnd[startStackSize] = c ? start + len + 1 : 0;
         startOffsets[startStackSize++] = start;
         start += len;
         buffer[start] = c;
         buffer[start + 1] = 0;
         start += 1;
         len = 0;
      }
      else
         advanceCharSlow(c);
   }
   void push() { advanceChar(0); }                       // ... as a separate, terminated string
   void rewind();                                        // the element below becomes the top, joined
   void rewindTerminate();                               // the element below becomes the top, unchanged
   U32  compare();                                       // 1 when the two top strings match (no case)
   EF_HOT_INLINE void pushFrame()                                      // open an argument frame
   {
      // The gap is made real now, so the top is always inside the buffer.
      if (numFrames < Interpreter::MaxArgFrames && startStackSize < Interpreter::MaxStringPositions &&
          start + Interpreter::ReturnGap + 2 <= bufferSize)
      {
         frameOffsets[numFrames++] = startStackSize;
         startOffsets[startStackSize++] = start;
         start += Interpreter::ReturnGap;
         buffer[start] = 0;
         len = 0;
      }
      else
         pushFrameSlow();
   }
   EF_HOT_INLINE void getArgcArgv(StringTableEntry name, U32 *argc, const char ***in_argv) // close it
   {
      U32 s;
      if (numFrames && startStackSize > (s = frameOffsets[numFrames - 1]))
      {
         numFrames--;
         U32 count = startStackSize - s - 1;
         if (count > Interpreter::MaxArgs - 1)
            count = Interpreter::MaxArgs - 1;
         argv[0] = name;
         for (U32 i = 0; i < count; i++)
            argv[i + 1] = buffer + startOffsets[s + i + 1];
         *argc = count + 1;
         *in_argv = argv;
         startStackSize = s;
         start = startOffsets[s];
         len = 0;
      }
      else
         getArgcArgvBad(name, argc, in_argv);
   }

 private:
   void setStringValueSlow(const char *s);
   void setIntValueSlow(U32 value);
   void setFloatValueSlow(F64 value);
   void advanceCharSlow(char c);
   void pushFrameSlow();
   void getArgcArgvBad(StringTableEntry name, U32 *argc, const char ***in_argv);
};

extern StringStack STR;

/// The names of a namespace and its parents, joined by " -> ".
class Namespace;
const char *getNamespaceList(Namespace *ns);

#endif // _EF_COMPILEDEVAL_H_
