//-----------------------------------------------------------------------------
// Console test environment.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "consoleTestEnv.h"
#include "core/stringTable.h"

namespace ConsoleTest
{
static U32 sgStartupLogCount = 0;
// Null while no Capture is alive. There is one list for the whole program, so Captures must not
// overlap.
static std::vector<Message> *sgCaptured = nullptr;

static void captureConsumer(ConsoleLogEntry::Level level, const char *line)
{
   // The consumer stays installed for the whole run; messages printed outside a Capture are
   // dropped here.
   if (sgCaptured)
      sgCaptured->push_back(Message{level, line});
}

class Environment : public ::testing::Environment
{
 public:
   void SetUp() override
   {
      // Con::init interns names, so the table has to exist first. The check avoids creating a
      // second one.
      if (!StringTable)
         _StringTable::create();
      Con::init();
      Con::setLogMode(0);
      // Read before any test has printed, so the count covers Con::init alone.
      sgStartupLogCount = Con::getLogBufferSize();
      Con::addConsumer(captureConsumer);
   }
   void TearDown() override
   {
      Con::removeConsumer(captureConsumer);
      Con::shutdown();
   }
};

// Registered during static initialization, so SetUp runs before the first test. The framework
// takes ownership and deletes the object.
static ::testing::Environment *const sgEnv = ::testing::AddGlobalTestEnvironment(new Environment);

U32 startupLogCount()
{
   return sgStartupLogCount;
}

Capture::Capture()
{
   sgCaptured = new std::vector<Message>;
}

Capture::~Capture()
{
   delete sgCaptured;
   sgCaptured = nullptr;
}

const std::vector<Message> &Capture::messages() const
{
   return *sgCaptured;
}

std::string Capture::all() const
{
   std::string s;
   for (const Message &m : *sgCaptured)
   {
      if (!s.empty())
         s += "\n";
      s += m.text;
   }
   // Empty when nothing was captured, so comparing with one text also rules out extra messages.
   return s;
}

bool Capture::contains(const std::string &text) const
{
   for (const Message &m : *sgCaptured)
      if (m.text == text)
         return true;
   return false;
}

void Capture::clear()
{
   sgCaptured->clear();
}

std::vector<std::string> logLinesSince(U32 from)
{
   std::vector<std::string> lines;
   // Copies each line, so the result survives a later cls.
   for (U32 i = from; i < Con::getLogBufferSize(); i++)
      lines.push_back(Con::getLogEntry(i).mString);
   return lines;
}
} // namespace ConsoleTest
