//-----------------------------------------------------------------------------
// Fuzz target: a ConnectRequest message from a peer (the input is what follows
// the type byte), read and handed to a server and a client.
//-----------------------------------------------------------------------------
#include "netMessageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   return fuzzConnectMessage(NetInterface::ConnectRequest, data, size);
}
