//-----------------------------------------------------------------------------
// MaterialPropertyMap
//-----------------------------------------------------------------------------
#include "dgl/materialPropertyMap.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "platform/platform.h"

// Turns script arguments into surface property entries that are looked up by material name. The
// console command finds the map object and passes its arguments on without the command name;
// addMapping() then finds or appends the entry and reads each "key: value" parameter into it. Text
// is cut to a fixed buffer before it is interned or converted. Lookup is a linear search that
// ignores case, so a name has one entry however it is capitalised.
IMPLEMENT_CONOBJECT(MaterialPropertyMap);

namespace
{
// Copies at most MaterialPropertyMap::csm_maxToken characters of [begin, end)
// into buf (which holds one more), so an over-long script argument is cut
// rather than written past the buffer.
void copyToken(char *buf, const char *begin, const char *end)
{
   // The end is exclusive and no terminator is needed there, so a token can be copied out of the
   // middle of a parameter. A 300-character token keeps its first 255.
   dsize_t len = dsize_t(end - begin);
   if (len > MaterialPropertyMap::csm_maxToken)
      len = MaterialPropertyMap::csm_maxToken;
   dMemcpy(buf, begin, len);
   buf[len] = '\0';
}

const char *skipBlanks(const char *p)
{
   while (*p == ' ' || *p == '\t')
      p++;
   return p;
}

const char *tokenEnd(const char *p)
{
   // Only a space or the end of the string closes a token; a tab stays part of it.
   while (*p && *p != ' ')
      p++;
   return p;
}

// The text after a "prefix:" with its leading blanks skipped, or null when
// the parameter does not start with the prefix (in any case).
const char *afterPrefix(const char *param, const char *prefix)
{
   // For "Detail:  rock" and the prefix "detail:", the first 7 characters match without regard to
   // case and the result points at "rock".
   const dsize_t len = dStrlen(prefix);
   if (dStrnicmp(param, prefix, len) != 0)
      return nullptr;
   return skipBlanks(param + len);
}
} // namespace

MaterialPropertyMap::MaterialPropertyMap()
{
}

const MaterialPropertyMap::MapEntry *MaterialPropertyMap::getMapEntry(const char *name) const
{
   if (!name)
      return nullptr;
   for (U32 i = 0; i < mMapEntries.size(); i++)
      if (dStricmp(mMapEntries[i].name, name) == 0)
         return &mMapEntries[i];
   return nullptr;
}

MaterialPropertyMap::MapEntry *MaterialPropertyMap::getNCMapEntry(const char *name)
{
   // The cast only removes the const added on this line, so both lookups share one search.
   return const_cast<MapEntry *>(static_cast<const MaterialPropertyMap *>(this)->getMapEntry(name));
}

// Fails only when there is no material name. A parameter that is not understood is warned about
// and skipped, and the result is still true.
bool MaterialPropertyMap::addMapping(const int argc, const char **argv)
{
   if (argc < 1 || !argv[0])
      return false;

   char buf[csm_maxToken + 1];
   // The name is cut before the lookup, so two long names that agree in their first 255 characters
   // share an entry.
   copyToken(buf, argv[0], argv[0] + dStrlen(argv[0]));
   StringTableEntry matName = StringTable->insert(buf);

   MapEntry *entry = getNCMapEntry(matName);
   if (entry)
      Con::warnf(ConsoleLogEntry::General, "Warning, overwriting material properties for: %s", matName);
   else
   {
      MapEntry fresh;
      fresh.environMapFactor = 0.0f;
      fresh.sound = -1;
      fresh.puffColor[0].set(0.0f, 0.0f, 0.0f, 1.0f);
      fresh.puffColor[1].set(0.0f, 0.0f, 0.0f, 1.0f);
      mMapEntries.push_back(fresh);
      // Taken after the push, since growing the vector can move its entries.
      entry = &mMapEntries.last();
   }
   // Runs for new and existing entries alike, so a detail or environment map name from an earlier
   // mapping does not carry over.
   entry->name           = matName;
   entry->detailMapName  = nullptr;
   entry->environMapName = nullptr;
   entry->matType        = Default;
   entry->matFlags       = 0;

   for (int i = 1; i < argc; i++)
   {
      const char *param = argv[i];
      if (!param || !*param)
         continue;

      if (const char *rest = afterPrefix(param, "detail:"))
      {
         copyToken(buf, rest, rest + dStrlen(rest));
         entry->detailMapName = StringTable->insert(buf);
      }
      else if (const char *rest = afterPrefix(param, "environment:"))
      {
         // "environment: chrome 0.5" gives the map name "chrome", and the factor is read from the
         // text after the space, 0.5.
         const char *end = tokenEnd(rest);
         copyToken(buf, rest, end);
         entry->environMapName = StringTable->insert(buf);
         // With nothing after the map name the factor reads as 0.
         entry->environMapFactor = *end ? dAtof(end + 1) : 0.0f;
      }
      else if (const char *rest = afterPrefix(param, "color:"))
      {
         // Numbers that are not given stay 0, and anything after the fifth is ignored.
         F32 t[5] = { 0, 0, 0, 0, 0 };
         const char *p = rest;
         for (U32 k = 0; k < 5 && *p; k++)
         {
            const char *end = tokenEnd(p);
            copyToken(buf, p, end);
            t[k] = dAtof(buf);
            p = end;
            while (*p == ' ')
               p++;
         }
         // Three shared colour values, then one alpha for each puff: "color: 0.5 0.4 0.3 0.6 0.2"
         // gives both puffs 0.5 0.4 0.3, with alpha 0.6 for the first and 0.2 for the second.
         entry->puffColor[0].set(t[0], t[1], t[2], t[3]);
         entry->puffColor[1].set(t[0], t[1], t[2], t[4]);
      }
      else if (const char *rest = afterPrefix(param, "sound:"))
      {
         copyToken(buf, rest, tokenEnd(rest));
         entry->sound = dAtoi(buf);
      }
      else
         Con::warnf(ConsoleLogEntry::General, "Warning, misunderstood material parameter: %s in materialEntry %s",
                    param, matName);
   }
   return true;
}

//-----------------------------------------------------------------------------
// Console
//-----------------------------------------------------------------------------

static bool caddMaterialMapping(SimObject *, S32 argc, const char **argv)
{
   // Only a real map will do: another object that carries the name must not
   // be written to as one.
   MaterialPropertyMap *map = dynamic_cast<MaterialPropertyMap *>(Sim::findObject("MaterialPropertyMap"));
   if (!map)
   {
      Con::errorf(ConsoleLogEntry::General, "Error, cannot find the global material map object");
      return false;
   }
   // argv[0] is the command itself, so skipping it puts the material name first, where
   // addMapping() expects it.
   return map->addMapping(argc - 1, argv + 1);
}

void MaterialPropertyMap::consoleInit()
{
   // The limits count the command name too, so the minimum of 2 guarantees a material name.
   Con::addCommand("addMaterialMapping", caddMaterialMapping, "addMaterialMapping(\"matName\", ...)", 2, 99);
}
