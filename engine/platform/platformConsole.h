//-----------------------------------------------------------------------------
// The platform layer's narrow view of the console.
//
// The platform sits below the console, yet a few platform services speak to
// it: assertions log through it, the console window consumes its lines, and
// platform commands (FreeMemoryDump, enableWinConsole, the platform and math
// functions) are callable from script. The console installs these hooks in
// Con::init and removes them in Con::shutdown; until then every call here is a
// harmless no-op. Commands declared below the console are collected in a
// static list at static-initialisation time, exactly like console
// registration records, and the console registers them all in Con::init.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMCONSOLE_H_
#define _EF_PLATFORMCONSOLE_H_

#include "platform/types.h"

class SimObject;

namespace PlatformConsole
{
   /// Log levels and entry types, numbered as the console numbers them.
   enum Level { Normal = 0, Warning = 1, Error = 2 };
   enum Type  { General = 0, Assert = 1, Script = 2, GUI = 3, Network = 4 };

   typedef void (*ConsumerCallback)(S32 level, const char *consoleLine);
   typedef const char *(*StringCallback)(SimObject *obj, S32 argc, const char **argv);
   typedef S32  (*IntCallback)(SimObject *obj, S32 argc, const char **argv);
   typedef F32  (*FloatCallback)(SimObject *obj, S32 argc, const char **argv);
   typedef void (*VoidCallback)(SimObject *obj, S32 argc, const char **argv);
   typedef bool (*BoolCallback)(SimObject *obj, S32 argc, const char **argv);

   /// What the console provides; installed by Con::init.
   struct Hooks
   {
      bool        (*isActive)();
      void        (*log)(S32 level, S32 type, const char *text);
      const char *(*getVariable)(const char *name);
      void        (*setVariable)(const char *name, const char *value);
      void        (*addConsumer)(ConsumerCallback cb);
      void        (*removeConsumer)(ConsumerCallback cb);
   };

   /// Binds a variable to native storage; installed with the hooks.
   typedef bool (*VariableBinder)(const char *name, S32 type, void *pointer);
   void        installBinder(VariableBinder binder);  // null: nothing to bind to

   void        install(const Hooks *hooks);      // console up: route calls to it (null: console down)
   bool        isActive();                       // console up and accepting output
   void        printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
   void        warnf(S32 type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
   void        errorf(S32 type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
   const char *getVariable(const char *name);   // "" while the console is down
   bool        getBoolVariable(const char *name, bool def = false);
   void        setVariable(const char *name, const char *value);
   void        addConsumer(ConsumerCallback cb);
   void        removeConsumer(ConsumerCallback cb);
   /// Binds a console variable to native storage of a console type (3 is a
   /// one-byte boolean); false while the console is down.
   bool        addVariable(const char *name, S32 type, void *pointer);

   /// A global command declared below the console; a static instance joins
   /// the list at static-initialisation time. Exactly one callback is set.
   struct Command
   {
      const char    *name;
      const char    *usage;
      S32            minArgs, maxArgs;   // counting the name; max 0 means no limit
      StringCallback sc;
      IntCallback    ic;
      FloatCallback  fc;
      VoidCallback   vc;
      BoolCallback   bc;
      Command       *next;

      Command(const char *name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
      Command(const char *name, IntCallback cb,    const char *usage, S32 minArgs, S32 maxArgs);
      Command(const char *name, FloatCallback cb,  const char *usage, S32 minArgs, S32 maxArgs);
      Command(const char *name, VoidCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
      Command(const char *name, BoolCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
      static Command *first;               // head of the list, newest first
   };
}

#endif // _EF_PLATFORMCONSOLE_H_
