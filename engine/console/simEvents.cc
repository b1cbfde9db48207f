//-----------------------------------------------------------------------------
// SimConsoleEvent and the scheduling console commands.
//-----------------------------------------------------------------------------
#include "console/simEvents.h"
#include "console/simManager.h"
#include "console/simGroup.h"
#include "console/console.h"

SimConsoleEvent::SimConsoleEvent(S32 argc, const char **argv, bool onObject)
   : mArgc(argc), mOnObject(onObject)
{
   dsize_t size = sizeof(char *) * dsize_t(argc);
   for (S32 i = 0; i < argc; i++)
      size += dStrlen(argv[i]) + 1;

   // The pointers come first, so the block stays pointer-aligned; the
   // strings follow one after another.
   mArgv = static_cast<char **>(dMalloc(size ? size : 1));
   char *text = reinterpret_cast<char *>(mArgv + argc);
   for (S32 i = 0; i < argc; i++)
   {
      mArgv[i] = text;
      dStrcpy(text, argv[i]);
      text += dStrlen(argv[i]) + 1;
   }
}

SimConsoleEvent::~SimConsoleEvent()
{
   dFree(mArgv);
}

void SimConsoleEvent::process(SimObject *object)
{
   // execute may overwrite argument slots (the object's id goes into slot
   // 1 of a method call); the copy is ours to change.
   if (mOnObject)
      Con::execute(object, mArgc, const_cast<const char **>(mArgv));
   else
      Con::execute(mArgc, const_cast<const char **>(mArgv));
}

//-----------------------------------------------------------------------------
// Console commands
//-----------------------------------------------------------------------------

namespace
{
// A delay given as text, truncated toward zero: "2.9" is 2.
U32 delayOf(const char *text)
{
   // Out-of-range values are clamped before the conversion, which would
   // otherwise be undefined; a negative delay wraps as unsigned time does.
   F32 d = dAtof(text);
   if (!(d == d))
      return 0;
   if (d >= 4294967040.0f)
      return U32_MAX;
   if (d >= 0)
      return U32(d);
   if (d <= -2147483648.0f)
      return 0x80000000u;
   return U32(S32(d));
}
} // namespace

static void ccancel(SimObject *, S32, const char *argv[])
{
   Sim::cancelEvent(U32(dAtoi(argv[1])));
}
static ConsoleConstructor gcancelobj(nullptr, "cancel", ccancel, "cancel(eventId)", 2, 2);

static bool cisEventPending(SimObject *, S32, const char *argv[])
{
   return Sim::isEventPending(U32(dAtoi(argv[1])));
}
static ConsoleConstructor gisEventPendingobj(nullptr, "isEventPending", cisEventPending, "isEventPending(%scheduleId);", 2, 2);

static S32 cschedule(SimObject *, S32 argc, const char *argv[])
{
   U32 delay = delayOf(argv[1]);
   SimObject *refObject = Sim::findObject(argv[2]);
   if (!refObject)
   {
      if (argv[2][0] != '0')
         return 0;
      refObject = Sim::getRootGroup();
   }
   SimConsoleEvent *evt = new (__FILE_NAME__, __LINE__) SimConsoleEvent(argc - 3, argv + 3, false);
   return S32(Sim::postEvent(refObject, evt, Sim::getCurrentTime() + delay));
}
static ConsoleConstructor gscheduleobj(nullptr, "schedule", cschedule, "object.schedule(time, command, <arg1...argN>)", 4, 0);

static S32 cSimObjectschedule(SimObject *obj, S32 argc, const char *argv[])
{
   U32 delay = delayOf(argv[2]);
   // The event's vector is command name, object, then the arguments, as a
   // method call expects it.
   argv[2] = argv[3];
   argv[3] = argv[1];
   SimConsoleEvent *evt = new (__FILE_NAME__, __LINE__) SimConsoleEvent(argc - 2, argv + 2, true);
   return S32(Sim::postEvent(obj, evt, Sim::getCurrentTime() + delay));
}
static ConsoleConstructor gSimObjectscheduleobj("SimObject", "schedule", cSimObjectschedule, "object.schedule(time, command, <arg1...argN>);", 4, 0);
