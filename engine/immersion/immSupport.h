//-----------------------------------------------------------------------------
// Force-feedback effects played by name. A name has two parts, the project
// and the effect, joined by '/': "hits/punch" plays the effect punch of the
// project file hits.ifr (found as a resource, or under effects/).
//-----------------------------------------------------------------------------
#ifndef _EF_IMMSUPPORT_H_
#define _EF_IMMSUPPORT_H_

#include "platform/platformForceFeedback.h"

class EffectObject;

class CImmSupport
{
 public:
   CImmSupport();                                       // no device yet
   ~CImmSupport() {}

   EffectObject *GetEffect(const char *effectName);     // created (or found) effect, owned by the caller; null without a device
   bool Start(const char *effectName, long iter);       // play an effect iter times (-1: endless)
   bool Stop(const char *effectName);                   // stop an effect
   bool isEnabled();                                    // a device is open

   void setDevice(CImmDevice *device);                  // the open device, or null when it closes
   CImmDevice *getDevice();                             // the open device, or null
};

extern CImmSupport gImmSupport;

CImmProject *ProjectFromEffect(char **effectName);      // split "project/effect"; *effectName left at the effect
CImmProject *GetProject(const char *filename);          // the loaded project of a file, or null
int          rcpos(const char *string, char c);         // index of the last c, -1 when none

#endif // _EF_IMMSUPPORT_H_
