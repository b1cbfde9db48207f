//-----------------------------------------------------------------------------
// The platform's narrow view of the console: hooks and pending commands.
//-----------------------------------------------------------------------------
#include "platform/platformConsole.h"
#include "platform/platform.h"

namespace PlatformConsole
{
// Forwards the platform's logging, variable and consumer calls through a table of function
// pointers, testing the table and each entry for null first, so that a call with nothing installed
// does nothing or returns a default. The printf-style functions share one formatter and differ
// only in level and type. Command objects bypass the table: constructing one just links it into a
// list.
static const Hooks *sgHooks = nullptr;
// Null by constant initialisation, before any constructor runs, so commands in other source files
// can link themselves in whatever order those files initialise.
Command *Command::first = nullptr;

void install(const Hooks *hooks) { sgHooks = hooks; }

bool isActive() { return sgHooks && sgHooks->isActive && sgHooks->isActive(); }

static void vlog(S32 level, S32 type, const char *fmt, va_list args)
{
   // Tested before formatting, so a message with nowhere to go costs no formatting work.
   if (!isActive() || !sgHooks->log)
      return;
   char buffer[4096];
   dVsprintf(buffer, sizeof(buffer), fmt, args);
   sgHooks->log(level, type, buffer);
}

void printf(const char *fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   vlog(Normal, General, fmt, args);
   va_end(args);
}

void warnf(S32 type, const char *fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   vlog(Warning, type, fmt, args);
   va_end(args);
}

void errorf(S32 type, const char *fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   vlog(Error, type, fmt, args);
   va_end(args);
}

const char *getVariable(const char *name)
{
   if (!sgHooks || !sgHooks->getVariable)
      return "";
   const char *v = sgHooks->getVariable(name);
   return v ? v : "";
}

bool getBoolVariable(const char *name, bool def)
{
   // An unset or empty variable, or a missing hook, yields def; a value of "0" is not empty, so it
   // gives false even when def is true.
   const char *v = getVariable(name);
   return *v ? dAtob(v) : def;
}

void setVariable(const char *name, const char *value)
{
   if (sgHooks && sgHooks->setVariable)
      sgHooks->setVariable(name, value);
}

void addConsumer(ConsumerCallback cb)
{
   if (sgHooks && sgHooks->addConsumer)
      sgHooks->addConsumer(cb);
}

void removeConsumer(ConsumerCallback cb)
{
   if (sgHooks && sgHooks->removeConsumer)
      sgHooks->removeConsumer(cb);
}

static VariableBinder sgBinder = nullptr;

void installBinder(VariableBinder binder) { sgBinder = binder; }

bool addVariable(const char *name, S32 type, void *pointer)
{
   // A binder alone is not enough: without hooks the result is false and the binder is not called.
   return sgHooks && sgBinder && sgBinder(name, type, pointer);
}

// Every callback starts null, then the body sets the one named by member. Because next takes the
// old head, constructing A and then B leaves first at B and B.next at A.
#define EF_COMMAND_CTOR(CbType, member)                                                   \
   Command::Command(const char *n, CbType cb, const char *u, S32 mn, S32 mx)             \
      : name(n), usage(u), minArgs(mn), maxArgs(mx), sc(nullptr), ic(nullptr),          \
        fc(nullptr), vc(nullptr), bc(nullptr), next(first)                              \
   {                                                                                     \
      member = cb;                                                                       \
      first = this;                                                                      \
   }

EF_COMMAND_CTOR(StringCallback, sc)
EF_COMMAND_CTOR(IntCallback, ic)
EF_COMMAND_CTOR(FloatCallback, fc)
EF_COMMAND_CTOR(VoidCallback, vc)
EF_COMMAND_CTOR(BoolCallback, bc)
#undef EF_COMMAND_CTOR
} // namespace PlatformConsole
