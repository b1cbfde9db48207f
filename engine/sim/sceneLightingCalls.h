//-----------------------------------------------------------------------------
// What an object's ambient lighting needs from the modules above this one.
//
// The colour of a surface under an object belongs to the geometry that owns
// it (interiors, terrain) and the lights it is drawn with to the scene
// graph's light manager; both live in modules above the scene objects, so
// they install these entry points when they are linked in. Left null, an
// object finds no colour there and is drawn with the graph's lights alone.
//-----------------------------------------------------------------------------
#ifndef _EF_SCENELIGHTINGCALLS_H_
#define _EF_SCENELIGHTINGCALLS_H_

class ColorF;
class SceneObject;
struct RayInfo;

struct SceneLightingCalls
{
   /// The light-map colour at a ray hit (world space) on an interior, under
   /// normal and under alarm lighting; false when the hit gives none.
   bool (*interiorColor)(SceneObject *interior, const RayInfo &hit, ColorF *normal, ColorF *alarm);
   /// Whether that interior is in alarm mode.
   bool (*interiorAlarm)(SceneObject *interior);
   /// The light-map colour of terrain at a ray hit; false when none.
   bool (*terrainColor)(SceneObject *terrain, const RayInfo &hit, ColorF *color);
};

struct SceneLightManagerCalls
{
   /// Lends the ambient light (when a colour was found) and installs the
   /// client graph's lights for the object.
   void (*install)(SceneObject *obj, bool haveColor, const ColorF &color);
   void (*uninstall)(SceneObject *obj);
};

extern const SceneLightingCalls     *gSceneLightingCalls;       ///< set by the interior module
extern const SceneLightManagerCalls *gSceneLightManagerCalls;   ///< set by the scene graph module

#endif // _EF_SCENELIGHTINGCALLS_H_
