//-----------------------------------------------------------------------------
// Container: the spatial database of scene objects.
//
// A 16 x 16 grid of 64-unit bins that tiles the horizontal plane repeatedly
// (the grid starts over every 1024 units), plus one overflow bin for objects
// that span the grid on both axes. Queries visit only the bins under their box
// or segment; a process-wide stamp makes each object count once per query even
// when it is filed in several bins. Bin references come from pooled blocks and
// are recycled, so refiling allocates nothing in the steady state.
//
// Callback keys are pointer-wide: callers pass the address of their own
// result record through them.
//-----------------------------------------------------------------------------
#ifndef _EF_SCENECONTAINER_H_
#define _EF_SCENECONTAINER_H_

#include "platform/types.h"
#include "core/tVector.h"
#include "math/mPoint.h"
#include "math/mBox.h"
#include "math/mSphere.h"
#include "console/simObject.h"

class SceneObject;
class AbstractPolyList;

/// Where a query met an object's geometry.
struct Collision
{
   SceneObject *object   = nullptr;
   Point3F      point    = Point3F(0, 0, 0);
   Point3F      normal   = Point3F(0, 0, 0);
   U32          material = 0;
   U32          face     = 0;
   F32          faceDot  = 0;
   F32          distance = 0;
};

/// A segment hit: `t` is 0 at the start of the segment and 1 at its end.
struct RayInfo : public Collision
{
   F32 t = 0;
};

/// One filing of an object in one bin (or one zone, for the scene graph).
struct SceneObjectRef
{
   SceneObject    *object;
   SceneObjectRef *nextInBin;   ///< doubly linked bin list; a bin head is itself a reference
   SceneObjectRef *prevInBin;
   SceneObjectRef *nextInObj;   ///< the object's next reference, or the next free one in the pool
   U32             zone;        ///< zone lists only
};

/// Query callback: the object found and the caller's key.
typedef void (*FindCallback)(SceneObject *obj, void *key);

/// Gathers the objects a query reports.
class SimpleQueryList
{
 public:
   Vector<SceneObject *> mList;

   static void insertionCallback(SceneObject *obj, void *key);   // appends obj to the list at key
};

class Container
{
 public:
   /// Entry of the container's circular list of all its objects.
   struct Link
   {
      Link *next;
      Link *prev;

      Link() { next = prev = this; }
      void unlink();                   // joins the neighbours, then points at itself
      void linkAfter(Link *after);     // directly after `after`
   };

   static const U32 csmNumBins;             ///< bins per axis: 16
   static const F32 csmBinSize;             ///< units per bin: 64
   static const F32 csmTotalBinSize;        ///< period of the grid: 1024
   static const U32 csmRefPoolBlockSize;    ///< bin references per pool block: 4096
   static U32       smCurrSeqKey;           ///< query stamp shared by every container

   Link                               mStart, mEnd;        ///< sentinels of the object list
   SceneObjectRef                    *mFreeRefPool;        ///< free references, through nextInObj
   Vector<SceneObjectRef *>           mRefPoolBlocks;      ///< every block allocated
   SceneObjectRef                    *mBinArray;           ///< 256 bin heads; bin (x, y) is y * 16 + x
   SceneObjectRef                     mOverflowBin;        ///< head of the overflow bin
   Vector<SimObjectPtr<SceneObject> *> mSearchList;        ///< current radius search, nearest first
   S32                                mCurrSearchPos;      ///< -1 before the first containerSearchNext
   Point3F                            mSearchReferencePoint;

   Container();
   ~Container();

   //--- membership
   bool addObject(SceneObject *obj);                // into the list and the bins
   bool removeObject(SceneObject *obj);             // out of the bins and the list

   //--- filing
   void insertIntoBins(SceneObject *obj);           // under the bins of its world box
   void insertIntoBins(SceneObject *obj, U32 minX, U32 maxX, U32 minY, U32 maxY);
   void removeFromBins(SceneObject *obj);           // references back to the pool
   void checkBins(SceneObject *obj);                // refile after a move, when the range changed

   //--- queries
   void findObjects(const Box3F &box, U32 mask, FindCallback callback, void *key);      // each overlapping object once
   bool castRay(const Point3F &start, const Point3F &end, U32 mask, RayInfo *info);     // the nearest hit
   bool buildPolyList(const Box3F &box, U32 mask, AbstractPolyList *list,
                      FindCallback callback = nullptr, void *key = nullptr);             // true when the list is not empty

   //--- radius search (a cursor used by scripts)
   void initRadiusSearch(const Point3F &point, F32 radius, U32 mask);   // collect and sort
   U32  containerSearchNext();                      // id of the next live result; 0 at the end
   F32  containerSearchCurrDist();                  // centre distance of the current result
   F32  containerSearchCurrRadDamageDist();         // that distance less the smallest box extent
   void cleanupSearchVectors();                     // forget the current search

   /// What buildPolyList hands its callback through the key.
   struct CallbackInfo
   {
      AbstractPolyList *polyList;
      Box3F             boundingBox;
      SphereF           boundingSphere;
      void             *key;
   };

 private:
   SceneObjectRef *allocateRef();                   // from the pool, growing it by a block when empty
   void freeRef(SceneObjectRef *ref);
   void testBin(SceneObjectRef *head, bool overflow, const Point3F &start, const Point3F &end,
                U32 mask, RayInfo *info, F32 *bestT);   // segment candidates of one bin
   void testCell(U32 x, U32 y, const Point3F &start, const Point3F &end,
                 U32 mask, RayInfo *info, F32 *bestT);
   SceneObject *currentSearchObject();              // the current result, or null

   Container(const Container &) = delete;
   Container &operator=(const Container &) = delete;
};

/// The bins one axis interval [min, max] covers: minBin 0-15, maxBin minBin-31;
/// bin i is i AND 15.
void getBinRange(F32 min, F32 max, U32 &minBin, U32 &maxBin);

extern Container gServerContainer;   ///< objects owned by this process
extern Container gClientContainer;   ///< ghosts

#endif // _EF_SCENECONTAINER_H_
