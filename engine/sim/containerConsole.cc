//-----------------------------------------------------------------------------
// Script access to the server container: the radius-search cursor, segment
// casts and the empty-box test.
//-----------------------------------------------------------------------------
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"
#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "console/simManager.h"
#include "math/mPlane.h"
#include "platform/platform.h"
#include <cstdio>

// Exposes queries on gServerContainer to scripts, turning argument strings into points, radii and
// masks and handing results back as numbers or text. The radius search is spread over several
// calls: InitContainerRadiusSearch sets it up, ContainerSearchNext steps it, and the two distance
// calls report on the current step. That cursor lives in the container, not here, so scripts share
// it and must start with the init call. The ray cast and the box test each finish within one call.
static Point3F scanPoint(const char *text)
{
   // Components that sscanf cannot read keep these zeros, so "5 2" gives (5, 2, 0) and an empty
   // string gives the origin.
   Point3F p(0, 0, 0);
   std::sscanf(text, "%f %f %f", &p.x, &p.y, &p.z);
   return p;
}

static void cInitContainerRadiusSearch(SimObject *, S32, const char **argv)
{
   gServerContainer.initRadiusSearch(scanPoint(argv[1]), dAtof(argv[2]), U32(dAtoi(argv[3])));
}

static S32 cContainerSearchNext(SimObject *, S32, const char **)
{
   return S32(gServerContainer.containerSearchNext());
}

static F32 cContainerSearchCurrDist(SimObject *, S32, const char **)
{
   return gServerContainer.containerSearchCurrDist();
}

static F32 cContainerSearchCurrRadDamageDist(SimObject *, S32, const char **)
{
   return gServerContainer.containerSearchCurrRadDamageDist();
}

static const char *cContainerRayCast(SimObject *, S32 argc, const char **argv)
{
   Point3F start = scanPoint(argv[1]);
   Point3F end   = scanPoint(argv[2]);
   U32     mask  = U32(dAtoi(argv[3]));

   // Stays null when no id is given or the id does not name a SceneObject; the cast then runs with
   // nothing exempted.
   SceneObject *exempt = nullptr;
   if (argc > 4)
      exempt = dynamic_cast<SceneObject *>(Sim::findObject(SimObjectId(dAtoi(argv[4]))));
   // Collision is switched off only for the cast, so a ray can start inside the exempt object. Any
   // return added before the matching enable would leave it off.
   if (exempt)
      exempt->disableCollision();
   RayInfo info;
   bool hit = gServerContainer.castRay(start, end, mask, &info);
   if (exempt)
      exempt->enableCollision();

   char *ret = Con::getReturnBuffer(256);
   // A hit gives seven fields: id, point, normal. A miss gives the single field "0".
   if (hit && info.object)
      dSprintf(ret, 256, "%d %g %g %g %g %g %g", info.object->getId(), info.point.x, info.point.y, info.point.z,
               info.normal.x, info.normal.y, info.normal.z);
   else
      dSprintf(ret, 256, "0");
   return ret;
}

// The box's six faces bound the volume the polygon list tests against.
static bool cContainerBoxEmpty(SimObject *, S32 argc, const char **argv)
{
   U32     mask = U32(dAtoi(argv[1]));
   Point3F loc  = scanPoint(argv[2]);
   F32     xRad = dAtof(argv[3]);
   // An omitted radius falls back to xRad, so one radius makes a cube.
   F32     yRad = argc > 4 ? dAtof(argv[4]) : xRad;
   F32     zRad = argc > 5 ? dAtof(argv[5]) : xRad;

   Box3F box(loc - Point3F(xRad, yRad, zRad), loc + Point3F(xRad, yRad, zRad));
   EarlyOutPolyList list;
   // Normals point outwards, so inside is the negative side. With loc x 10 and xRad 2, the +x
   // plane is (1, 0, 0, -12), and a point at x 11 evaluates to -1.
   auto face = [&](const Point3F &n, const Point3F &corner) {
      list.mPlaneList.push_back(PlaneF(n.x, n.y, n.z, -mDot(n, corner)));
   };
   face(Point3F(-1, 0, 0), box.min);
   face(Point3F(0, 1, 0), box.max);
   face(Point3F(1, 0, 0), box.max);
   face(Point3F(0, -1, 0), box.min);
   face(Point3F(0, 0, -1), box.min);
   face(Point3F(0, 0, 1), box.max);
   return !gServerContainer.buildPolyList(box, mask, &list, nullptr, nullptr);
}

// The closing numbers bound argc, which counts the function name: 4, 4 means exactly argv[1] to
// argv[3].
ConsoleConstructor gInitContainerRadiusSearch(nullptr, "InitContainerRadiusSearch", cInitContainerRadiusSearch,
                                              "InitContainerRadiusSearch(\"x y z\", radius, mask)", 4, 4);
ConsoleConstructor gContainerSearchNext(nullptr, "ContainerSearchNext", cContainerSearchNext,
                                        "ContainerSearchNext()", 1, 1);
ConsoleConstructor gContainerSearchCurrDist(nullptr, "ContainerSearchCurrDist", cContainerSearchCurrDist,
                                            "ContainerSearchCurrDist()", 1, 1);
ConsoleConstructor gContainerSearchCurrRadDamageDist(nullptr, "ContainerSearchCurrRadDamageDist",
                                                     cContainerSearchCurrRadDamageDist,
                                                     "ContainerSearchCurrRadDamageDist()", 1, 1);
ConsoleConstructor gContainerRayCast(nullptr, "ContainerRayCast", cContainerRayCast,
                                     "ContainerRayCast(\"x y z\", \"x y z\", mask, [exempt object])", 4, 5);
ConsoleConstructor gContainerBoxEmpty(nullptr, "ContainerBoxEmpty", cContainerBoxEmpty,
                                      "ContainerBoxEmpty(Mask, Loc, Rad [,yRad, zRad]);", 4, 6);
