//-----------------------------------------------------------------------------
// LightManager: chooses the lights that matter for one object and hands them
// to OpenGL's fixed-function lights.
//
// Light sources register LightInfo records (not owned). Before an object is
// drawn the manager scores every light against the object's bounding sphere,
// sorts them best first and installs the best ones, up to the number of
// hardware lights it may use, as GL_LIGHT0 onward; after drawing they are
// uninstalled and the per-object settings (extra ambient colour, vector-light
// switch and attenuation) return to their defaults.
//
// Scores order the lights: a directional light (vector or ambient, 100 to
// 200 by brightness) always outranks a point light (1 to 100 by how much of
// the object it reaches); a light scoring 0 is never installed.
//
// The choice itself needs no context: OpenGL is called only while the
// context capabilities are ready (DGLCaps), so a server or a test without a
// context keeps the same bookkeeping.
//-----------------------------------------------------------------------------
#ifndef _EF_LIGHTMANAGER_H_
#define _EF_LIGHTMANAGER_H_

#include "core/tVector.h"
#include "dgl/gColor.h"
#include "math/mSphere.h"

class Box3F;

class LightInfo
{
 public:
   enum Type
   {
      Point   = 0,
      Spot    = 1,
      Vector  = 2,
      Ambient = 3,
   };

   Type    mType;        ///< kind of light
   Point3F mPos;         ///< position (point and spot lights)
   Point3F mDirection;   ///< direction the light shines in (spot, vector and ambient lights)
   ColorF  mColor;       ///< diffuse colour
   ColorF  mAmbient;     ///< ambient colour (vector and ambient lights)
   F32     mRadius;      ///< reach of a point light
   S32     mScore;       ///< importance from the last scoring; 0 is never installed

   LightInfo();          // a black point light of no reach at the origin
};

class LightManager
{
   Vector<LightInfo *> mLights;          ///< registered lights, best first after an installation
   U32    mMaxGLLights;                  ///< how many OpenGL lights may be used
   U32    mGLLightCount;                 ///< OpenGL lights enabled, GL_LIGHT0 onward
   bool   mGLLightsInstalled;            ///< between installGLLights and uninstallGLLights
   bool   mGLInitialized;                ///< mMaxGLLights has been read from the context
   bool   mVectorLightsEnabled;          ///< vector lights may be installed for this object
   F32    mVectorLightsAttenuation;      ///< brightness factor for vector lights, this object
   ColorF mAmbientLightColor;            ///< extra ambient light for this object

 public:
   LightManager();

   // Registration.
   void addLight(LightInfo *light);                                 // append
   void removeLight(LightInfo *light);                              // the last light takes its place; unknown lights ignored
   U32  getNumLights() const               { return mLights.size(); }
   LightInfo *getLight(U32 i) const        { return mLights[i]; }   // after installGLLights, the installed ones come first

   // How many hardware lights to use.
   void initGL();                                                   // read the limit from a ready context, once
   void setMaxGLLights(U32 count);                                  // use at most count (and no more than the context has)
   U32  getMaxGLLights() const             { return mMaxGLLights; }
   U32  getGLLightCount() const            { return mGLLightCount; }
   bool areGLLightsInstalled() const       { return mGLLightsInstalled; }

   // Per-object settings, set between installing and uninstalling.
   void   setVectorLightsEnabled(bool on)            { mVectorLightsEnabled = on; }
   bool   getVectorLightsEnabled() const             { return mVectorLightsEnabled; }
   void   setVectorLightsAttenuation(F32 factor)     { mVectorLightsAttenuation = factor; }
   F32    getVectorLightsAttenuation() const         { return mVectorLightsAttenuation; }
   void   setAmbientLightColor(const ColorF &c)      { mAmbientLightColor = c; }
   const ColorF &getAmbientLightColor() const        { return mAmbientLightColor; }

   // One object's lighting.
   void installGLLights(const SphereF &sphere);                     // score against the sphere, then install
   void installGLLights(const Box3F &box);                          // the same for the sphere around the box
   void installGLLights();                                          // install by the scores already set
   void uninstallGLLights();                                        // lights off, per-object settings back to defaults

   bool installGLLight(LightInfo *light);                           // into the next OpenGL light; false when it cannot be
   void scoreLight(LightInfo *light, const SphereF &sphere) const;  // set light->mScore
   static S32 compareLights(const void *a, const void *b);          // best score first, for sorting LightInfo*
};

// Base colours of the fixed-function lighting model.
extern ColorF gOpenGLLightingAmbientColor;   ///< light-model ambient before any object's own, (0, 0, 0, 0)
extern ColorF gOpenGLMaterialAmbientColor;   ///< (0, 0, 0, 0)
extern ColorF gOpenGLMaterialDiffuseColor;   ///< (1, 1, 1, 1)

#endif // _EF_LIGHTMANAGER_H_
