//-----------------------------------------------------------------------------
// The assertion reporter.
//-----------------------------------------------------------------------------
#include <cstdarg>
#include "platform/platformAssert.h"
#include "platform/platform.h"
#include "platform/platformConsole.h"

// Turns a failed check into a console line and, unless it is a warning, an alert that leads to a
// debugger break or a forced exit. The static entry points forward to the one instance that
// create() makes, and process() does the reporting with the processing flag raised. avar works
// without the instance and formats message text.
PlatformAssert *PlatformAssert::platformAssert = nullptr;

// Display names, looked up by the numeric value of the type.
static const char *typeName[] = { "Unknown", "Fatal-ISV", "Fatal", "Warning" };

static const char *displayName(PlatformAssert::Type type)
{
   // The signed index lets one range test reject negative and too-large values: 3 gives "Warning",
   // while 4 or -1 gives "Unknown".
   S32 index = S32(type);
   return (index >= 0 && index < S32(dArraySize(typeName))) ? typeName[index] : typeName[0];
}

PlatformAssert::PlatformAssert() : processing(false) {}

//--------------------------------------
void PlatformAssert::create()
{
   if (!platformAssert)
      platformAssert = new (__FILE_NAME__, __LINE__) PlatformAssert;
}

void PlatformAssert::destroy()
{
   delete platformAssert;
   // Clearing the pointer turns later reports into no-ops and lets create() build a new instance.
   platformAssert = nullptr;
}

//--------------------------------------
bool PlatformAssert::displayMessageBox(const char *title, const char *message, bool retry)
{
   // The OK-only alert always yields false, which sends process() on to the forced exit.
   if (retry)
      return Platform::AlertRetry(title, message);
   Platform::AlertOK(title, message);
   return false;
}

//--------------------------------------
// The flag is cleared on every path that returns, so a warning or a retried
// fatal assertion does not leave incoming events blocked for good.
void PlatformAssert::process(Type assertType, const char *filename, U32 lineNumber, const char *message)
{
   processing = true;
   const char *name = displayName(assertType);

   // The console may not be up yet (or any more): only then may it be asked.
   bool consoleUp = PlatformConsole::isActive();
   if (consoleUp)
   {
      if (assertType == Warning)
         PlatformConsole::warnf(PlatformConsole::Assert, "%s: (%s @ %ld) %s", name, filename, long(lineNumber), message);
      else
         PlatformConsole::errorf(PlatformConsole::Assert, "%s: (%s @ %ld) %s", name, filename, long(lineNumber), message);
   }

   if (assertType == Warning)
   {
      processing = false;
      return;
   }

   // When this variable is true, a fatal assertion asks for the exit without showing an alert
   // first.
   if (consoleUp && PlatformConsole::getBoolVariable("$FP::DisableAsserts", false))
      Platform::forceShutdown(1);

   char title[2048];
   dSprintf(title, sizeof(title), "%s: (%s @ %ld)", name, filename, long(lineNumber));

   // Fatal_ISV (1) differs from Fatal (2), so it is offered no Retry.
   if (displayMessageBox(title, message, assertType == Fatal))
   {
      Platform::debugBreak();
      processing = false;
      return;
   }
   Platform::forceShutdown(1);
}

//--------------------------------------
void PlatformAssert::processAssert(Type assertType, const char *filename, U32 lineNumber, const char *message)
{
   if (platformAssert)
      platformAssert->process(assertType, filename, lineNumber, message);
}

bool PlatformAssert::processingAssert()
{
   return platformAssert ? platformAssert->processing : false;
}

//--------------------------------------
const char *avar(const char *message, ...)
{
   // Static storage keeps the text valid after the return, but two results held together are the
   // same pointer.
   static char buffer[1024];
   va_list args;
   va_start(args, message);
   dVsprintf(buffer, sizeof(buffer), message, args);
   va_end(args);
   return buffer;
}
