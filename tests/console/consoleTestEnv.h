//-----------------------------------------------------------------------------
// Console test environment: the string table and the console come up once
// for the whole console test program (as the tool brings them up) and go
// down at its end. Helpers capture what the console prints.
//-----------------------------------------------------------------------------
#ifndef _EF_CONSOLETESTENV_H_
#define _EF_CONSOLETESTENV_H_

#include <string>
#include <vector>
#include "console/console.h"

namespace ConsoleTest
{
   /// Log-buffer entries present right after Con::init.
   U32 startupLogCount();

   /// One message as a consumer received it.
   struct Message
   {
      ConsoleLogEntry::Level level;
      std::string            text;
   };

   /// Captures every message while in scope.
   class Capture
   {
    public:
      Capture();
      ~Capture();
      const std::vector<Message> &messages() const;
      std::string all() const;                        // every text, joined with "\n"
      bool contains(const std::string &text) const;   // some message equals text
      void clear();
   };

   /// Log-buffer lines added since `from`, as text.
   std::vector<std::string> logLinesSince(U32 from);
}

#endif // _EF_CONSOLETESTENV_H_
