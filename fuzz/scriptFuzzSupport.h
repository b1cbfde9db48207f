//-----------------------------------------------------------------------------
// Shared set-up of the script fuzz targets: the string table once per
// process, and a console log that does not grow from one input to the next.
//-----------------------------------------------------------------------------
#ifndef _EF_FUZZ_SCRIPTFUZZSUPPORT_H_
#define _EF_FUZZ_SCRIPTFUZZSUPPORT_H_

#include "console/console.h"
#include "core/stringTable.h"

/// The string table, made once per process.
inline void scriptFuzzInit()
{
   if (!StringTable)
      _StringTable::create();
}

/// Drops what an input logged, so a long run's memory stays flat.
inline void scriptFuzzDone()
{
   Con::clearLogBuffer();
}

#endif // _EF_FUZZ_SCRIPTFUZZSUPPORT_H_
