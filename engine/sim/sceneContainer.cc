//-----------------------------------------------------------------------------
// Container: bins, filing, box and segment queries, polygon gathering and
// the radius search.
//-----------------------------------------------------------------------------
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"
#include "collision/abstractPolyList.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/profiler.h"
#include <cmath>

// Files scene objects by the x and y extent of their world boxes into a 16 by 16 grid that repeats
// every 1024 units, and answers box, segment and radius queries from that filing. Adding an object
// links it into the container's list and chains its bin references from it; checkBins refiles it
// once its box covers other bins. Box and segment queries stamp the objects they meet with
// smCurrSeqKey, so an object filed in several bins is not tested for each of them. A radius search
// leaves its sorted result in the container, and the stepping and distance calls work on that
// result.
const U32 Container::csmNumBins          = 16;
// The literals below depend on these constants: 16 bins of 64 units give the period of 1024, and
// the mask 15 wraps a bin number to 16 bins. They have to change together.
const F32 Container::csmBinSize          = 64.0f;
const F32 Container::csmTotalBinSize     = 1024.0f;
const U32 Container::csmRefPoolBlockSize = 4096;
// Shared by all containers, since the stamp it is compared with is stored in the object and not in
// the container.
U32       Container::smCurrSeqKey        = 1;

Container gServerContainer;
Container gClientContainer;

static const U32 csmBinCount = 256;

//-----------------------------------------------------------------------------
// Link
//-----------------------------------------------------------------------------
void Container::Link::unlink()
{
   // Linking the node to itself afterwards makes a second unlink harmless and lets removeObject
   // check that the object is in no list.
   next->prev = prev;
   prev->next = next;
   next = prev = this;
}

void Container::Link::linkAfter(Link *after)
{
   // The old links are overwritten, so the node must be in no list. The old successor is reached
   // through after->next, which is why that pointer changes last.
   next = after->next;
   prev = after;
   after->next->prev = this;
   after->next = this;
}

//-----------------------------------------------------------------------------
// getBinRange
//
// The coordinate is wrapped into one period of the grid. The remainder is
// exact in double; a value just below 0 can round up to 1024 once 1024 is
// added, and is kept in the last bin. A coordinate that is not finite has no
// place in the grid, so its interval covers every bin. The width test is made
// in double: a float difference of a span a little over 1024 can round to
// exactly 1024 and collapse the range to a single bin.
//-----------------------------------------------------------------------------
static F32 wrapCoord(F32 v)
{
   // fmod keeps the sign of its argument: -10 stays -10, becomes 1014 below, and so lands in bin
   // 15, the neighbour of bin 0 across the period boundary.
   F32 r = F32(std::fmod(F64(v), 1024.0));
   if (r < 0)
   {
      r += 1024.0f;
      if (r == 1024.0f)
         r = 1023.99f;
   }
   return r;
}

// Yields minBin in 0 to 15 and a maxBin that may run past 15, so a caller can loop upwards and
// mask with 15. For -10 to 70 the wrapped values are 1014 and 70, bins 15 and 1; as 1014 is the
// larger, maxBin becomes 17, and the loop over 15, 16, 17 visits bins 15, 0 and 1.
void getBinRange(F32 min, F32 max, U32 &minBin, U32 &maxBin)
{
   if (!std::isfinite(min) || !std::isfinite(max))
   {
      minBin = 0;
      maxBin = Container::csmNumBins - 1;
      return;
   }
   if (F64(max) - F64(min) > 1024.0)
   {
      // Wider than one period: 16 consecutive numbers from minBin reach every bin once after
      // masking.
      minBin = U32(wrapCoord(min) / Container::csmBinSize);
      maxBin = minBin + Container::csmNumBins - 1;
      return;
   }
   F32 a  = wrapCoord(min);
   F32 b  = wrapCoord(max);
   minBin = U32(a / Container::csmBinSize);
   maxBin = U32(b / Container::csmBinSize);
   // A wrapped start beyond the wrapped end means the interval crosses a period boundary. Equal
   // values with max above min cover a full period: 0 to 1024 gives bins 0 to 16, where 16 masks
   // to bin 0 again. The query stamps absorb that repeat.
   if (a > b || (a == b && max > min))
      maxBin += Container::csmNumBins;
}

//-----------------------------------------------------------------------------
// Construction
//-----------------------------------------------------------------------------
Container::Container()
{
   // Two sentinels close the list into a ring, so linking and unlinking need no null checks. They
   // are bare links and must not be cast to SceneObject.
   mStart.next = &mEnd;
   mStart.prev = &mEnd;
   mEnd.next   = &mStart;
   mEnd.prev   = &mStart;

   mFreeRefPool = nullptr;
   // The array elements are list heads that hold no object; walks start at a head's nextInBin.
   mBinArray    = new SceneObjectRef[csmBinCount];
   for (U32 i = 0; i < csmBinCount; i++)
   {
      mBinArray[i].object    = nullptr;
      mBinArray[i].nextInBin = mBinArray[i].prevInBin = mBinArray[i].nextInObj = nullptr;
      mBinArray[i].zone      = 0;
   }
   mOverflowBin.object    = nullptr;
   mOverflowBin.nextInBin = mOverflowBin.prevInBin = mOverflowBin.nextInObj = nullptr;
   mOverflowBin.zone      = 0;
   mCurrSearchPos         = -1;
   mSearchReferencePoint.set(0, 0, 0);
}

Container::~Container()
{
   // Objects still listed outlive the container only at process end; detach
   // them so their destructors leave the sentinels alone.
   while (mStart.next != &mEnd)
   {
      Link *l = mStart.next;
      l->unlink();
      static_cast<SceneObject *>(l)->mContainer  = nullptr;
      // The references themselves are freed with the pool blocks below, so the chain is dropped
      // without unfiling each one.
      static_cast<SceneObject *>(l)->mBinRefHead = nullptr;
   }
   cleanupSearchVectors();
   for (U32 i = 0; i < mRefPoolBlocks.size(); i++)
      delete[] mRefPoolBlocks[i];
   delete[] mBinArray;
}

//-----------------------------------------------------------------------------
// Reference pool
//-----------------------------------------------------------------------------
SceneObjectRef *Container::allocateRef()
{
   // Free references are chained through nextInObj, the same field that chains an object's
   // references while in use. A new block is made only when the chain is empty, and blocks are
   // released only by the destructor, so a reference's address stays valid until then.
   if (!mFreeRefPool)
   {
      SceneObjectRef *block = new SceneObjectRef[csmRefPoolBlockSize];
      mRefPoolBlocks.push_back(block);
      for (U32 i = 0; i < csmRefPoolBlockSize; i++)
      {
         block[i].object    = nullptr;
         block[i].nextInBin = block[i].prevInBin = nullptr;
         block[i].zone      = 0;
         block[i].nextInObj = i + 1 < csmRefPoolBlockSize ? &block[i + 1] : nullptr;
      }
      mFreeRefPool = block;
   }
   SceneObjectRef *ref = mFreeRefPool;
   mFreeRefPool        = ref->nextInObj;
   ref->nextInObj      = nullptr;
   return ref;
}

// The reference must already be out of its bin list, because its bin links are cleared here
// without repairing the neighbours.
void Container::freeRef(SceneObjectRef *ref)
{
   ref->object    = nullptr;
   ref->nextInBin = ref->prevInBin = nullptr;
   ref->nextInObj = mFreeRefPool;
   mFreeRefPool   = ref;
}

//-----------------------------------------------------------------------------
// Membership
//-----------------------------------------------------------------------------
bool Container::addObject(SceneObject *obj)
{
   // Filing reads mWorldBox, so the box must be set before the object is added.
   AssertFatal(obj->mContainer == nullptr, "Container::addObject: already in a container");
   obj->mContainer = this;
   obj->linkAfter(&mStart);
   insertIntoBins(obj);
   return true;
}

bool Container::removeObject(SceneObject *obj)
{
   AssertFatal(obj->mContainer == this, "Container::removeObject: not in this container");
   // The filing must never leave a reference to an object behind. Every
   // reference it makes is chained from the object, so the check follows
   // that chain: each reference must name the object and sit in its bin's
   // list, and once they are gone the object must own none and be out of
   // the object list. A debug build also searches the whole filing.
   for (SceneObjectRef *r = obj->mBinRefHead; r; r = r->nextInObj)
      AssertISV(r->object == obj && r->prevInBin && r->prevInBin->nextInBin == r &&
                   (!r->nextInBin || r->nextInBin->prevInBin == r),
                "Error, object still in container after removal!");
   // Runs after the chain check above, since freeing a reference wipes the fields that check
   // reads.
   removeFromBins(obj);
   obj->mContainer = nullptr;
   obj->unlink();
   AssertISV(!obj->mBinRefHead && obj->next == obj && obj->prev == obj,
             "Error, object still in container after removal!");

#ifndef NDEBUG
   bool found = false;
   for (Link *l = mStart.next; l != &mEnd && !found; l = l->next)
      found = l == static_cast<Link *>(obj);
   for (U32 i = 0; i < csmBinCount && !found; i++)
      for (SceneObjectRef *r = mBinArray[i].nextInBin; r && !found; r = r->nextInBin)
         found = r->object == obj;
   for (SceneObjectRef *r = mOverflowBin.nextInBin; r && !found; r = r->nextInBin)
      found = r->object == obj;
   AssertISV(!found, "Error, object still in container after removal!");
#endif
   return true;
}

//-----------------------------------------------------------------------------
// Filing
//-----------------------------------------------------------------------------
void Container::insertIntoBins(SceneObject *obj)
{
   U32 minX, maxX, minY, maxY;
   getBinRange(obj->mWorldBox.min.x, obj->mWorldBox.max.x, minX, maxX);
   getBinRange(obj->mWorldBox.min.y, obj->mWorldBox.max.y, minY, maxY);
   insertIntoBins(obj, minX, maxX, minY, maxY);
}

static void pushFront(SceneObjectRef *head, SceneObjectRef *ref)
{
   // The head counts as the previous element of the first reference, so a filed reference has a
   // non-null prevInBin and can be removed without knowing its bin.
   ref->prevInBin = head;
   ref->nextInBin = head->nextInBin;
   if (head->nextInBin)
      head->nextInBin->prevInBin = ref;
   head->nextInBin = ref;
}

void Container::insertIntoBins(SceneObject *obj, U32 minX, U32 maxX, U32 minY, U32 maxY)
{
   // An object owns a single chain; filing it twice would overwrite the head and strand the first
   // references in their bins. The range saved here is what checkBins compares against later.
   AssertFatal(obj->mBinRefHead == nullptr, "Container::insertIntoBins: already filed");
   obj->mBinMinX = minX;
   obj->mBinMaxX = maxX;
   obj->mBinMinY = minY;
   obj->mBinMaxY = maxY;

   SceneObjectRef **tail = &obj->mBinRefHead;
   // Only an object that spans 16 or more bins on both axes goes to the overflow bin, with one
   // reference. A box 3 bins by 2 gets 6 references; one that is 2000 units long but one bin wide
   // still gets 16.
   if (maxX - minX + 1 < csmNumBins || maxY - minY + 1 < csmNumBins)
   {
      for (U32 y = minY; y <= maxY; y++)
         for (U32 x = minX; x <= maxX; x++)
         {
            SceneObjectRef *ref = allocateRef();
            ref->object         = obj;
            pushFront(&mBinArray[(y & 15) * csmNumBins + (x & 15)], ref);
            *tail = ref;
            // The tail pointer appends in walking order, and allocateRef has cleared nextInObj, so
            // the chain is terminated after each step.
            tail  = &ref->nextInObj;
         }
   }
   else
   {
      SceneObjectRef *ref = allocateRef();
      ref->object         = obj;
      pushFront(&mOverflowBin, ref);
      *tail = ref;
   }
}

void Container::removeFromBins(SceneObject *obj)
{
   SceneObjectRef *ref = obj->mBinRefHead;
   obj->mBinRefHead    = nullptr;
   while (ref)
   {
      // Saved first, because freeRef reuses nextInObj for the free chain.
      SceneObjectRef *next = ref->nextInObj;
      ref->prevInBin->nextInBin = ref->nextInBin;
      if (ref->nextInBin)
         ref->nextInBin->prevInBin = ref->prevInBin;
      freeRef(ref);
      ref = next;
   }
}

void Container::checkBins(SceneObject *obj)
{
   // An object without references is simply filed. Otherwise the lists are touched only if the bin
   // range changed, so a move within the same bins costs just the range calculation.
   if (!obj->mBinRefHead)
   {
      insertIntoBins(obj);
      return;
   }
   U32 minX, maxX, minY, maxY;
   getBinRange(obj->mWorldBox.min.x, obj->mWorldBox.max.x, minX, maxX);
   getBinRange(obj->mWorldBox.min.y, obj->mWorldBox.max.y, minY, maxY);
   if (minX == obj->mBinMinX && maxX == obj->mBinMaxX && minY == obj->mBinMinY && maxY == obj->mBinMaxY)
      return;
   removeFromBins(obj);
   insertIntoBins(obj, minX, maxX, minY, maxY);
}

//-----------------------------------------------------------------------------
// findObjects
//-----------------------------------------------------------------------------
void Container::findObjects(const Box3F &box, U32 mask, FindCallback callback, void *key)
{
   U32 minX, maxX, minY, maxY;
   getBinRange(box.min.x, box.max.x, minX, maxX);
   getBinRange(box.min.y, box.max.y, minY, maxY);
   // The walk below reads a reference's nextInBin after the callback returns, so a callback must
   // not file or remove objects. Collecting them first, as SimpleQueryList does, avoids that.
   U32 stamp = ++smCurrSeqKey;

   auto visit = [&](SceneObjectRef *head) {
      for (SceneObjectRef *r = head->nextInBin; r; r = r->nextInBin)
      {
         SceneObject *obj = r->object;
         if (obj->mContainerSeqKey == stamp)
            continue;
         // Stamped before the filters, so a rejected object is also skipped in its other bins.
         obj->mContainerSeqKey = stamp;
         // Sharing a bin does not mean being near: the grid ignores z and repeats, so x = 10 and x
         // = 1034 fall in the same column. The box overlap decides. Objects with a non-zero
         // mCollisionCount are left out.
         if ((obj->getType() & mask) && obj->mCollisionCount == 0 && box.isOverlapped(obj->mWorldBox))
            callback(obj, key);
      }
   };
   for (U32 y = minY; y <= maxY; y++)
      for (U32 x = minX; x <= maxX; x++)
         visit(&mBinArray[(y & 15) * csmNumBins + (x & 15)]);
   visit(&mOverflowBin);
}

//-----------------------------------------------------------------------------
// castRay
//
// Candidates are tested in object space and only the nearest hit is kept.
// Beyond the overflow bin, the bins walked are exactly those the segment
// crosses: column by column along x (in double, so no column is lost to
// rounding at a period boundary), each with the y range of the piece of the
// segment above it. A segment wider than the whole tiling simply tests every
// bin.
//-----------------------------------------------------------------------------
void Container::testBin(SceneObjectRef *head, bool overflow, const Point3F &start, const Point3F &end,
                        U32 mask, RayInfo *info, F32 *bestT)
{
   for (SceneObjectRef *r = head->nextInBin; r; r = r->nextInBin)
   {
      SceneObject *obj = r->object;
      if (obj->mContainerSeqKey == smCurrSeqKey)
         continue;
      obj->mContainerSeqKey = smCurrSeqKey;
      if (!(obj->getType() & mask) || obj->mCollisionCount != 0)
         continue;
      // Objects from the overflow bin skip this box test and go straight to their own castRay.
      if (!overflow && !obj->mWorldBox.collideLine(start, end))
         continue;
      // A flattened axis has no object space to cast into.
      if (obj->mObjScale.x == 0 || obj->mObjScale.y == 0 || obj->mObjScale.z == 0)
         continue;

      // The transform leaves the scale in, so it is divided out separately, which is why a zero
      // scale was refused above.
      Point3F s, e;
      obj->mWorldToObj.mulP(start, &s);
      obj->mWorldToObj.mulP(end, &e);
      s.set(s.x / obj->mObjScale.x, s.y / obj->mObjScale.y, s.z / obj->mObjScale.z);
      e.set(e.x / obj->mObjScale.x, e.y / obj->mObjScale.y, e.z / obj->mObjScale.z);

      RayInfo ri;
      // The fraction t along the segment is the same in object and world space, so hits of
      // different objects compare directly, and the world point is computed from t and the world
      // endpoints. On equal t the earlier hit stays.
      if (obj->castRay(s, e, &ri) && ri.t < *bestT)
      {
         *info       = ri;
         info->point = start + (end - start) * ri.t;
         *bestT      = ri.t;
      }
   }
}

void Container::testCell(U32 x, U32 y, const Point3F &start, const Point3F &end,
                         U32 mask, RayInfo *info, F32 *bestT)
{
   testBin(&mBinArray[(y & 15) * csmNumBins + (x & 15)], false, start, end, mask, info, bestT);
}

bool Container::castRay(const Point3F &start, const Point3F &end, U32 mask, RayInfo *info)
{
   PROFILE_START(ContainerCastRay);
   smCurrSeqKey++;
   // The segment ends at t = 1, so 2 stands for no hit yet, and info is left unwritten if that
   // value survives to the return.
   F32 bestT = 2.0f;

   testBin(&mOverflowBin, true, start, end, mask, info, &bestT);

   // Endpoints are ordered by x for the bin walk only, each y staying with its x. The tests still
   // get the original start and end, so t counts from start.
   F32 x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
   if (end.x < start.x)
   {
      x0 = end.x; y0 = end.y;
      x1 = start.x; y1 = start.y;
   }
   U32 minX, maxX, minY, maxY;
   getBinRange(x0, x1, minX, maxX);
   getBinRange(getMin(y0, y1), getMax(y0, y1), minY, maxY);

   F64 spanX = F64(x1) - F64(x0);
   F64 spanY = mFabsD(F64(y1) - F64(y0));
   bool finite = std::isfinite(spanX) && std::isfinite(spanY);

   // The segment stays in one column or one row, so a single loop along the other axis covers it.
   if (finite && ((spanX < 1024.0 && minX == maxX) || (spanY < 1024.0 && minY == maxY)))
   {
      if (minX == maxX)
         for (U32 y = minY; y <= maxY; y++)
            testCell(minX, y, start, end, mask, info, &bestT);
      else
         for (U32 x = minX; x <= maxX; x++)
            testCell(x, minY, start, end, mask, info, &bestT);
   }
   else if (!finite || spanX > 16.0 * 1024.0)
   {
      // At 16 periods the segment crosses about 256 columns, as many as there are bins, so walking
      // them would save nothing. Spans that are not finite cannot be walked at all.
      for (U32 y = 0; y < csmNumBins; y++)
         for (U32 x = 0; x < csmNumBins; x++)
            testCell(x, y, start, end, mask, info, &bestT);
   }
   else
   {
      const F64 bin   = csmBinSize;
      F64       first = std::floor(F64(x0) / bin);
      F64       last  = std::floor(F64(x1) / bin);
      // Each step clips the segment to one column and finds the rows of that piece. From (10, 0)
      // to (138, 128), column 0 has y 0 to 54 and row 0, column 1 has y 54 to 118 and rows 0 and
      // 1, column 2 has y 118 to 128 and rows 1 and 2: 5 cells instead of 9.
      for (F64 i = first; i <= last; i += 1.0)
      {
         F64 a  = std::max(F64(x0), i * bin);
         F64 b  = std::min(F64(x1), (i + 1.0) * bin);
         F64 ya = spanX > 0 ? y0 + (a - x0) / spanX * (F64(y1) - y0) : y0;
         F64 yb = spanX > 0 ? y0 + (b - x0) / spanX * (F64(y1) - y0) : y1;
         U32 cMinY, cMaxY;
         getBinRange(F32(std::min(ya, yb)), F32(std::max(ya, yb)), cMinY, cMaxY);
         // Column numbers can be negative; the signed conversion and mask turn -1 into 15,
         // matching getBinRange.
         U32 x = U32(S64(i) & 15);
         for (U32 y = cMinY; y <= cMaxY; y++)
            testCell(x, y, start, end, mask, info, &bestT);
      }
   }
   PROFILE_END();
   return bestT != 2.0f;
}

//-----------------------------------------------------------------------------
// buildPolyList
//-----------------------------------------------------------------------------
static void defaultPolyListCallback(SceneObject *obj, void *key)
{
   Container::CallbackInfo *info = static_cast<Container::CallbackInfo *>(key);
   obj->buildPolyList(info->polyList, info->boundingBox, info->boundingSphere);
}

bool Container::buildPolyList(const Box3F &box, U32 mask, AbstractPolyList *list, FindCallback callback, void *key)
{
   CallbackInfo info;
   info.polyList    = list;
   info.boundingBox = box;
   box.getCenter(&info.boundingSphere.center);
   // Half the box diagonal, so the sphere encloses the box: for (0, 0, 0) to (2, 4, 4) the centre
   // is (1, 2, 2) and the radius 3.
   info.boundingSphere.radius = (box.max - info.boundingSphere.center).len();
   info.key = key;
   // The callback receives the CallbackInfo as its key; the caller's own key is inside it, as
   // info.key. The result below reflects the whole list, including polygons it held before the
   // call.
   findObjects(box, mask, callback ? callback : defaultPolyListCallback, &info);
   return !list->isEmpty();
}

//-----------------------------------------------------------------------------
// SimpleQueryList
//-----------------------------------------------------------------------------
void SimpleQueryList::insertionCallback(SceneObject *obj, void *key)
{
   static_cast<SimpleQueryList *>(key)->mList.push_back(obj);
}

//-----------------------------------------------------------------------------
// Radius search
//-----------------------------------------------------------------------------
static Point3F sgSortReferencePoint;

// Nearest box centre first; a deleted object counts as distance 0. The sign
// of the difference, never a truncated one, keeps the order consistent.
static S32 cmpSearchPointers(const void *inP1, const void *inP2)
{
   // The sorted elements are themselves pointers, so the comparison gets a pointer to a pointer.
   SimObjectPtr<SceneObject> *p1 = *(SimObjectPtr<SceneObject> *const *)inP1;
   SimObjectPtr<SceneObject> *p2 = *(SimObjectPtr<SceneObject> *const *)inP2;
   F32 d1 = 0, d2 = 0;
   if (SceneObject *o = *p1)
      d1 = (o->getWorldBox().getCenter() - sgSortReferencePoint).len();
   if (SceneObject *o = *p2)
      d2 = (o->getWorldBox().getCenter() - sgSortReferencePoint).len();
   return d1 < d2 ? -1 : (d1 > d2 ? 1 : 0);
}

void Container::cleanupSearchVectors()
{
   for (U32 i = 0; i < mSearchList.size(); i++)
      delete mSearchList[i];
   mSearchList.clear();
   mCurrSearchPos = -1;
}

void Container::initRadiusSearch(const Point3F &point, F32 radius, U32 mask)
{
   // Drops the previous result, so only one radius search per container can be stepped through at
   // a time.
   cleanupSearchVectors();
   mSearchReferencePoint = point;

   Box3F box;
   box.min = point - Point3F(radius, radius, radius);
   box.max = point + Point3F(radius, radius, radius);
   SimpleQueryList list;
   findObjects(box, mask, SimpleQueryList::insertionCallback, &list);

   F32 radiusSq = radius * radius;
   for (U32 i = 0; i < list.mList.size(); i++)
   {
      const Box3F &wb = list.mList[i]->getWorldBox();
      // Builds the squared distance from the point to the nearest point of the box; an axis on
      // which the point lies within the box adds nothing.
      F32 distSq = 0;
      for (U32 a = 0; a < 3; a++)
      {
         F32 p = (&point.x)[a];
         if (p < (&wb.min.x)[a])
            distSq += ((&wb.min.x)[a] - p) * ((&wb.min.x)[a] - p);
         else if (p > (&wb.max.x)[a])
            distSq += (p - (&wb.max.x)[a]) * (p - (&wb.max.x)[a]);
      }
      // Strictly less: for radius 5 around the origin, a box whose nearest corner is (3, 4, 0) has
      // 9 + 16 = 25 and is left out. The entry is a SimObjectPtr, because the object may be
      // deleted before the search reaches it.
      if (distSq < radiusSq)
         mSearchList.push_back(new SimObjectPtr<SceneObject>(list.mList[i]));
   }
   if (mSearchList.size())
   {
      // The comparison function takes no context argument, so the reference point is passed
      // through this static and must be set before sorting. The list holds plain pointers, so
      // sorting never moves the SimObjectPtr objects.
      sgSortReferencePoint = mSearchReferencePoint;
      dQsort(mSearchList.address(), mSearchList.size(), sizeof(SimObjectPtr<SceneObject> *), cmpSearchPointers);
   }
}

U32 Container::containerSearchNext()
{
   // The position starts at -1, hence the signed comparison: taken as unsigned, -1 would look like
   // the end. Once past the end, it stays there and further calls return 0 until a new search.
   if (mCurrSearchPos >= S32(mSearchList.size()))
      return 0;
   do
      mCurrSearchPos++;
   while (mCurrSearchPos < S32(mSearchList.size()) && !mSearchList[mCurrSearchPos]->getObject());
   if (mCurrSearchPos >= S32(mSearchList.size()))
      return 0;
   return mSearchList[mCurrSearchPos]->getObject()->getId();
}

SceneObject *Container::currentSearchObject()
{
   // Null before the first containerSearchNext, after the last result, and when the current object
   // has since been deleted.
   if (mCurrSearchPos < 0 || mCurrSearchPos >= S32(mSearchList.size()))
      return nullptr;
   return mSearchList[mCurrSearchPos]->getObject();
}

F32 Container::containerSearchCurrDist()
{
   // A result of 0 can also mean that there is no current object.
   SceneObject *obj = currentSearchObject();
   if (!obj)
      return 0;
   return (obj->getWorldBox().getCenter() - mSearchReferencePoint).len();
}

F32 Container::containerSearchCurrRadDamageDist()
{
   SceneObject *obj = currentSearchObject();
   if (!obj)
      return 0;
   const Box3F &wb = obj->getWorldBox();
   F32 dist   = (wb.getCenter() - mSearchReferencePoint).len();
   // The full shortest side of the box is taken off the centre distance, with 0 as the floor: a 2
   // by 4 by 6 box centred 10 away gives 8, and one centred 1.5 away gives 0.
   F32 extent = getMin(wb.max.x - wb.min.x, getMin(wb.max.y - wb.min.y, wb.max.z - wb.min.z));
   F32 d      = dist - extent;
   return d < 0 ? 0 : d;
}
