//-----------------------------------------------------------------------------
// Fuzz target: console type converters and variable names fed arbitrary
// script text. The first byte picks the type id, the second the argument
// count; the rest is split at NUL bytes into arguments.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <string>
#include <vector>
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "console/simManager.h"

// Native storage large enough for any standard type (a 4x4 matrix, or a
// Vector, which must start as a valid empty one).
union Storage
{
   U8  bytes[64];
   F32 matrix[16];
};

static void quiet(ConsoleLogEntry::Level, const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = false;
   if (!started)
   {
      _StringTable::create();
      Con::init();
      Con::setLogMode(0);
      Con::setVariable("$Con::logBufferEnabled", "0");
      Con::addConsumer(quiet);
      Sim::startManager();
      started = true;
   }
   if (size < 2)
      return 0;
   S32 type = data[0] % 48;
   S32 argc = data[1] % 6;
   std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
   std::vector<std::string> parts;
   size_t pos = 0;
   while (parts.size() < 6)
   {
      size_t end = rest.find('\0', pos);
      parts.push_back(rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      if (end == std::string::npos)
         break;
      pos = end + 1;
   }
   while (parts.size() < 6)
      parts.push_back("");
   const char *argv[6];
   for (int i = 0; i < 6; i++)
      argv[i] = parts[i].c_str();

   if (type == TypeS32Vector || type == TypeF32Vector || type == TypeBoolVector)
   {
      Vector<S32>  vi;
      Vector<F32>  vf;
      Vector<bool> vb;
      void *p = type == TypeS32Vector ? (void *)&vi : type == TypeF32Vector ? (void *)&vf : (void *)&vb;
      Con::setData(type, p, 0, argc, argv);
      Con::getData(type, p, 0);
   }
   else
   {
      Storage s = {};
      EnumTable::Enums names[] = {{1, "one"}, {2, "two"}};
      EnumTable table(2, names);
      Con::setData(type, &s, 0, argc, argv, &table, BitSet32(4));
      Con::getData(type, &s, 0, &table, BitSet32(4));
   }

   // The same text as a variable name and value, global and dotted.
   Con::setVariable(argv[0], argv[1]);
   Con::getVariable(argv[0]);
   Con::setVariable(argv[0], "");
   return 0;
}
