//-----------------------------------------------------------------------------
// Playing force-feedback effects by name, and the console functions for it.
//-----------------------------------------------------------------------------
#include "immersion/immSupport.h"
#include "immersion/effectDataBlock.h"
#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"

namespace
{

CImmDevice *pImmDevice = nullptr;

/// A loaded project file as a resource.
class ImmProjectResource : public ResourceInstance
{
 public:
   CImmProject project;
};

// Project files are loaded whole by the service; a readable stream is all
// that is asked of the file here.
ResourceInstance *constructImmProject(Stream &stream)
{
   if (stream.getStatus() != Stream::Ok)
      return nullptr;
   return new ImmProjectResource;
}

void registerProjectLoader()
{
   if (ResourceManager && !ResourceManager->getCreateFunction("project.ifr"))
      ResourceManager->registerExtension(".ifr", constructImmProject);
}

// Copies a name into a buffer; a name that does not fit is refused rather
// than cut, since a cut name would play a different effect or project.
bool copyName(char *buffer, U32 size, const char *name)
{
   if (dStrlen(name) >= size)
      return false;
   dStrcpy(buffer, name);
   return true;
}

} // namespace

CImmSupport gImmSupport;

CImmSupport::CImmSupport() { pImmDevice = nullptr; }
bool CImmSupport::isEnabled() { return pImmDevice != nullptr; }
void CImmSupport::setDevice(CImmDevice *device) { pImmDevice = device; }
CImmDevice *CImmSupport::getDevice() { return pImmDevice; }

int rcpos(const char *string, char c)
{
   int pos = -1;
   for (int i = 0; string[i]; i++)
      if (string[i] == c)
         pos = i;
   return pos;
}

//-----------------------------------------------------------------------------
// "project/effect": the project file is the part before the last '/', with
// ".ifr" added unless it already ends so.
//-----------------------------------------------------------------------------
CImmProject *ProjectFromEffect(char **effectName)
{
   char *name = *effectName;
   int slash = rcpos(name, '/');
   if (slash < 0)
      return nullptr;
   name[slash] = 0;

   dsize_t len = dStrlen(name);
   bool hasExtension = len >= 4 && !dStrcmp(name + len - 4, ".ifr");
   const char *extension = hasExtension ? "" : ".ifr";
   char fileName[512];
   if (len + dStrlen(extension) >= sizeof(fileName))
      return nullptr;
   dSprintf(fileName, sizeof(fileName), "%s%s", name, extension);

   *effectName = name + slash + 1;
   return GetProject(fileName);
}

// The project stays loaded (locked) once found; effects live as long as it.
CImmProject *GetProject(const char *filename)
{
   if (!ResourceManager)
      return nullptr;
   registerProjectLoader();
   const char *found = filename;
   ResourceObject *obj = ResourceManager->load(filename);
   char effectsPath[512];
   if (!obj)
   {
      if (dStrlen(filename) + 8 >= sizeof(effectsPath))
         return nullptr;
      dSprintf(effectsPath, sizeof(effectsPath), "effects/%s", filename);
      obj = ResourceManager->load(effectsPath);
      found = effectsPath;
   }
   if (!obj)
      return nullptr;
   ImmProjectResource *res = dynamic_cast<ImmProjectResource *>(obj->mInstance);
   if (!res)
      return nullptr;
   if (!res->project.GetFileName()[0])
      res->project.SetFileName(found);
   return &res->project;
}

//-----------------------------------------------------------------------------
// Effects by name
//-----------------------------------------------------------------------------
EffectObject *CImmSupport::GetEffect(const char *effectName)
{
   if (!pImmDevice || !effectName)
      return nullptr;
   char buffer[256];
   if (!copyName(buffer, sizeof(buffer), effectName))
      return nullptr;
   char *effect = buffer;
   CImmProject *project = ProjectFromEffect(&effect);
   if (!project)
      return nullptr;
   CImmCompoundEffect *compound = project->GetCreatedEffect(effect);
   if (!compound)
      compound = project->CreateEffect(effect, nullptr, CImmProject::IMM_PARAM_NODOWNLOAD);
   if (!compound)
      return nullptr;
   return new EffectObject(compound);
}

bool CImmSupport::Start(const char *effectName, long iter)
{
   if (!effectName)
      return false;
   char buffer[512];
   if (!copyName(buffer, sizeof(buffer), effectName))
      return false;
   char *effect = buffer;
   CImmProject *project = ProjectFromEffect(&effect);
   if (!project)
      return false;
   return project->Start(effect, iter, 0, nullptr) != 0;
}

bool CImmSupport::Stop(const char *effectName)
{
   if (!effectName)
      return false;
   char buffer[256];
   if (!copyName(buffer, sizeof(buffer), effectName))
      return false;
   char *effect = buffer;
   CImmProject *project = ProjectFromEffect(&effect);
   if (!project || !*effect)
      return false;
   return project->Stop(effect) != 0;
}

//-----------------------------------------------------------------------------
// Console functions
//-----------------------------------------------------------------------------
namespace
{

// Iterations: 1, a number, or "infinite" for endless play.
void cStartEffect(SimObject *, S32 argc, const char **argv)
{
   long iterations = 1;
   if (argc == 3)
   {
      long n;
      if (dSscanf(argv[2], "%ld", &n) == 1)
         iterations = n;
      else if (!dStrcmp(argv[2], "infinite"))
         iterations = -1;
   }
   gImmSupport.Start(argv[1], iterations);
}

void cStopEffect(SimObject *, S32, const char **argv) { gImmSupport.Stop(argv[1]); }

bool cisImmersionEnabled(SimObject *, S32, const char **) { return gImmSupport.isEnabled(); }

ConsoleConstructor gStartEffectobj(nullptr, "StartEffect", cStartEffect, "startEffect(name [,iter])", 2, 3);
ConsoleConstructor gStopEffectobj(nullptr, "StopEffect", cStopEffect, "stopEffect(name)", 2, 2);
ConsoleConstructor gisImmersionEnabledobj(nullptr, "isImmersionEnabled", cisImmersionEnabled, "isImmersionEnabled()", 1, 1);

} // namespace
