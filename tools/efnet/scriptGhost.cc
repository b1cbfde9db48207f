//-----------------------------------------------------------------------------
// ScriptGhost: one line of text, ghosted to clients, with script callbacks
// on the ghosts.
//-----------------------------------------------------------------------------
#include "scriptGhost.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "platform/platform.h"

// Carries a string from a server object to its ghosts. setValue stores the text and marks
// ValueBit, packUpdate writes it when that bit is in the mask, and unpackUpdate copies it into the
// ghost. Script callbacks start in onAdd, unpackUpdate and onRemove and go through
// callGhostScript, which smCallScripts can silence.
IMPLEMENT_CO_NETOBJECT_V1(ScriptGhost);

bool ScriptGhost::smCallScripts = true;

static void callGhostScript(const char *function, ScriptGhost *ghost)
{
   // The count of 3 covers the function name, the ghost's id and its value.
   if (ScriptGhost::smCallScripts && Con::isFunction(function))
      Con::executef(3, function, Con::getIntArg(S32(ghost->getId())), ghost->getValue());
}

ScriptGhost::ScriptGhost()
{
   mNetFlags.set(CanGhost);
   mValue[0] = 0;
}

void ScriptGhost::setValue(const char *text)
{
   dStrncpy(mValue, text, MaxValueLength);
   // A 300-character text leaves its first 255 characters and this zero at index 255, the last
   // element of the array.
   mValue[MaxValueLength] = 0;
   setMaskBits(ValueBit);
}

U32 ScriptGhost::packUpdate(NetConnection *, U32 mask, BitStream *stream)
{
   // The flag is written even when the value is not, because unpackUpdate reads it first to learn
   // whether a string follows.
   if (stream->writeFlag(mask & ValueBit))
      stream->writeString(mValue, MaxValueLength);
   return 0;
}

void ScriptGhost::unpackUpdate(NetConnection *, BitStream *stream)
{
   if (!stream->readFlag())
      return;
   char text[256];
   stream->readString(text);
   dStrncpy(mValue, text, MaxValueLength);
   mValue[MaxValueLength] = 0;
   // A ghost being created reports itself once, as added.
   if (isProperlyAdded())
      callGhostScript("onGhostUpdated", this);
}

bool ScriptGhost::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
      callGhostScript("onGhostAdded", this);
   return true;
}

void ScriptGhost::onRemove()
{
   // The script is called before the parent's removal work, so the id and value it receives still
   // belong to a registered ghost.
   if (isGhost())
      callGhostScript("onGhostRemoved", this);
   Parent::onRemove();
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------

static void cScriptGhostsetValue(SimObject *obj, S32, const char **argv)
{
   if (ScriptGhost *g = dynamic_cast<ScriptGhost *>(obj))
      g->setValue(argv[2]);
}
static const char *cScriptGhostgetValue(SimObject *obj, S32, const char **)
{
   ScriptGhost *g = dynamic_cast<ScriptGhost *>(obj);
   if (!g)
      return "";
   // 255 characters and the closing zero need 256 bytes, which is what lets the copy below go
   // without a length.
   char *ret = Con::getReturnBuffer(ScriptGhost::MaxValueLength + 1);
   dStrcpy(ret, g->getValue());
   return ret;
}
static bool cScriptGhostisGhost(SimObject *obj, S32, const char **)
{
   ScriptGhost *g = dynamic_cast<ScriptGhost *>(obj);
   return g && g->isGhost();
}
static ConsoleConstructor gScriptGhostsetValueobj("ScriptGhost", "setValue", cScriptGhostsetValue,
                                                  "ghost.setValue(text);", 3, 3);
static ConsoleConstructor gScriptGhostgetValueobj("ScriptGhost", "getValue", cScriptGhostgetValue,
                                                  "ghost.getValue();", 2, 2);
static ConsoleConstructor gScriptGhostisGhostobj("ScriptGhost", "isGhost", cScriptGhostisGhost,
                                                 "ghost.isGhost();", 2, 2);
