//-----------------------------------------------------------------------------
// SimText: the pieces of the object save format.
//
// Objects, sets and dynamic fields write themselves as script statements
// that the compiler reads back:
//    new Class(name) {
//       field = "escaped value";
//    };
// Every piece is written straight to the stream or built on the heap, so
// names and values of any length come out whole.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMTEXT_H_
#define _EF_SIMTEXT_H_

#include "platform/types.h"

class Stream;

namespace SimText
{
   void  writeTabs(Stream &stream, U32 count);                   // count tab characters
   void  writeText(Stream &stream, const char *text);            // the characters, no terminator
   void  writeObjectHead(Stream &stream, U32 tabStop, const char *className, const char *objectName);  // "new C(n) {"
   void  writeObjectTail(Stream &stream, U32 tabStop);           // "};"
   /// One field assignment line; index -1 writes a plain name, else name[index].
   void  writeFieldLine(Stream &stream, U32 tabStop, const char *name, S32 index, const char *value);
   /// The console form of a field, two spaces, name, " = \"" and the escaped
   /// value, without the closing quote; free with dFree.
   char *buildFieldText(const char *name, S32 index, const char *value);
   char *escape(const char *value);                              // control characters as escapes; free with dFree
}

#endif // _EF_SIMTEXT_H_
