//-----------------------------------------------------------------------------
// Shared set-up of the script fuzz targets.
//
// The targets need the string table and a console to report to. The console
// entry points below are weak: where the console proper is linked its
// definitions win, and messages go nowhere in either case.
//-----------------------------------------------------------------------------
#ifndef _EF_FUZZ_SCRIPTFUZZSUPPORT_H_
#define _EF_FUZZ_SCRIPTFUZZSUPPORT_H_

#include "console/console.h"
#include "console/scriptHooks.h"
#include "core/stringTable.h"

namespace Con
{
   __attribute__((weak)) void warnf(ConsoleLogEntry::Type, const char *, ...) {}
   __attribute__((weak)) void errorf(ConsoleLogEntry::Type, const char *, ...) {}
   __attribute__((weak)) const char *getVariable(const char *) { return ""; }
   __attribute__((weak)) void setVariable(const char *, const char *) {}
   __attribute__((weak)) void installScriptHooks(const ConsoleScriptHooks *) {}
}

/// The string table, made once per process.
inline void scriptFuzzInit()
{
   if (!StringTable)
      _StringTable::create();
}

#endif // _EF_FUZZ_SCRIPTFUZZSUPPORT_H_
