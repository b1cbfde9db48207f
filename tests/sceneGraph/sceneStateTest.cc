//-----------------------------------------------------------------------------
// Scene state: objects against the clip planes of the zones they are in,
// render image filing, haze and fog by hand, and the projection and viewport
// a zone or an object leaves in a real OpenGL context.
//
// The view: camera at the origin looking along +y (identity modelview),
// frustum -1 .. 1 on a near plane at 1, far plane at 100, 640 x 480 pixels.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <memory>
#include <vector>

#include "dgl/dglMatrix.h"
#include "dgl/glTestContext.h"
#include "math/mAngAxis.h"
#include "platform/platformWindow.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

namespace
{
// Tests SceneState on zones filled in by hand, with no scene graph behind it. makeState sets up
// three zones: 0 sees the whole view, 1 is the same but not rendered, and 2 sees the right half.
// Box stands in for a filed object: mRefs owns its references and the raw chain from mZoneRefHead
// points into them, so the two must change together. The tests then ask the state whether an
// object is seen, where an image is filed, how thick the haze is and which projection applies;
// only the last needs an OpenGL context.
class Box : public SceneObject
{
   typedef SceneObject Parent;

 public:
   DECLARE_CONOBJECT(Box);
   std::vector<std::unique_ptr<SceneObjectRef>> mRefs;

   Box() {}
   Box(const Point3F &centre, const Point3F &half)
   {
      // The box is symmetric about the object's origin and the centre goes into the transform, so
      // turning or scaling leaves the centre in place.
      mObjBox = Box3F(-half, half);
      MatrixF m;
      m.setColumn(3, centre);
      setTransform(m);
   }
   // mRefs is freed before the base destructor runs, so the chain is cut here and the base finds
   // no dangling references.
   ~Box() override { mZoneRefHead = nullptr; }

   /// Files the object in the given zones by hand, as the graph would.
   void inZones(std::initializer_list<U32> zones)
   {
      // The head is cleared before the references it points to are freed.
      mZoneRefHead = nullptr;
      mRefs.clear();
      for (U32 z : zones)
      {
         mRefs.emplace_back(new SceneObjectRef{ this, nullptr, nullptr, nullptr, z });
         // Each reference goes in front, so the chain runs backwards: { 2, 0 } is visited as 0,
         // then 2. The links of the zone's own list stay null, as no zone lists the object.
         mRefs.back()->nextInObj = mZoneRefHead;
         mZoneRefHead = mRefs.back().get();
      }
   }
};
IMPLEMENT_CONOBJECT(Box);

std::unique_ptr<SceneState> makeState()
{
   std::unique_ptr<SceneState> s(new SceneState(nullptr, 3, -1, 1, -1, 1, 1, 100, RectI(0, 0, 640, 480),
                                                Point3F(0, 0, 0), MatrixF(), 100, 200, ColorF(0, 0, 0)));
   ZoneState &all = s->getZoneState(0);
   all.render = true;
   all.frustum[0] = -1, all.frustum[1] = 1, all.frustum[2] = -1, all.frustum[3] = 1;
   all.viewport = RectI(0, 0, 640, 480);
   // Copied whole before render is switched off, so an object hidden in zone 1 is hidden by that
   // flag and not by a different view.
   s->getZoneState(1) = all;
   s->getZoneState(1).render = false;
   ZoneState &right = s->getZoneState(2);
   right.render = true;
   // The frustum and the viewport describe the same part of the picture: x 0 to 1 of -1 to 1 is
   // pixels 320 to 640, and 0.5 down to -0.5 is rows 120 to 360.
   right.frustum[0] = 0, right.frustum[1] = 1, right.frustum[2] = -0.5, right.frustum[3] = 0.5;
   right.viewport = RectI(320, 120, 320, 240);
   return s;
}
}

TEST(SceneStateVisibility, ClipPlanesFaceIntoTheView)
{
   std::unique_ptr<SceneState> s = makeState();
   ZoneState &z = s->getZoneState(0);
   s->setupClipPlanes(z);
   EXPECT_TRUE(z.clipPlanesValid);
   // left, top, right, bottom, far: a point just inside and just outside each.
   const Point3F inside[5]  = { { -49, 50, 0 }, { 0, 50, 49 }, { 49, 50, 0 }, { 0, 50, -49 }, { 0, 99, 0 } };
   // On a near plane at 1 the view reaches 1 unit to each side, so at y = 50 it reaches 50. The
   // points at 49 and 51 lie just within and just beyond that, as 99 and 101 do for the far plane.
   const Point3F outside[5] = { { -51, 50, 0 }, { 0, 50, 51 }, { 51, 50, 0 }, { 0, 50, -51 }, { 0, 101, 0 } };
   for (int i = 0; i < 5; i++)
   {
      EXPECT_GT(z.clipPlanes[i].distToPlane(inside[i]), 0) << i;
      EXPECT_LT(z.clipPlanes[i].distToPlane(outside[i]), 0) << i;
   }
}

TEST(SceneStateVisibility, ObjectsAgainstTheirZones)
{
   struct Case { const char *what; Point3F centre; std::initializer_list<U32> zones; bool rendered; };
   // The boxes are 2 units wide. Centred at x = -60 one spans -61 to -59, wholly past the limit of
   // -50; centred at -50 it spans -51 to -49 and is kept. With several zones, one rendered zone
   // that sees the box is enough.
   const Case cases[] = {
      { "in the middle of the view", { 0, 50, 0 }, { 0 }, true },
      { "wholly behind the left plane", { -60, 50, 0 }, { 0 }, false },
      { "straddling the left plane", { -50, 50, 0 }, { 0 }, true },
      { "beyond the far plane", { 0, 102, 0 }, { 0 }, false },
      { "in a zone that is not rendered", { 0, 50, 0 }, { 1 }, false },
      { "left of the right-half zone's view", { -5, 50, 0 }, { 2 }, false },
      { "left of the right-half zone, seen through the whole view", { -5, 50, 0 }, { 2, 0 }, true },
      { "in a zone this view does not know", { 0, 50, 0 }, { 7 }, false },
      { "in no zone", { 0, 50, 0 }, {}, false },
   };
   for (const Case &c : cases)
   {
      // A new state for each case, since zone states keep their clip planes once these are set up.
      std::unique_ptr<SceneState> s = makeState();
      Box b(c.centre, Point3F(1, 1, 1));
      b.inZones(c.zones);
      EXPECT_EQ(s->isObjectRendered(&b), c.rendered) << c.what;
   }
}

// A long box beyond the far plane: lying across the view it stays beyond;
// turned to point at the camera, scaled, it reaches into the view.
TEST(SceneStateVisibility, TheBoxIsTurnedAndScaled)
{
   std::unique_ptr<SceneState> s = makeState();
   Box b(Point3F(0, 110, 0), Point3F(1, 1, 1));
   b.inZones({ 0 });
   // The scaled box spans x -20 to 20 but still y 109 to 111, beyond the far plane at 100.
   b.setScale(Point3F(20, 1, 1));
   EXPECT_FALSE(s->isObjectRendered(&b));
   MatrixF turned;
   AngAxisF(Point3F(0, 0, 1), 1.5707963f).setMatrix(&turned);
   turned.setColumn(3, Point3F(0, 110, 0));
   // After the quarter turn about z the long side lies along y, from 90 to 130, and crosses the
   // far plane.
   b.setTransform(turned);
   EXPECT_TRUE(s->isObjectRendered(&b));
   // Without the scale the turned box is back to y 109 to 111, so it was the scale that brought it
   // into view.
   b.setScale(Point3F(1, 1, 1));
   EXPECT_FALSE(s->isObjectRendered(&b));
}

TEST(SceneStateImages, FiledByTranslucencyAndSortType)
{
   struct Case { SceneRenderImage::SortType type; bool translucent; int list; };
   // Lists: 0 opaque, 1 plane, 2 point, 3 begin, 4 end.
   const Case cases[] = {
      { SceneRenderImage::Sky, false, 0 },      { SceneRenderImage::Plane, false, 0 },
      { SceneRenderImage::Sky, true, 4 },       { SceneRenderImage::Terrain, true, 4 },
      { SceneRenderImage::Normal, true, 4 },    { SceneRenderImage::Point, true, 2 },
      { SceneRenderImage::Plane, true, 1 },     { SceneRenderImage::EndSort, true, 4 },
      { SceneRenderImage::BeginSort, true, 3 },
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<SceneState> s = makeState();
      SceneRenderImage *ri = new SceneRenderImage;
      ri->sortType = c.type;
      ri->isTranslucent = c.translucent;
      s->insertRenderImage(ri);
      // In the order of the list numbers above. All five sizes are checked, so an image filed
      // twice or in the wrong list fails; an opaque image goes to list 0 whatever its sort type.
      const Vector<SceneRenderImage *> *lists[] = { &s->mRenderImages, &s->mTranslucentPlaneImages,
                                                    &s->mTranslucentPointImages, &s->mTranslucentBeginImages,
                                                    &s->mTranslucentEndImages };
      for (int i = 0; i < 5; i++)
         EXPECT_EQ(lists[i]->size(), i == c.list ? 1u : 0u) << "type " << c.type << " list " << i;
   }

   std::unique_ptr<SceneState> s = makeState();
   Box owner;
   s->insertTransformPortal(&owner, 0, 5, Point3F(1, 2, 3), true);
   ASSERT_EQ(s->mTransformPortals.size(), 1u);
   const TransformPortal &tp = s->mTransformPortals[0];
   EXPECT_EQ(tp.owner, &owner);
   EXPECT_EQ(tp.globalZone, 5u);
   EXPECT_EQ(tp.traverseStart, Point3F(1, 2, 3));
   EXPECT_TRUE(tp.flipCull);
}

// Haze from 100 to 200 units (scale 1/100). Bands above the camera: 10 units
// of fog at 0.01 a unit, 20 clear, then fog at 0.001; below: 100 at 0.02.
TEST(SceneStateFog, HazeAndBands)
{
   std::unique_ptr<SceneState> s = makeState();
   ASSERT_FLOAT_EQ(s->mFogScale, 0.01f);
   std::unique_ptr<SceneState> banded = makeState();
   Vector<FogBand> pos, neg;
   pos.push_back({ true, 10, 0.01f, ColorF(0, 0, 0) });
   // The 0.5 a unit must have no effect, because the band is marked as clear; if counted, it would
   // push the three-band case up to full fog.
   pos.push_back({ false, 20, 0.5f, ColorF(0, 0, 0) });
   pos.push_back({ true, 1000, 0.001f, ColorF(0, 0, 0) });
   neg.push_back({ true, 100, 0.02f, ColorF(0, 0, 0) });
   banded->setFogBands(pos, neg);
   std::unique_ptr<SceneState> thin = makeState();
   Vector<FogBand> flat;
   // A band of height 0 would mean a division by zero if the path were shared out by height; a
   // level path takes its full length instead, 50 x 0.01 = 0.5.
   flat.push_back({ true, 0, 0.01f, ColorF(0, 0, 0) });
   thin->setFogBands(flat, flat);

   struct Case { const char *what; const SceneState *state; F32 dist, dz, fog; };
   // Fog is the length of path within a band times its density: 50 x 0.01 = 0.5 in the first band,
   // 30 x 0.02 = 0.6 below the camera. At 150 units the haze of 0.75 and the fog of 1.5 add up to
   // more than 1 and are cut to 1.
   const Case cases[] = {
      { "short of the haze, no bands", s.get(), 50, 0, 0 },
      { "half way into the haze: 1 - 0.5^2", s.get(), 150, 0, 0.75f },
      { "at the visible distance", s.get(), 200, 0, 1 },
      { "beyond the visible distance, whatever the bands", banded.get(), 250, -50, 1 },
      { "inside the first band", banded.get(), 50, 5, 0.5f },
      // 15 units in the first band (0.15), 30 clear, 15 in the third (0.015).
      { "through three bands", banded.get(), 60, 40, 0.165f },
      { "below the camera", banded.get(), 30, -10, 0.6f },
      { "haze and fog together, at most 1", banded.get(), 150, 5, 1 },
      { "a level path in a band of no height", thin.get(), 50, 0, 0.5f },
   };
   for (const Case &c : cases)
      EXPECT_NEAR(c.state->getHazeAndFog(c.dist, c.dz), c.fog, 1e-6) << c.what;
}

TEST(SceneStateProjection, ObjectProjectionIsTheUnionOfItsRenderedZones)
{
   std::unique_ptr<SceneState> s = makeState();
   ZoneState &left = s->getZoneState(1);
   left.render = true;
   left.frustum[0] = -1, left.frustum[1] = -0.5, left.frustum[2] = -0.25, left.frustum[3] = 0.75;
   left.viewport = RectI(0, 60, 160, 240);
   Box b(Point3F(0, 50, 0), Point3F(1, 1, 1));
   b.inZones({ 1, 2 });
   F64   f[4];
   RectI vp;
   ASSERT_TRUE(s->computeObjectProjection(&b, f, &vp));
   EXPECT_EQ(f[0], -1);
   EXPECT_EQ(f[1], 1);
   EXPECT_EQ(f[2], -0.5);
   EXPECT_EQ(f[3], 0.75);
   // The union of columns 0 to 160 and 320 to 640, and of rows 60 to 300 and 120 to 360: 640 wide,
   // including the gap between the two, and 300 high from row 60.
   EXPECT_EQ(vp, RectI(0, 60, 640, 300));
   b.inZones({});
   EXPECT_FALSE(s->computeObjectProjection(&b, f, &vp));
}

TEST(SceneStateProjection, ZoneProjectionInAContext)
{
   REQUIRE_GL_CONTEXT();
   // Turning rows counted from the top into OpenGL's needs the window's height, so the size is set
   // before any projection.
   Platform::getWindowSize()->x = 640;
   Platform::getWindowSize()->y = 480;
   std::unique_ptr<SceneState> s = makeState();
   s->setupZoneProjection(2);
   GLint mode;
   glGetIntegerv(GL_MATRIX_MODE, &mode);
   // Later drawing code loads modelview matrices, so the projection must not be left as the
   // current matrix.
   EXPECT_EQ(mode, GL_MODELVIEW);
   MatrixF got, want;
   dglGetProjection(&got);
   dglFrustumMatrix(0, 1, -0.5, 0.5, 1, 100, false, &want);
   for (int i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << i;
   // The zone's rectangle counts rows from the top; OpenGL's from the bottom.
   GLint v[4];
   glGetIntegerv(GL_VIEWPORT, v);
   EXPECT_EQ(v[0], 320);
   EXPECT_EQ(v[1], 480 - (120 + 240));
   EXPECT_EQ(v[2], 320);
   EXPECT_EQ(v[3], 240);
   RectI back;
   dglGetViewport(&back);
   // dglGetViewport counts rows from the top again, so the zone's own rectangle comes back.
   EXPECT_EQ(back, RectI(320, 120, 320, 240));

   Box b(Point3F(0, 50, 0), Point3F(1, 1, 1));
   b.inZones({});
   s->setupObjectProjection(&b);   // seen in no zone: the whole view
   dglGetViewport(&back);
   EXPECT_EQ(back, RectI(0, 0, 640, 480));
}
