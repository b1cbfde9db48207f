//-----------------------------------------------------------------------------
// The test event class the net suites share, and its records.
//-----------------------------------------------------------------------------
#include "netTestEnv.h"

IMPLEMENT_CO_NETEVENT_V1(TestNetEvent);
std::vector<TestNetEvent::Record> TestNetEvent::processed;
std::vector<std::pair<U32, bool>> TestNetEvent::notified;
