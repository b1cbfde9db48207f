//-----------------------------------------------------------------------------
// The force-feedback service: readable project files, effects accepted by
// name, and a record of every call. Behind the record each host may play a
// started effect on a joystick that has force feedback (ForceFeedback::hostRumbleStart).
//-----------------------------------------------------------------------------
#include "platform/platformForceFeedback.h"
#include "platform/platformFile.h"
#include "platform/platform.h"

namespace
{

// Accepts force-feedback effects by name, logs each accepted create, start and stop in a fixed
// array, and passes starts and stops on to the host's rumble functions. A project owns its file
// name and the effects created in it, while the call log is shared by all projects. Opening a
// project file only checks that it can be read; its contents are not parsed.
enum { MaxCalls = 64 };
ForceFeedback::Call sgCalls[MaxCalls];
U32                 sgCallCount = 0;   // calls recorded since the last clear

void record(ForceFeedback::Call::Kind kind, const char *project, const char *effect, long iterations, U32 param,
            bool withDevice)
{
   // When full, the oldest record makes room.
   if (sgCallCount == MaxCalls)
   {
      // With 64 records held, records 1 to 63 move down to 0 to 62 and the count drops to 63, so
      // the new call lands in slot 63 and the order stays oldest first.
      dMemmove(sgCalls, sgCalls + 1, (MaxCalls - 1) * sizeof(ForceFeedback::Call));
      sgCallCount--;
   }
   ForceFeedback::Call &c = sgCalls[sgCallCount++];
   c.kind = kind;
   // Names are copied into the record, so it stays valid after the project or effect is deleted; a
   // longer name is cut to fit.
   dSprintf(c.project, sizeof(c.project), "%s", project);
   dSprintf(c.effect, sizeof(c.effect), "%s", effect ? effect : "");
   c.iterations = iterations;
   c.param = param;
   c.withDevice = withDevice;
}


} // namespace

U32 ForceFeedback::getCallCount() { return sgCallCount; }
// Index 0 is the oldest record kept, and index must be below getCallCount(). The reference names a
// slot, not a call: once the log is full, each new call shifts a different record into it.
const ForceFeedback::Call &ForceFeedback::getCall(U32 index) { return sgCalls[index]; }
void ForceFeedback::clearCalls() { sgCallCount = 0; }

//-----------------------------------------------------------------------------
// CImmCompoundEffect
//-----------------------------------------------------------------------------
CImmCompoundEffect::CImmCompoundEffect(const char *name) : mName(dStrdup(name)) {}
CImmCompoundEffect::~CImmCompoundEffect() { dFree(mName); }

//-----------------------------------------------------------------------------
// CImmProject
//-----------------------------------------------------------------------------
CImmProject::CImmProject() : mFileName(dStrdup("")), mEffects(nullptr), mEffectCount(0) {}

CImmProject::~CImmProject()
{
   // The effects go first, since the array holding their pointers is needed to reach them; the
   // array came from dRealloc and so returns through dFree.
   for (U32 i = 0; i < mEffectCount; i++)
      delete mEffects[i];
   dFree(mEffects);
   dFree(mFileName);
}

bool CImmProject::OpenFile(const char *fileName)
{
   if (!fileName)
      return false;
   File file;
   if (file.open(fileName, File::Read) != File::Ok)
      return false;
   char probe;
   // Opening alone does not prove the file can be read, so one byte is tried. An empty file gives
   // EOS and still counts; on any failure the previous file name is kept.
   File::Status s = file.read(1, &probe);
   if (s != File::Ok && s != File::EOS)
      return false;
   SetFileName(fileName);
   return true;
}

void CImmProject::SetFileName(const char *fileName)
{
   dFree(mFileName);
   // Null is stored as an empty string, so record() can print the name without a test.
   mFileName = dStrdup(fileName ? fileName : "");
}

CImmCompoundEffect *CImmProject::GetCreatedEffect(const char *name)
{
   if (!name)
      return nullptr;
   for (U32 i = 0; i < mEffectCount; i++)
      if (!dStrcmp(mEffects[i]->GetName(), name))
         return mEffects[i];
   return nullptr;
}

CImmCompoundEffect *CImmProject::CreateEffect(const char *name, CImmDevice *device, U32 param)
{
   if (!name || !*name)
      return nullptr;
   // Logged before the lookup, so asking again for an existing effect adds a record yet returns
   // the same object.
   record(ForceFeedback::Call::Create, mFileName, name, 0, param, device != nullptr);
   if (CImmCompoundEffect *existing = GetCreatedEffect(name))
      return existing;
   // Only the pointer array may move as it grows; effects handed out earlier keep their addresses
   // until the project is destroyed.
   mEffects = static_cast<CImmCompoundEffect **>(dRealloc(mEffects, (mEffectCount + 1) * sizeof(CImmCompoundEffect *)));
   return mEffects[mEffectCount++] = new CImmCompoundEffect(name);
}

S32 CImmProject::Start(const char *name, long iterations, U32, CImmDevice *device)
{
   if (!name || !*name)
      return 0;
   // The name is not looked up, so a start is logged and played even for an effect that was never
   // created here.
   record(ForceFeedback::Call::Start, mFileName, name, iterations, 0, device != nullptr);
   ForceFeedback::hostRumbleStart(iterations);
   return 1;
}

S32 CImmProject::Stop(const char *name)
{
   if (!name || !*name)
      return 0;
   record(ForceFeedback::Call::Stop, mFileName, name, 0, 0, false);
   // The host is given no name, so this stop is not tied to the effect named in the record.
   ForceFeedback::hostRumbleStop();
   return 1;
}
