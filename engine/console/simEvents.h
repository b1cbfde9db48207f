//-----------------------------------------------------------------------------
// Timed events of the simulation.
//
// An event is aimed at a destination object and stamped with a time; the
// manager's queue (simManager.h) delivers it through process() when the
// clock reaches that time, and drops it when its destination leaves the
// simulation. SimConsoleEvent is a scheduled script call.
//-----------------------------------------------------------------------------
#ifndef _EF_SIMEVENTS_H_
#define _EF_SIMEVENTS_H_

#include "platform/types.h"

class SimObject;

class SimEvent
{
 public:
   SimEvent  *nextEvent;       ///< next in the queue
   SimEvent  *prevEvent;       ///< previous in the queue
   SimEvent  *nextForObject;   ///< next queued event with the same destination
   SimEvent  *prevForObject;
   U32        time;            ///< simulation time at which it falls due
   U32        sequenceCount;   ///< number given when posted; its id for cancelling
   SimObject *destObject;      ///< where it is delivered

   SimEvent()
      : nextEvent(nullptr), prevEvent(nullptr), nextForObject(nullptr), prevForObject(nullptr), time(0),
        sequenceCount(0), destObject(nullptr)
   {
   }
   virtual ~SimEvent() {}
   virtual void process(SimObject *object) = 0;   // the event falls due
};

/// A console function or method call run when the event falls due.
class SimConsoleEvent : public SimEvent
{
 protected:
   S32    mArgc;
   char **mArgv;       ///< one allocation: the pointers, then the strings
   bool   mOnObject;   ///< a method on the destination, else a global function

 public:
   SimConsoleEvent(S32 argc, const char **argv, bool onObject);   // copies the arguments
   ~SimConsoleEvent() override;
   void process(SimObject *object) override;

   S32          getArgc() const        { return mArgc; }
   const char  *getArgv(S32 i) const   { return mArgv[i]; }
   bool         isOnObject() const     { return mOnObject; }
};

#endif // _EF_SIMEVENTS_H_
