//-----------------------------------------------------------------------------
// interiorbuild <description.txt> <output.eif>
//
// Makes an interior file from a text description of rooms, doors and
// lights (the statements are listed in interiorBuilder.h and the README).
//-----------------------------------------------------------------------------
#include <cstdio>
#include <string>

#include "interiorBuilder.h"

int main(int argc, char **argv)
{
   if (argc != 3)
   {
      std::printf("interiorbuild: makes an interior file from a description of rooms and doors\n"
                  "usage: interiorbuild <description.txt> <output.eif>\n");
      return argc == 1 ? 0 : 1;
   }
   std::string error;
   if (!interiorbuild::buildFile(argv[1], argv[2], &error))
   {
      std::fprintf(stderr, "interiorbuild: %s\n", error.c_str());
      return 1;
   }
   return 0;
}
