//-----------------------------------------------------------------------------
// A console stand-in for platform tests: variables, consumers and a log,
// installed through the platform's console hooks for one test's lifetime.
//-----------------------------------------------------------------------------
#ifndef _EF_TESTS_FAKECONSOLE_H_
#define _EF_TESTS_FAKECONSOLE_H_

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "platform/platform.h"
#include "platform/platformConsole.h"

// Keeps the platform's console traffic in plain containers that a test can preset and inspect. The
// constructor publishes the object through current before it installs the hooks and the binder,
// because those are static functions that reach their state through that pointer. Logged lines are
// stored and then handed to the consumers, and names pass through key() on the way into the maps.
// The destructor uninstalls both before it clears current, so just one instance may be alive at a
// time.
class FakeConsole
{
 public:
   struct Line { S32 level, type; std::string text; };

   static inline FakeConsole *current = nullptr;
   std::map<std::string, std::string> vars;   // lower-cased names with their '$'
   std::vector<PlatformConsole::ConsumerCallback> consumers;
   std::vector<Line> log;
   struct Binding { S32 type; void *pointer; };
   std::map<std::string, Binding> bound;      // lower-cased names with their '$'

   FakeConsole()
   {
      current = this;
      static const PlatformConsole::Hooks hooks = {isActive, logLine, getVariable, setVariable,
                                                   addConsumer, removeConsumer};
      PlatformConsole::install(&hooks);
      PlatformConsole::installBinder(bind);
   }
   ~FakeConsole()
   {
      PlatformConsole::installBinder(nullptr);
      PlatformConsole::install(nullptr);
      current = nullptr;
   }

   /// Finds a platform command registered at static-initialisation time.
   static const PlatformConsole::Command *command(const char *name)
   {
      for (const PlatformConsole::Command *c = PlatformConsole::Command::first; c; c = c->next)
         if (!dStrcmp(c->name, name))
            return c;
      return nullptr;
   }

 private:
   // Brings a name to the form the maps use: "Pref::X" and "$pref::x" both become "$pref::x".
   // Tests that index vars or bound directly must write that form themselves.
   static std::string key(const char *name)
   {
      std::string k = name[0] == '$' ? name : std::string("$") + name;
      std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      return k;
   }
   static bool isActive() { return true; }
   static void logLine(S32 level, S32 type, const char *text)
   {
      current->log.push_back({level, type, text});
      for (auto cb : current->consumers)
         cb(level, text);
   }
   static const char *getVariable(const char *name)
   {
      auto it = current->vars.find(key(name));
      // The pointer refers to the stored string, so it holds only until that variable is assigned
      // again or erased.
      return it == current->vars.end() ? "" : it->second.c_str();
   }
   static void setVariable(const char *name, const char *value) { current->vars[key(name)] = value; }
   static bool bind(const char *name, S32 type, void *pointer)
   {
      // Only records the binding: neither vars nor the bound memory is touched.
      current->bound[key(name)] = {type, pointer};
      return true;
   }
   // As the console does: every registration is kept, repeats included.
   static void addConsumer(PlatformConsole::ConsumerCallback cb) { current->consumers.push_back(cb); }
   static void removeConsumer(PlatformConsole::ConsumerCallback cb)
   {
      auto &v = current->consumers;
      v.erase(std::remove(v.begin(), v.end(), cb), v.end());
   }
};

#endif // _EF_TESTS_FAKECONSOLE_H_
