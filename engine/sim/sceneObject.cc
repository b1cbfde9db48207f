//-----------------------------------------------------------------------------
// SceneObject: transforms and boxes, filing in the container, collision by
// box, and the object's console methods.
//-----------------------------------------------------------------------------
#include "sim/sceneObject.h"
#include "collision/abstractPolyList.h"
#include "console/consoleTypes.h"
#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include <cstdio>

// Keeps what depends on an object's placement in step with it: inverse matrix, world box and
// sphere, container bins, graph zones and the render copies. Moves go through setTransform, which
// recomputes the bounds first and refiles second, because filing reads them. mContainer and
// mSceneManager tell where the object is filed; moves, removal and the destructor act only where
// they are set. Graph calls go through a table that may be null, so each use checks it. The
// collision, zone and drawing methods are mostly defaults for subclasses to override, and scripts
// come in through the console functions at the end.
IMPLEMENT_CONOBJECT(SceneObject);

// Marks "not filed" in the four bin limits and in mZoneRangeStart. Real bin limits run from 0 to
// 31, so a first filing can never look like an unchanged range.
static const U32 csmNoBin = 0xFFFFFFFF;

const SceneGraphCalls *gSceneGraphCalls = nullptr;
SceneGraph *gServerSceneGraph = nullptr;
SceneGraph *gClientSceneGraph = nullptr;

SceneObject::SceneObject()
{
   mContainer = nullptr;
   mObjScale.set(1, 1, 1);
   mObjBox = Box3F(0, 0, 0, 0, 0, 0);
   mWorldBox = mObjBox;
   mRenderWorldBox = mObjBox;
   mWorldSphere.center.set(0, 0, 0);
   mWorldSphere.radius = 0;
   mRenderWorldSphere  = mWorldSphere;
   mZoneRefHead = nullptr;
   mBinRefHead  = nullptr;
   mBinMinX = mBinMaxX = mBinMinY = mBinMaxY = csmNoBin;
   mContainerSeqKey = 0;
   mCollisionCount  = 0;
   mSceneManager    = nullptr;
   mZoneRangeStart  = csmNoBin;
   mNumCurrZones    = 0;
   mTraverseColor   = White;
   mLastState       = nullptr;
   mLastStateKey    = 0;
}

SceneObject::~SceneObject()
{
   // An object destroyed while still filed must leave no reference behind.
   // Subclasses are gone by now, so the zones a manager registered are
   // released here rather than by its own onSceneRemove.
   if (mSceneManager && gSceneGraphCalls)
   {
      // Has to come before the removal below: that ends in onSceneRemove, which clears
      // mSceneManager, the graph this call needs.
      if (isZoneManager())
         gSceneGraphCalls->unregisterZones(mSceneManager, this);
      gSceneGraphCalls->removeObjectFromScene(mSceneManager, this);
   }
   if (mContainer)
      mContainer->removeObject(this);
   // Harmless when the object is already out of the list, since an unlinked entry points at
   // itself.
   unlink();
}

void SceneObject::initPersistFields()
{
   Parent::initPersistFields();
   // Position and rotation share one offset because both are parts of the same matrix. Writing a
   // field changes only mObjToWorld or mObjScale; the inverse, boxes and filing stay stale until
   // onAdd or inspectPostApply brings them up to date.
   addField("position", TypeMatrixPosition, Offset(mObjToWorld, SceneObject));
   addField("rotation", TypeMatrixRotation, Offset(mObjToWorld, SceneObject));
   addField("scale", TypePoint3F, Offset(mObjScale, SceneObject));
}

bool SceneObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Fields may have written mObjToWorld directly, so everything derived from it is rebuilt here.
   // The boxes use mObjBox as it stands now; a subclass that sets it later must reset them itself.
   // Nothing is filed yet: that is addToScene's work.
   mWorldToObj = mObjToWorld;
   mWorldToObj.inverse();
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   return true;
}

void SceneObject::inspectPostApply()
{
   // Passing the matrix to itself looks idle, but it runs the full update after an edit wrote the
   // fields in place.
   if (!isGhost())
      setTransform(mObjToWorld);
   Parent::inspectPostApply();
}

//-----------------------------------------------------------------------------
// Collision
//-----------------------------------------------------------------------------
void SceneObject::disableCollision()
{
   // Disabling nests: after two calls, two enableCollision calls are needed to bring the count
   // back to 0.
   mCollisionCount++;
}

void SceneObject::enableCollision()
{
   // An unmatched enable stops at 0, so it cannot cancel a later disable.
   if (mCollisionCount > 0)
      mCollisionCount--;
}

bool SceneObject::buildPolyList(AbstractPolyList *, const Box3F &, const SphereF &)
{
   return false;
}

bool SceneObject::castRay(const Point3F &, const Point3F &, RayInfo *)
{
   return false;
}

void SceneObject::buildConvex(const Box3F &, Convex *)
{
}

BSPNode *SceneObject::buildCollisionBSP(Chunker<BSPNode> *, const Box3F &, const SphereF &)
{
   return nullptr;
}

//-----------------------------------------------------------------------------
// Zones, drawing and scoping
//-----------------------------------------------------------------------------
bool SceneObject::onSceneAdd(SceneGraph *graph)
{
   // Set before filing so that the graph already finds the object's manager while it places it.
   mSceneManager = graph;
   if (gSceneGraphCalls)
      gSceneGraphCalls->zoneInsert(graph, this);
   return true;
}

void SceneObject::onSceneRemove()
{
   // Zones are left while the graph pointer is still known; clearing it first would skip this step
   // and leave the zone references behind.
   if (mSceneManager && gSceneGraphCalls)
      gSceneGraphCalls->zoneRemove(mSceneManager, this);
   mSceneManager = nullptr;
}

// A zone manager that does not say which of its zones an object overlaps is
// asked whenever an object reaches its box; holding none of them and letting
// the enclosing managers place the object keeps the object visible.
bool SceneObject::getOverlappingZones(SceneObject *, U32 *, U32 *numZones)
{
   *numZones = 0;
   return true;
}

// Shared by the zone and portal methods below that only a zone manager can answer. A subclass that
// manages zones must override those that will be called on it.
static const char *const sgPureVirtual =
   "Error, (essentially) pure virtual function called.  Any object this is called on should override this function";

U32 SceneObject::getPointZone(const Point3F &)
{
   AssertISV(false, sgPureVirtual);
   return 0;
}

void SceneObject::transformModelview(U32, const MatrixF &, MatrixF *)
{
   AssertISV(false, sgPureVirtual);
}

void SceneObject::transformPosition(U32, Point3F &)
{
   AssertISV(false, sgPureVirtual);
}

bool SceneObject::computeNewFrustum(U32, const F64 *, F64, F64, const RectI &, F64 *, RectI &, bool)
{
   AssertISV(false, sgPureVirtual);
   return false;
}

void SceneObject::openPortal(U32, SceneState *, SceneState *)
{
   AssertISV(false, sgPureVirtual);
}

void SceneObject::closePortal(U32, SceneState *, SceneState *)
{
   AssertISV(false, sgPureVirtual);
}

void SceneObject::getWSPortalPlane(U32, PlaneF *)
{
   AssertISV(false, sgPureVirtual);
}

void SceneObject::renderObject(SceneState *, SceneRenderImage *)
{
}

bool SceneObject::prepRenderImage(SceneState *, U32, U32, bool)
{
   return false;
}

bool SceneObject::scopeObject(const Point3F &, F32, bool *)
{
   return false;
}

//-----------------------------------------------------------------------------
// collideBox: slab test of the segment against mObjBox. A segment that
// starts inside the box reports nothing; otherwise the face it enters gives
// the normal, turned into world space.
//-----------------------------------------------------------------------------
bool SceneObject::collideBox(const Point3F &start, const Point3F &end, RayInfo *info)
{
   // The segment must be in the object's own unscaled space, since it is compared with mObjBox
   // directly. The pointers let one loop walk x, y and z, which relies on the three being adjacent
   // floats.
   const F32 *s  = &start.x;
   const F32 *e  = &end.x;
   const F32 *lo = &mObjBox.min.x;
   const F32 *hi = &mObjBox.max.x;

   // Running overlap of the three slabs. With x from 0 to 10 and a segment from x = -5 to 15,
   // entry is 5/20 = 0.25 and exit 15/20 = 0.75; the other axes can only raise the first and lower
   // the second.
   F32 tEnter = -1, tExit = 1;
   S32 face   = -1;
   for (S32 i = 0; i < 3; i++)
   {
      F32 t1, t2;
      S32 f;
      if (s[i] < e[i])
      {
         if (e[i] < lo[i] || s[i] > hi[i])
            return false;
         // A start already past the near plane gives -1, which never beats tEnter, so that axis
         // cannot supply the face. The divisor is positive because s < e here.
         t1 = s[i] < lo[i] ? (lo[i] - s[i]) / (e[i] - s[i]) : -1.0f;
         t2 = e[i] > hi[i] ? (hi[i] - s[i]) / (e[i] - s[i]) : 1.0f;
         // Moving up the axis enters through the min face, whose outward normal is negative: the
         // odd entries of faceNormals.
         f  = 2 * i + 1;
      }
      else
      {
         // Also takes segments that do not move along this axis. With s equal to e, passing this
         // test means lying within the slab, so both divisions below are skipped and none divides
         // by zero.
         if (s[i] < lo[i] || e[i] > hi[i])
            return false;
         t1 = s[i] > hi[i] ? (s[i] - hi[i]) / (s[i] - e[i]) : -1.0f;
         t2 = e[i] < lo[i] ? (s[i] - lo[i]) / (s[i] - e[i]) : 1.0f;
         f  = 2 * i;
      }
      // The latest entry is the real one. The strict comparison gives an exact edge or corner hit
      // to the earlier axis.
      if (t1 > tEnter)
      {
         tEnter = t1;
         face   = f;
      }
      if (t2 < tExit)
         tExit = t2;
      // Leaving one slab before entering another is a miss; equal values, a touch at an edge,
      // still count.
      if (tExit < tEnter)
         return false;
   }
   // tEnter is still -1 when the start lies within all three slabs, boundaries included.
   if (tEnter < 0 || face < 0)
      return false;

   static const Point3F faceNormals[6] = {
      Point3F(1, 0, 0), Point3F(-1, 0, 0), Point3F(0, 1, 0),
      Point3F(0, -1, 0), Point3F(0, 0, 1), Point3F(0, 0, -1),
   };
   // Only t, object, material and normal are written; the hit point and the other fields keep what
   // the caller had in them.
   info->t        = tEnter;
   info->object   = this;
   info->material = 0;
   // A direction is turned without translation. Positive scale along the axes does not tilt a face
   // normal, so mObjScale can be left out.
   mObjToWorld.mulV(faceNormals[face], &info->normal);
   return true;
}

//-----------------------------------------------------------------------------
// Placement
//
// A move refiles the object in the zones of its graph when it is in any, and
// in its container's bins whenever it is in a container: an object outside
// every zone (no graph, or a graph without a root) would otherwise keep bins
// of where it was and queries would miss it. Refiling the bins does nothing
// when the range is unchanged.
//-----------------------------------------------------------------------------
void SceneObject::setTransform(const MatrixF &mat)
{
   mObjToWorld = mat;
   mWorldToObj = mat;
   mWorldToObj.inverse();
   // Must precede the refiling below, which places the object by its world box.
   resetWorldBox();
   if (mSceneManager && mNumCurrZones != 0 && gSceneGraphCalls)
   {
      gSceneGraphCalls->zoneRemove(mSceneManager, this);
      gSceneGraphCalls->zoneInsert(mSceneManager, this);
   }
   if (mContainer)
      mContainer->checkBins(this);
   // Drawing jumps to the new placement too; a caller that wants them apart sets the render
   // transform afterwards.
   setRenderTransform(mat);
}

void SceneObject::setScale(const Point3F &scale)
{
   // Scale is kept outside the matrix, so only the boxes change. Going through setTransform
   // recomputes them and refiles the object, and also resets the render transform.
   mObjScale = scale;
   setTransform(mObjToWorld);
}

void SceneObject::setRenderTransform(const MatrixF &mat)
{
   mRenderObjToWorld = mat;
   mRenderWorldToObj = mat;
   mRenderWorldToObj.inverse();
   resetRenderWorldBox();
}

static void worldBoxOf(const Box3F &objBox, const Point3F &scale, const MatrixF &mat, Box3F *box, SphereF *sphere)
{
   // Factors must not be negative, or min and max would change places.
   box->min.set(objBox.min.x * scale.x, objBox.min.y * scale.y, objBox.min.z * scale.z);
   box->max.set(objBox.max.x * scale.x, objBox.max.y * scale.y, objBox.max.z * scale.z);
   // The result is the axis-aligned box around the turned one, so it grows with rotation: a cube
   // of half size 1 turned 45 degrees about z gets half sizes 1.41, 1.41 and 1, and the sphere's
   // radius goes from 1.73 to 2.24.
   mat.mul(*box);
   box->getCenter(&sphere->center);
   sphere->radius = (box->max - sphere->center).len();
}

void SceneObject::resetWorldBox()
{
   worldBoxOf(mObjBox, mObjScale, mObjToWorld, &mWorldBox, &mWorldSphere);
}

void SceneObject::resetRenderWorldBox()
{
   worldBoxOf(mObjBox, mObjScale, mRenderObjToWorld, &mRenderWorldBox, &mRenderWorldSphere);
}

void SceneObject::addToScene()
{
   Container  *c     = isGhost() ? &gClientContainer : &gServerContainer;
   SceneGraph *graph = isGhost() ? gClientSceneGraph : gServerSceneGraph;
   // Each half is tested separately, so a repeated call adds nothing twice, and an object added
   // before its graph existed can still join it later.
   if (!mContainer)
      c->addObject(this);
   if (graph && !mSceneManager && gSceneGraphCalls)
      gSceneGraphCalls->addObjectToScene(graph, this);
}

void SceneObject::removeFromScene()
{
   // Uses the graph and container the object is actually in, not the ones its ghost flag would
   // choose.
   if (mSceneManager && gSceneGraphCalls)
      gSceneGraphCalls->removeObjectFromScene(mSceneManager, this);
   if (mContainer)
      mContainer->removeObject(this);
}

//-----------------------------------------------------------------------------
// Console methods
//-----------------------------------------------------------------------------
static SceneObject *asScene(SimObject *obj)
{
   // Unchecked cast: the functions below must be registered only for SceneObject and classes
   // derived from it.
   return static_cast<SceneObject *>(obj);
}

static const char *cGetPosition(SimObject *obj, S32, const char **)
{
   char *ret = Con::getReturnBuffer(256);
   Point3F p = asScene(obj)->getPosition();
   dSprintf(ret, 256, "%g %g %g", p.x, p.y, p.z);
   return ret;
}

static void cSetTransform(SimObject *obj, S32, const char **argv)
{
   SceneObject *so = asScene(obj);
   // Starting from the current placement lets a short string change only its leading numbers: "10
   // 20 30" moves the object and keeps its rotation.
   Point3F  pos = so->getPosition();
   AngAxisF aa(so->getTransform());
   std::sscanf(argv[2], "%f %f %f %f %f %f %f", &pos.x, &pos.y, &pos.z,
               &aa.axis.x, &aa.axis.y, &aa.axis.z, &aa.angle);
   MatrixF mat;
   aa.setMatrix(&mat);
   // The position goes in last, so building the rotation cannot overwrite it.
   mat.setColumn(3, pos);
   so->setTransform(mat);
}

static const char *cGetTransform(SimObject *obj, S32, const char **)
{
   SceneObject *so = asScene(obj);
   char *ret = Con::getReturnBuffer(256);
   Point3F  p = so->getPosition();
   AngAxisF aa(so->getTransform());
   // %g keeps six significant digits, so 1234.5678 reads back as 1234.57 and a get followed by a
   // set may shift the object slightly.
   dSprintf(ret, 256, "%g %g %g %g %g %g %g", p.x, p.y, p.z, aa.axis.x, aa.axis.y, aa.axis.z, aa.angle);
   return ret;
}

static void cSetScale(SimObject *obj, S32, const char **argv)
{
   // Give all three factors: unlike in setTransform, a missing one counts as 0, so "2" sets 2 0 0.
   Point3F s(0, 0, 0);
   std::sscanf(argv[2], "%f %f %f", &s.x, &s.y, &s.z);
   asScene(obj)->setScale(s);
}

static const char *cGetScale(SimObject *obj, S32, const char **)
{
   char *ret = Con::getReturnBuffer(256);
   const Point3F &s = asScene(obj)->mObjScale;
   dSprintf(ret, 256, "%g %g %g", s.x, s.y, s.z);
   return ret;
}

static const char *formatBox(const Box3F &b)
{
   char *ret = Con::getReturnBuffer(256);
   dSprintf(ret, 256, "%g %g %g %g %g %g", b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z);
   return ret;
}

static const char *cGetWorldBox(SimObject *obj, S32, const char **)
{
   return formatBox(asScene(obj)->mWorldBox);
}

static const char *cGetWorldBoxCenter(SimObject *obj, S32, const char **)
{
   char *ret = Con::getReturnBuffer(256);
   const Box3F &b = asScene(obj)->mWorldBox;
   // Differs from getPosition when mObjBox is not centred on the object's origin.
   Point3F c = (b.min + b.max) * 0.5f;
   dSprintf(ret, 256, "%g %g %g", c.x, c.y, c.z);
   return ret;
}

static const char *cGetObjectBox(SimObject *obj, S32, const char **)
{
   // In object space, before scale and transform.
   return formatBox(asScene(obj)->mObjBox);
}

static const char *cGetForwardVector(SimObject *obj, S32, const char **)
{
   char *ret = Con::getReturnBuffer(256);
   Point3F v;
   // Column 1 is the object's y axis in world space; an unrotated object gives "0 1 0".
   asScene(obj)->getTransform().getColumn(1, &v);
   dSprintf(ret, 256, "%g %g %g", v.x, v.y, v.z);
   return ret;
}

// The two numbers are the least and most arguments, counting the method name and the object; a
// method with one script argument, found at argv[2], therefore takes 3.
ConsoleConstructor gSceneObjectGetPosition("SceneObject", "getPosition", cGetPosition, "obj.getPosition()", 2, 2);
ConsoleConstructor gSceneObjectSetTransform("SceneObject", "setTransform", cSetTransform, "obj.setTransform(T)", 3, 3);
ConsoleConstructor gSceneObjectGetTransform("SceneObject", "getTransform", cGetTransform, "obj.getTransform()", 2, 2);
ConsoleConstructor gSceneObjectSetScale("SceneObject", "setScale", cSetScale, "obj.setScale(<xs ys zs>)", 3, 3);
ConsoleConstructor gSceneObjectGetScale("SceneObject", "getScale", cGetScale, "obj.getScale()", 2, 2);
ConsoleConstructor gSceneObjectGetWorldBox("SceneObject", "getWorldBox", cGetWorldBox, "obj.getWorldBox()", 2, 2);
ConsoleConstructor gSceneObjectGetWorldBoxCenter("SceneObject", "getWorldBoxCenter", cGetWorldBoxCenter,
                                                 "obj.getWorldBoxCenter()", 2, 2);
ConsoleConstructor gSceneObjectGetObjectBox("SceneObject", "getObjectBox", cGetObjectBox, "obj.getObjectBox()", 2, 2);
ConsoleConstructor gSceneObjectGetForwardVector("SceneObject", "getForwardVector", cGetForwardVector,
                                                "obj.getForwardVector()", 2, 2);
