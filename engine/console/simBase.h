//-----------------------------------------------------------------------------
// The sim object system in one include: objects, fields, sets, groups, data
// blocks, dictionaries, events and the manager.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMBASE_H_
#define _EF_SIMBASE_H_

#include "console/simObject.h"
#include "console/simFieldDictionary.h"
#include "console/simSet.h"
#include "console/simGroup.h"
#include "console/simDictionary.h"
#include "console/simDatablock.h"
#include "console/simEvents.h"
#include "console/simManager.h"

#endif // _EF_SIMBASE_H_
