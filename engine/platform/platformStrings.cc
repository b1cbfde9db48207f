//-----------------------------------------------------------------------------
// The d-string and formatting family, the same on every host: thin forwards to the C
// library, except where the engine's meaning differs (dAtob, dAtof, case
// folding, dSprintf's result).
//-----------------------------------------------------------------------------
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/platform.h"

char *dStrdup_r(const char *src, const char *fileName, U32 lineNumber)
{
   dsize_t len = dStrlen(src) + 1;
   char *copy = static_cast<char *>(dMalloc_r(len, fileName, lineNumber));
   dMemcpy(copy, src, len);
   return copy;
}

char *dStrcat(char *dst, const char *src)                 { return strcat(dst, src); }
char *dStrcpy(char *dst, const char *src)                 { return strcpy(dst, src); }
char *dStrncpy(char *dst, const char *src, dsize_t n)     { return strncpy(dst, src, n); }
char *dStrncat(char *dst, const char *src, dsize_t n)     { return strncat(dst, src, n); }
S32 dStrcmp(const char *a, const char *b)                 { return strcmp(a, b); }
S32 dStrncmp(const char *a, const char *b, dsize_t n)     { return strncmp(a, b, n); }
dsize_t dStrlen(const char *s)                            { return strlen(s); }
const char *dStrchr(const char *s, S32 c)                 { return strchr(s, c); }
char *dStrchr(char *s, S32 c)                             { return strchr(s, c); }
const char *dStrrchr(const char *s, S32 c)                { return strrchr(s, c); }
char *dStrrchr(char *s, S32 c)                            { return strrchr(s, c); }
dsize_t dStrspn(const char *s, const char *set)           { return strspn(s, set); }
dsize_t dStrcspn(const char *s, const char *set)          { return strcspn(s, set); }
const char *dStrstr(const char *s, const char *sub)       { return strstr(s, sub); }
char *dStrstr(char *s, const char *sub)                   { return strstr(s, sub); }
char *dStrtok(char *s, const char *delims)                { return strtok(s, delims); }

static inline char foldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
static inline char foldUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

S32 dStricmp(const char *a, const char *b)
{
   for (;; a++, b++)
   {
      U8 ca = U8(foldLower(*a)), cb = U8(foldLower(*b));
      if (ca != cb || !ca)
         return S32(ca) - S32(cb);
   }
}

S32 dStrnicmp(const char *a, const char *b, dsize_t n)
{
   for (; n; n--, a++, b++)
   {
      U8 ca = U8(foldLower(*a)), cb = U8(foldLower(*b));
      if (ca != cb || !ca)
         return S32(ca) - S32(cb);
   }
   return 0;
}

char *dStrupr(char *s)
{
   for (char *p = s; *p; p++)
      *p = foldUpper(*p);
   return s;
}

char *dStrlwr(char *s)
{
   for (char *p = s; *p; p++)
      *p = foldLower(*p);
   return s;
}

// As atoi for every value that fits; text naming a larger number gives the
// nearest representable one instead of the C function's undefined result.
S32 dAtoi(const char *s)
{
   long v = strtol(s, nullptr, 10);
   if (v > S32_MAX)
      return S32_MAX;
   if (v < -S32_MAX - 1)
      return -S32_MAX - 1;
   return S32(v);
}
// Through strtod, so every host reads the same text the same way (one
// runtime's atof does not round correctly, nor read hex, nan or inf).
F32 dAtof(const char *s) { return F32(strtod(s, nullptr)); }

bool dAtob(const char *s)
{
   if (!dStricmp(s, "true"))
      return true;
   return dAtof(s) != 0;
}

bool dIsalnum(const char c) { return isalnum(U8(c)); }
bool dIsalpha(const char c) { return isalpha(U8(c)); }
bool dIsdigit(const char c) { return isdigit(U8(c)); }
bool dIsspace(const char c) { return isspace(U8(c)); }
char dToupper(const char c) { return foldUpper(c); }
char dTolower(const char c) { return foldLower(c); }

S32 dPrintf(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   S32 len = vprintf(format, args);
   va_end(args);
   return len;
}

S32 dVprintf(const char *format, va_list argList) { return vprintf(format, argList); }

S32 dSprintf(char *buffer, dsize_t bufferSize, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   S32 len = vsnprintf(buffer, bufferSize, format, args);
   va_end(args);
   return len;
}

S32 dVsprintf(char *buffer, dsize_t bufferSize, const char *format, va_list argList)
{
   return vsnprintf(buffer, bufferSize, format, argList);
}

S32 dSscanf(const char *s, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   S32 n = vsscanf(s, format, args);
   va_end(args);
   return n;
}

void dQsort(void *base, dsize_t count, dsize_t elementSize, S32 (*compare)(const void *, const void *))
{
   // An empty array may have no storage at all; the C library wants a valid
   // pointer even when there is nothing to sort.
   if (count < 2)
      return;
   qsort(base, count, elementSize, compare);
}
