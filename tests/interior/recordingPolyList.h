//-----------------------------------------------------------------------------
// A polygon list that keeps everything it is given, for checking exactly
// which polygons an interior hands over.
//-----------------------------------------------------------------------------
#ifndef _TESTS_RECORDINGPOLYLIST_H_
#define _TESTS_RECORDINGPOLYLIST_H_

#include <vector>

#include "collision/abstractPolyList.h"

// Stores points, planes and polygons in call order; the index returned by addPoint or addPlane is
// the position in its vector. A caller adds points, opens a polygon with begin, then names its
// corners by index through vertex. The plane overloads and end record nothing.
struct RecordingPolyList : AbstractPolyList
{
   struct Poly
   {
      U32 material, surfaceKey;
      std::vector<Point3F> corners;
   };
   std::vector<Point3F> points;
   std::vector<PlaneF>  planes;
   std::vector<Poly>    polys;

   bool isEmpty() const override { return polys.empty(); }
   U32  addPoint(const Point3F &p) override { points.push_back(p); return U32(points.size() - 1); }
   U32  addPlane(const PlaneF &p) override { planes.push_back(p); return U32(planes.size() - 1); }
   void begin(U32 material, U32 key) override { polys.push_back(Poly{ material, key, {} }); }
   void plane(const U32, const U32, const U32) override {}
   void plane(const PlaneF &) override {}
   void plane(const U32) override {}
   // Needs an earlier begin and an index returned by addPoint. The corner is stored by value, so a
   // test can compare positions without looking up indices.
   void vertex(U32 vi) override { polys.back().corners.push_back(points[vi]); }
   void end() override {}
   const PlaneF &getIndexedPlane(const U32 index) override { return planes[index]; }
};

#endif
