//-----------------------------------------------------------------------------
// Fuzz target: interiorbuild's description reader and the builder, then the
// loader over the file it writes (whatever the builder makes must load).
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>
#include <string>

#include "interiorbuild/interiorBuilder.h"
#include "interior/interiorResource.h"
#include "console/console.h"
#include "core/stringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = false;
   if (!started)
   {
      _StringTable::create();
      Con::init();
      started = true;
   }
   if (size > 8192)   // a description of a few dozen rooms is plenty here
      return 0;
   interiorbuild::Description desc;
   std::string error;
   if (!interiorbuild::parse(std::string(reinterpret_cast<const char *>(data), size), "fuzz", &desc, &error))
      return 0;
   InteriorResource *res = nullptr;
   if (!interiorbuild::build(desc, &res, &error))
      return 0;
   Vector<U8> bytes;
   char why[320];
   if (!res->write(bytes, why, sizeof(why)))
      std::abort();   // the builder made something its own check refuses
   delete res;
   InteriorResource back;
   if (!back.read(bytes.address(), bytes.size(), why, sizeof(why)))
      std::abort();
   return 0;
}
