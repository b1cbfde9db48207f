//-----------------------------------------------------------------------------
// Assertions: a failed check becomes a console message and, for the fatal
// kinds, an alert followed by a debugger break or a forced exit.
//
// Call sites test their own condition and report only on failure; the macros
// below do exactly that and pass the source file's base name and line. The
// reporter exists from create() to destroy(); outside that span a failed
// assertion is ignored and the caller carries on.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMASSERT_H_
#define _EF_PLATFORMASSERT_H_

#include "platform/types.h"

class PlatformAssert
{
public:
   enum Type
   {
      Fatal_ISV = 1,   // alert with OK only, then exit with status 1
      Fatal     = 2,   // alert with Retry/Cancel: Retry breaks into the debugger and returns
      Warning   = 3    // console warning only
   };

private:
   static PlatformAssert *platformAssert;   // the one instance, null outside create()..destroy()
   bool processing;                         // true while an assertion is being reported

   PlatformAssert();
   bool displayMessageBox(const char *title, const char *message, bool retry); // true when Retry was chosen
   void process(Type assertType, const char *filename, U32 lineNumber, const char *message);

public:
   static void create();    // make the instance; a second call does nothing
   static void destroy();   // delete the instance, if any

   /// Report a failed check; does nothing when there is no instance.
   static void processAssert(Type assertType, const char *filename, U32 lineNumber, const char *message);
   /// True while a report is under way (incoming events are dropped meanwhile).
   static bool processingAssert();
};

/// printf-style formatting into one shared 1024-character buffer; the next
/// call overwrites it. Meant for assertion messages.
const char *avar(const char *message, ...) __attribute__((format(printf, 1, 2)));

// Assertion macros, always compiled in: the program's own checks are fatal
// (Fatal_ISV, ending the process with status 1). AssertWarn only logs.
#define AssertFatal(x, msg)                                                                  \
   do { if (!bool(x))                                                                        \
      PlatformAssert::processAssert(PlatformAssert::Fatal_ISV, __FILE_NAME__, __LINE__, msg); \
   } while (0)

#define AssertISV(x, msg) AssertFatal(x, msg)

#define AssertWarn(x, msg)                                                                   \
   do { if (!bool(x))                                                                        \
      PlatformAssert::processAssert(PlatformAssert::Warning, __FILE_NAME__, __LINE__, msg);   \
   } while (0)

#endif // _EF_PLATFORMASSERT_H_
