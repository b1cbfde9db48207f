//-----------------------------------------------------------------------------
// Script scanner.
//
// A hand-written longest-match scanner. At each position every token kind that
// can start with the current character is measured and the longest wins; the
// order of the checks below settles ties the way the token table does
// (keywords before identifiers, operators before the one-character fallback).
//-----------------------------------------------------------------------------
#include "console/cmdScan.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "platform/platform.h"
#include "console/compiler.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "console/cmdgram.h"

bool gConsoleSyntaxError = false;

static const char      *sgScanBuffer = "";
static S32              sgScanIndex  = 0;
static StringTableEntry sgFileName   = NULL;
static S32              sgLineIndex  = 1;
static char             sgTokenText[CMDTokenBufferSize];

//-----------------------------------------------------------------------------
// Scanner state
//-----------------------------------------------------------------------------

void SetScanBuffer(const char *text, const char *fileName)
{
   sgScanBuffer = text ? text : "";
   sgScanIndex  = 0;
   sgFileName   = fileName;
   sgLineIndex  = 1;
}

// A new parse starts with no leftover error: one bad script must not make
// every later compile fail.
void CMD_reset()
{
   gConsoleSyntaxError = false;
}

StringTableEntry CMDGetCurrentFile()
{
   return sgFileName;
}

S32 CMDGetCurrentLine()
{
   return sgLineIndex;
}

int CMDerror(const char *, ...)
{
   gConsoleSyntaxError = true;
   if (sgFileName)
   {
      Con::errorf(ConsoleLogEntry::Script, "%s Line: %d - Syntax error.", sgFileName, sgLineIndex);

      char buffer[256];
      const char *prev = Con::getVariable("$ScriptError");
      if (prev && prev[0])
         dSprintf(buffer, sizeof(buffer), "%s\n%s Line: %d - Syntax error.", prev, sgFileName, sgLineIndex);
      else
         dSprintf(buffer, sizeof(buffer), "%s Line: %d - Syntax error.", sgFileName, sgLineIndex);
      Con::setVariable("$ScriptError", buffer);
   }
   else
      Con::errorf(ConsoleLogEntry::Script, "Syntax error in input.");
   return 0;
}

//-----------------------------------------------------------------------------
// Character classes
//-----------------------------------------------------------------------------

static inline bool isLetter(char c)   { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static inline bool isDigit(char c)    { return c >= '0' && c <= '9'; }
static inline bool isIdStart(char c)  { return isLetter(c) || c == '_'; }
static inline bool isIdChar(char c)   { return isLetter(c) || isDigit(c) || c == '_'; }
static inline bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
static inline bool isBlank(char c)    { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

static S32 hexValue(char c)
{
   if (isDigit(c))
      return c - '0';
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   return c - 'A' + 10;
}

//-----------------------------------------------------------------------------
// Escapes
//-----------------------------------------------------------------------------

// Markup control bytes spelled \c0 to \c9; 0x09, 0x0A and 0x0D are skipped
// because they already have escapes of their own.
static const U8 sgMarkupBytes[10] = { 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x0E };

bool collapseEscape(char *buf)
{
   S32 src = 0, dst = 0;
   while (buf[src])
   {
      if (buf[src] != '\\')
      {
         buf[dst++] = buf[src++];
         continue;
      }
      char c = buf[src + 1];
      if (c == 0)
      {
         // A lone backslash at the end is malformed; never step past the terminator.
         buf[dst] = 0;
         return false;
      }
      if (c == 'x')
      {
         if (!isHexDigit(buf[src + 2]) || !isHexDigit(buf[src + 3]))
         {
            buf[dst] = 0;
            return false;
         }
         buf[dst++] = char(hexValue(buf[src + 2]) * 16 + hexValue(buf[src + 3]));
         src += 4;
      }
      else if (c == 'c')
      {
         char m = buf[src + 2];
         if (m >= '0' && m <= '9')
            buf[dst++] = char(sgMarkupBytes[m - '0']);
         else if (m == 'r')
            buf[dst++] = 0x0F;
         else if (m == 'p')
            buf[dst++] = 0x10;
         else if (m == 'o')
            buf[dst++] = 0x11;
         else
         {
            buf[dst] = 0;
            return false;
         }
         src += 3;
      }
      else
      {
         switch (c)
         {
            case 'n': buf[dst++] = '\n'; break;
            case 'r': buf[dst++] = '\r'; break;
            case 't': buf[dst++] = '\t'; break;
            default:  buf[dst++] = c;    break;
         }
         src += 2;
      }
   }
   buf[dst] = 0;
   return true;
}

bool expandEscape(char *dst, const char *src)
{
   static const char hex[] = "0123456789ABCDEF";
   for (; *src; src++)
   {
      U8 c = U8(*src);
      switch (c)
      {
         case '"':  *dst++ = '\\'; *dst++ = '"';  continue;
         case '\\': *dst++ = '\\'; *dst++ = '\\'; continue;
         case '\r': *dst++ = '\\'; *dst++ = 'r';  continue;
         case '\n': *dst++ = '\\'; *dst++ = 'n';  continue;
         case '\t': *dst++ = '\\'; *dst++ = 't';  continue;
         case '\'': *dst++ = '\\'; *dst++ = '\''; continue;
         case 0x0F: *dst++ = '\\'; *dst++ = 'c'; *dst++ = 'r'; continue;
         case 0x10: *dst++ = '\\'; *dst++ = 'c'; *dst++ = 'p'; continue;
         case 0x11: *dst++ = '\\'; *dst++ = 'c'; *dst++ = 'o'; continue;
         default: break;
      }
      S32 markup = -1;
      for (S32 i = 0; i < 10; i++)
         if (sgMarkupBytes[i] == c)
            markup = i;
      if (markup >= 0)
      {
         *dst++ = '\\';
         *dst++ = 'c';
         *dst++ = char('0' + markup);
      }
      else if (c < 0x20)
      {
         *dst++ = '\\';
         *dst++ = 'x';
         *dst++ = hex[c >> 4];
         *dst++ = hex[c & 0xF];
      }
      else
         *dst++ = char(c);
   }
   *dst = 0;
   return true;
}

//-----------------------------------------------------------------------------
// Token measurement: each returns the length of the longest match at p, 0 for none
//-----------------------------------------------------------------------------

// A quoted literal: no raw newline inside, and a backslash escapes any
// character but a newline.
static S32 matchQuoted(const char *p, char quote)
{
   if (p[0] != quote)
      return 0;
   S32 i = 1;
   for (;;)
   {
      char c = p[i];
      if (c == quote)
         return i + 1;
      if (c == 0 || c == '\n')
         return 0;
      if (c == '\\')
      {
         if (p[i + 1] == 0 || p[i + 1] == '\n')
            return 0;
         i += 2;
      }
      else
         i++;
   }
}

struct OperatorToken
{
   const char *text;
   S32         token;
};

// Multi-character operators, longest first so the first hit is the longest.
static const OperatorToken sgOperators[] =
{
   { "!$=", TOK_opSTRNE }, { "<<=", TOK_opSLASN }, { ">>=", TOK_opSRASN },
   { "==", TOK_opEQ },  { "!=", TOK_opNE },  { ">=", TOK_opGE },  { "<=", TOK_opLE },
   { "&&", TOK_opAND }, { "||", TOK_opOR },  { "::", TOK_opCOLONCOLON },
   { "--", TOK_opMINUSMINUS }, { "++", TOK_opPLUSPLUS }, { "$=", TOK_opSTREQ },
   { "<<", TOK_opSHL }, { ">>", TOK_opSHR }, { "+=", TOK_opPLASN }, { "-=", TOK_opMIASN },
   { "*=", TOK_opMLASN }, { "/=", TOK_opDVASN }, { "%=", TOK_opMODASN }, { "&=", TOK_opANDASN },
   { "^=", TOK_opXORASN }, { "|=", TOK_opORASN },
};

static S32 matchOperator(const char *p, S32 &token)
{
   for (const OperatorToken &op : sgOperators)
   {
      if (op.text[0] != p[0])
         continue;
      S32 len = S32(dStrlen(op.text));
      if (dStrncmp(p, op.text, len) == 0)
      {
         token = op.token;
         return len;
      }
   }
   return 0;
}

// $name or %name: letters, digits, '_' and ':' after the first letter, but the
// name never ends in ':' (so "$a::" is the variable and the '::' token).
static S32 matchVariable(const char *p)
{
   if ((p[0] != '$' && p[0] != '%') || !isIdStart(p[1]))
      return 0;
   S32 i = 2;
   S32 lastGood = 2;
   while (isIdChar(p[i]) || p[i] == ':')
   {
      if (p[i] != ':')
         lastGood = i + 1;
      i++;
   }
   return lastGood;
}

// A sigil, one or more digits, then at least one letter or '_' and any word
// characters: "%2x" is illegal, while "%2" and "%23" stay the modulo operator
// followed by a number, so "5 %2" and "5 % 23" are both modulo expressions.
static S32 matchBadVariable(const char *p)
{
   if ((p[0] != '$' && p[0] != '%') || !isDigit(p[1]))
      return 0;
   S32 i = 1;
   while (isDigit(p[i]))
      i++;
   if (!isIdStart(p[i]))
      return 0;
   while (isIdChar(p[i]))
      i++;
   return i;
}

static S32 matchExponent(const char *p)
{
   if (p[0] != 'e' && p[0] != 'E')
      return 0;
   S32 i = 1;
   if (p[i] == '+' || p[i] == '-')
      i++;
   if (!isDigit(p[i]))
      return 0;
   while (isDigit(p[i]))
      i++;
   return i;
}

// Numbers: hexadecimal, decimal, or floating (digits.digits[exp] or digits exp).
static S32 matchNumber(const char *p, bool &isFloat, bool &isHex)
{
   isFloat = isHex = false;
   if (!isDigit(p[0]))
      return 0;
   S32 digits = 0;
   while (isDigit(p[digits]))
      digits++;
   S32 best = digits;

   if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isHexDigit(p[2]))
   {
      S32 i = 2;
      while (isHexDigit(p[i]))
         i++;
      if (i > best)
      {
         best = i;
         isHex = true;
      }
   }

   S32 fl = 0;
   if (p[digits] == '.' && isDigit(p[digits + 1]))
   {
      fl = digits + 1;
      while (isDigit(p[fl]))
         fl++;
      fl += matchExponent(p + fl);
   }
   else
   {
      S32 e = matchExponent(p + digits);
      if (e)
         fl = digits + e;
   }
   if (fl > best)
   {
      best = fl;
      isFloat = true;
      isHex = false;
   }
   return best;
}

static S32 matchWord(const char *p)
{
   if (!isIdStart(p[0]))
      return 0;
   S32 i = 1;
   while (isIdChar(p[i]))
      i++;
   return i;
}

struct KeywordToken
{
   const char *text;
   S32         token;
};

static const KeywordToken sgKeywords[] =
{
   { "or", TOK_rwOR }, { "break", TOK_rwBREAK }, { "return", TOK_rwRETURN }, { "else", TOK_rwELSE },
   { "while", TOK_rwWHILE }, { "if", TOK_rwIF }, { "for", TOK_rwFOR }, { "continue", TOK_rwCONTINUE },
   { "function", TOK_rwFUNCTION }, { "new", TOK_rwNEW }, { "datablock", TOK_rwDATABLOCK },
   { "case", TOK_rwCASE }, { "switch", TOK_rwSWITCH }, { "default", TOK_rwDEFAULT }, { "package", TOK_rwPACKAGE },
};

//-----------------------------------------------------------------------------
// Token values
//-----------------------------------------------------------------------------

// Decimal literals saturate at the largest signed 32-bit value and
// hexadecimal ones at 0xFFFFFFFF, as the 32-bit C library conversions do.
static S32 decimalValue(const char *text)
{
   U64 v = 0;
   for (const char *p = text; isDigit(*p); p++)
   {
      v = v * 10 + U64(*p - '0');
      if (v > U64(S32_MAX))
         return S32_MAX;
   }
   return S32(v);
}

static S32 hexLiteralValue(const char *text)
{
   U64 v = 0;
   for (const char *p = text + 2; isHexDigit(*p); p++)
   {
      v = v * 16 + U64(hexValue(*p));
      if (v > U64(U32_MAX))
         return S32(U32_MAX);
   }
   return S32(U32(v));
}

// Copies a token's text into the token buffer; false when it cannot hold it.
static bool takeText(const char *p, S32 len)
{
   if (len >= CMDTokenBufferSize)
   {
      Con::errorf(ConsoleLogEntry::Script, "CMDlex: %s", "Token buffer overflow");
      return false;
   }
   dMemcpy(sgTokenText, p, len);
   sgTokenText[len] = 0;
   return true;
}

static int stringToken(const char *p, S32 len, bool tagged)
{
   if (!takeText(p + 1, len - 2))
      return TOK_ILLEGAL_TOKEN;
   if (!collapseEscape(sgTokenText))
      return TOK_ILLEGAL_TOKEN;
   S32 size = S32(dStrlen(sgTokenText)) + 1;
   char *copy = (char *) consoleAlloc(U32(size));
   dMemcpy(copy, sgTokenText, size);
   CMDlval.str = copy;
   return tagged ? TOK_TAGATOM : TOK_STRATOM;
}

//-----------------------------------------------------------------------------
// CMDlex
//-----------------------------------------------------------------------------

int CMDlex()
{
   const char *buf = sgScanBuffer;

   // Skip blanks, comments and line ends.
   for (;;)
   {
      char c = buf[sgScanIndex];
      if (isBlank(c) || c == '\r')
         sgScanIndex++;
      else if (c == '\n')
      {
         sgScanIndex++;
         sgLineIndex++;
      }
      else if (c == '/' && buf[sgScanIndex + 1] == '/')
      {
         while (buf[sgScanIndex] && buf[sgScanIndex] != '\n')
            sgScanIndex++;
      }
      else
         break;
   }

   const char *p = buf + sgScanIndex;
   if (*p == 0)
      return 0;

   // Quoted literals.
   if (S32 len = matchQuoted(p, '"'))
   {
      sgScanIndex += len;
      return stringToken(p, len, false);
   }
   if (S32 len = matchQuoted(p, '\''))
   {
      sgScanIndex += len;
      return stringToken(p, len, true);
   }

   // Measure every kind that can start here; the longest wins, and the
   // earlier kind in the table wins a tie.
   S32 opToken = 0;
   S32 opLen   = matchOperator(p, opToken);
   S32 wordLen = matchWord(p);
   S32 varLen  = matchVariable(p);
   bool isFloat = false, isHex = false;
   S32 numLen  = matchNumber(p, isFloat, isHex);
   S32 badLen  = matchBadVariable(p);

   // "switch$" is one keyword, longer than the word "switch".
   S32 switchStrLen = (wordLen == 6 && dStrncmp(p, "switch$", 7) == 0) ? 7 : 0;

   S32 best = opLen;
   S32 kind = 0; // 0 operator, 1 switch$, 2 word, 3 variable, 4 number, 5 bad variable
   if (switchStrLen > best) { best = switchStrLen; kind = 1; }
   if (wordLen > best)      { best = wordLen;      kind = 2; }
   if (varLen > best)       { best = varLen;       kind = 3; }
   if (numLen > best)       { best = numLen;       kind = 4; }
   if (badLen > best)       { best = badLen;       kind = 5; }

   if (best == 0)
   {
      // One-character operators, or the illegal token for anything else.
      sgScanIndex++;
      CMDlval.c = *p;
      if (*p == '@')
      {
         CMDlval.c = 0;
         return TOK_opCAT;
      }
      if (dStrchr("?[]()+-*/<>|.!:;{},&%^~=", *p))
         return *p;
      return TOK_ILLEGAL_TOKEN;
   }

   sgScanIndex += best;
   if (!takeText(p, best))
      return TOK_ILLEGAL_TOKEN;

   switch (kind)
   {
      case 0:
         CMDlval.i = sgLineIndex;
         return opToken;
      case 1:
         CMDlval.i = sgLineIndex;
         return TOK_rwSWITCHSTR;
      case 2:
      {
         if (!dStrcmp(sgTokenText, "NL"))  { CMDlval.c = '\n'; return TOK_opCAT; }
         if (!dStrcmp(sgTokenText, "TAB")) { CMDlval.c = '\t'; return TOK_opCAT; }
         if (!dStrcmp(sgTokenText, "SPC")) { CMDlval.c = ' ';  return TOK_opCAT; }
         for (const KeywordToken &kw : sgKeywords)
            if (!dStrcmp(sgTokenText, kw.text))
            {
               CMDlval.i = sgLineIndex;
               return kw.token;
            }
         if (!dStrcmp(sgTokenText, "true"))  { CMDlval.i = 1; return TOK_INTCONST; }
         if (!dStrcmp(sgTokenText, "false")) { CMDlval.i = 0; return TOK_INTCONST; }
         CMDlval.s = StringTable->insert(sgTokenText, false);
         return TOK_IDENT;
      }
      case 3:
         CMDlval.s = StringTable->insert(sgTokenText, false);
         return TOK_VAR;
      case 4:
         if (isFloat)
         {
            CMDlval.f = strtod(sgTokenText, NULL);
            return TOK_FLTCONST;
         }
         CMDlval.i = isHex ? hexLiteralValue(sgTokenText) : decimalValue(sgTokenText);
         return TOK_INTCONST;
      default:
         return TOK_ILLEGAL_TOKEN;
   }
}
