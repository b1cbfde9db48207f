//-----------------------------------------------------------------------------
// How many threads share out work whose result cannot depend on how it is
// shared, such as the pixel mapping (each answer a function of the pixel
// alone).
//-----------------------------------------------------------------------------
#ifndef _HUEBAKE_WORKERTHREADS_H_
#define _HUEBAKE_WORKERTHREADS_H_

#include "platform/platform.h"

/// Threads for work whose result does not depend on how it is shared out:
/// HUEBAKE_THREADS when set (1 keeps everything on the calling thread);
/// else one per processor this process may use, up to four (each worker keeps its own search
/// tables, so more cost memory for little time), and none extra for less
/// than about a million items of work. Never more than pieces.
int workerThreads(U64 work, U32 pieces);

#endif // _HUEBAKE_WORKERTHREADS_H_
