//-----------------------------------------------------------------------------
// The force-feedback service: projects of named effects, loaded from ".ifr"
// project files, whose effects are created, started and stopped by name.
//
// A project opens when its file can be read; every effect name is accepted,
// and each create, start and stop is recorded (ForceFeedback::getCall) so the
// caller's behaviour can be seen. When a joystick with force feedback is
// present the host also plays started effects on it.
//-----------------------------------------------------------------------------
#ifndef _EF_PLATFORMFORCEFEEDBACK_H_
#define _EF_PLATFORMFORCEFEEDBACK_H_

#include "platform/types.h"

/// An opened force-feedback device.
class CImmDevice
{
 public:
   CImmDevice() {}
};

/// An effect created from a project, owned by its project.
class CImmCompoundEffect
{
 public:
   explicit CImmCompoundEffect(const char *name);
   ~CImmCompoundEffect();
   const char *GetName() const { return mName; }   // the effect's name in its project

 private:
   char *mName;
};

class CImmProject
{
 public:
   /// CreateEffect's parameter meaning "use the device's default parameters".
   enum { IMM_PARAM_NODOWNLOAD = 0x80000000u };

   CImmProject();
   ~CImmProject();                                            // frees its created effects

   bool        OpenFile(const char *fileName);                // open a project file; false when unreadable
   void        SetFileName(const char *fileName);             // name the project without opening a file
   const char *GetFileName() const { return mFileName; }      // the project's file, "" when unnamed

   CImmCompoundEffect *GetCreatedEffect(const char *name);    // an effect created earlier, or null
   CImmCompoundEffect *CreateEffect(const char *name, CImmDevice *device, U32 param); // create it; null on failure
   S32  Start(const char *name, long iterations, U32 flags, CImmDevice *device); // non-zero on success; -1 iterations: endless
   S32  Stop(const char *name);                               // non-zero on success

 private:
   char                *mFileName;
   CImmCompoundEffect **mEffects;
   U32                  mEffectCount;
};

namespace ForceFeedback
{
   /// One recorded call into a project.
   struct Call
   {
      enum Kind { Create, Start, Stop } kind;
      char project[256];   ///< the project's file name
      char effect[256];    ///< the effect's name
      long iterations;     ///< Start only
      U32  param;          ///< Create only
      bool withDevice;     ///< a device was passed
   };

   U32         getCallCount();        // calls recorded (the newest 64 are kept)
   const Call &getCall(U32 index);    // one, oldest first
   void        clearCalls();          // forget them

   /// Each host's own playing of a started effect, behind the record: a
   /// rumble on a joystick with force feedback where the host has one.
   void hostRumbleStart(long iterations);   // -1 plays until stopped
   void hostRumbleStop();
}

#endif // _EF_PLATFORMFORCEFEEDBACK_H_
