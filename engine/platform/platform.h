//-----------------------------------------------------------------------------
// The platform layer's public face: the d-prefixed string, formatting and
// memory family, the tagged allocation forms, and the Platform services.
//
// The engine never calls the C library for these directly; the host layer
// (platformPOSIX) decides what each one means.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORM_H_
#define _EF_PLATFORM_H_

#include <cstdarg>
#include <new>
#include "platform/types.h"

//------------------------------------------------------------------------------
// Memory (platform/platformMemory.cc, host pages from platformPOSIX/posixMemory.cc)

void *dMalloc_r(dsize_t in_size, const char *fileName, const U32 line); // plain allocation through the engine heap
void  dFree(void *in_pFree);                                             // release; null is ignored
void *dRealloc(void *in_pResize, dsize_t in_size);                       // resize; 0 frees, null allocates

#define dMalloc(size) dMalloc_r((size), __FILE_NAME__, __LINE__)
#define dStrdup(src)  dStrdup_r((src), __FILE_NAME__, __LINE__)

// Tagged forms: every engine allocation may pass its source file and line.
// They are noexcept so that a null result (a zero-byte request) skips the
// constructor call; they never fail otherwise.
void *operator new(dsize_t size, const char *fileName, const U32 line) noexcept;
void *operator new[](dsize_t size, const char *fileName, const U32 line) noexcept;
void  operator delete(void *mem, const char *fileName, const U32 line) noexcept;
void  operator delete[](void *mem, const char *fileName, const U32 line) noexcept;

void *dRealMalloc(dsize_t size);                          // the system heap, for the manager's pages
void  dRealFree(void *ptr);                               // give a system block back
void *dMemcpy(void *dst, const void *src, dsize_t size);  // as memcpy; returns dst
void *dMemmove(void *dst, const void *src, dsize_t size); // as memmove; returns dst
void *dMemset(void *dst, S32 value, dsize_t count);       // fills with the low byte of value
S32   dMemcmp(const void *a, const void *b, dsize_t size);// as memcmp
void  dPrefault(void *mem, dsize_t size);                 // maps a block about to be written in whole, in one go
bool  dIsSingleThreaded();                                // no second thread has ever run, so the heap needs no lock

//------------------------------------------------------------------------------
// Strings and formatting (platformPOSIX/posixStrings.cc)

char       *dStrdup_r(const char *src, const char *fileName, U32 lineNumber); // heap copy, released with dFree
char       *dStrcat(char *dst, const char *src);
char       *dStrcpy(char *dst, const char *src);
char       *dStrncpy(char *dst, const char *src, dsize_t n);  // no terminator when the copy fills n
char       *dStrncat(char *dst, const char *src, dsize_t n);
S32         dStrcmp(const char *a, const char *b);
S32         dStrncmp(const char *a, const char *b, dsize_t n);
S32         dStricmp(const char *a, const char *b);             // ASCII letters fold
S32         dStrnicmp(const char *a, const char *b, dsize_t n);
dsize_t     dStrlen(const char *s);
char       *dStrupr(char *s);
char       *dStrlwr(char *s);
const char *dStrchr(const char *s, S32 c);
char       *dStrchr(char *s, S32 c);
const char *dStrrchr(const char *s, S32 c);
char       *dStrrchr(char *s, S32 c);
dsize_t     dStrspn(const char *s, const char *set);
dsize_t     dStrcspn(const char *s, const char *set);
const char *dStrstr(const char *s, const char *sub);
char       *dStrstr(char *s, const char *sub);
char       *dStrtok(char *s, const char *delims);             // one hidden position between calls

S32         dAtoi(const char *s);
F32         dAtof(const char *s);                              // narrowed to float
bool        dAtob(const char *s);                              // "true" (any case), or a non-zero number

bool        dIsalnum(const char c);
bool        dIsalpha(const char c);
bool        dIsdigit(const char c);
bool        dIsspace(const char c);
char        dToupper(const char c);
char        dTolower(const char c);

S32         dPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));      // to standard output
S32         dVprintf(const char *format, va_list argList);
S32         dSprintf(char *buffer, dsize_t bufferSize, const char *format, ...)
                     __attribute__((format(printf, 3, 4)));                           // always terminated; returns the full length
S32         dVsprintf(char *buffer, dsize_t bufferSize, const char *format, va_list argList);
S32         dSscanf(const char *s, const char *format, ...);
void        dQsort(void *base, dsize_t count, dsize_t elementSize, S32 (*compare)(const void *, const void *));


//------------------------------------------------------------------------------
// Platform services (platformPOSIX: posixWindow.cc, posixTime.cc, posixProcessControl.cc)

namespace Platform
{
   struct LocalTime
   {
      U8   sec, min, hour, month, monthday, weekday;
      U16  year, yearday;
      bool isdst;
   };

   void init();                                               // $platform, console window, input
   void shutdown();                                           // the start-up in reverse

   void AlertOK(const char *windowTitle, const char *message);     // modal notice; on this host, standard error
   bool AlertRetry(const char *windowTitle, const char *message);  // true when Retry was chosen
   /// Tests may capture alerts instead of having them printed; null restores printing.
   typedef bool (*AlertHook)(const char *title, const char *message, bool retry);
   void setAlertHook(AlertHook hook);

   void debugBreak();                                         // break into an attached debugger
   [[noreturn]] void forceShutdown(S32 returnValue);          // end the process at once, no shutdown code
   void postQuitMessage(const U32 in_quitVal);                // queue a quit request
   bool quitPosted(U32 *out_quitVal = nullptr);               // a quit request is pending (and its value)

   bool inputIsTerminal();                                    // standard input is typed at a terminal (a console on Windows)

   void getLocalTime(LocalTime &lt);                          // broken-down local time, C library numbering
   U32  getRealMilliseconds();                                // monotonic milliseconds, wraps at 2^32
   U32  getVirtualMilliseconds();                             // the virtual clock
}

#endif // _EF_PLATFORM_H_
