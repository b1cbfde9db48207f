//-----------------------------------------------------------------------------
// MaterialPropertyMap: the surface properties of materials, by name: detail
// texture, environment map and its strength, the colours of the puffs a
// surface throws up, and a sound. Scripts fill the one map object named
// "MaterialPropertyMap" through addMaterialMapping.
//-----------------------------------------------------------------------------
#ifndef _EF_MATERIALPROPERTYMAP_H_
#define _EF_MATERIALPROPERTYMAP_H_

#include "console/simObject.h"
#include "core/tVector.h"
#include "dgl/gColor.h"

class MaterialPropertyMap : public SimObject
{
   typedef SimObject Parent;

 public:
   enum MaterialType
   {
      Default = 0
   };

   struct MapEntry
   {
      StringTableEntry name;               ///< material name, interned without case
      StringTableEntry detailMapName;      ///< detail texture, null for none
      StringTableEntry environMapName;     ///< environment map, null for none
      MaterialType     matType;            ///< kind of surface
      U32              matFlags;           ///< surface flags
      F32              environMapFactor;   ///< strength of the environment map
      S32              sound;              ///< sound index, -1 for none
      ColorF           puffColor[2];       ///< the two puff colours; they differ only in alpha
   };

   static const U32 csm_maxToken = 255;    ///< longest name, token or map name kept

   MaterialPropertyMap();
   DECLARE_CONOBJECT(MaterialPropertyMap);
   static void consoleInit();              // registers addMaterialMapping

   const MapEntry *getMapEntry(const char *name) const;   // first entry of that name (any case), or null
   MapEntry       *getNCMapEntry(const char *name);       // the same, writable
   bool addMapping(const int argc, const char **argv);    // argv[0] the name, then "key: value" parameters
   U32  getNumEntries() const { return mMapEntries.size(); }

 private:
   Vector<MapEntry> mMapEntries;           ///< in the order added
};

#endif // _EF_MATERIALPROPERTYMAP_H_
