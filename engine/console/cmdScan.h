//-----------------------------------------------------------------------------
// Script scanner: turns script text into the parser's tokens.
//
// One scanner over one NUL-terminated buffer at a time. Tokens are taken by
// longest match; when two kinds match the same length, keywords win over
// identifiers. The scanner also counts lines for error messages and the line
// table of compiled code, and owns the escape routines the rest of the console
// uses to move strings between raw bytes and script text.
//-----------------------------------------------------------------------------
#ifndef _EF_CMDSCAN_H_
#define _EF_CMDSCAN_H_

#include "platform/types.h"

typedef const char *StringTableEntry;

void             SetScanBuffer(const char *text, const char *fileName); // start scanning text at line 1
void             CMD_reset();                  // drop token state and the syntax-error flag before a parse
int              CMDlex();                     // next token code (0 at the end); value left in CMDlval
StringTableEntry CMDGetCurrentFile();          // name used in messages, or null
S32              CMDGetCurrentLine();          // current line, 1-based
int              CMDerror(const char *fmt, ...); // syntax-error report; its arguments are ignored

bool expandEscape(char *dst, const char *src); // control bytes to escapes; dst holds 4 bytes per byte + 1
bool collapseEscape(char *buf);                // escapes to bytes, in place; false on a malformed escape

extern bool gConsoleSyntaxError;               // set by CMDerror, cleared by CMD_reset

/// Size of the scanner's token text buffer; a longer token is a syntax error.
static const S32 CMDTokenBufferSize = 4096;

#endif // _EF_CMDSCAN_H_
