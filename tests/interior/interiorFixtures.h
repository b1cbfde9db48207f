//-----------------------------------------------------------------------------
// Hand-built interiors for the interior tests, and file helpers.
//
// The unit cube: points 0-7 are the corners (x + 2y + 4z), planes 0-5 the
// faces x=0, x=1, y=0, y=1, z=0, z=1 (normals +x, +y, +z), plane 6 is x=2.
// Surfaces 0-5 face out of the cube on planes 0-5 (the low faces flipped),
// each a strip of four. The BSP makes the cube solid (solid leaf 0), x >= 2
// zone 1 and everything else zone 0; portal 0 on plane 6 joins them.
// One hull (all 8 vertices, every vertex's emit string listing all 8
// vertices, 12 edges and 6 quads) is filed in all 256 coordinate bins and
// also copied as vehicle hull 0. Null surface 0 is a triangle on z=0 in the
// hull's surface list. Light 0 "lamp" (ramp, 1000 ms, black then white)
// drives slot 0 of surface 0; one 8x8 light map; material "cube"; mirror
// sub-object on surface 5.
//-----------------------------------------------------------------------------
#ifndef _TESTS_INTERIORFIXTURES_H_
#define _TESTS_INTERIORFIXTURES_H_

#include <string>
#include <vector>

#include "interior/interior.h"
#include "interior/interiorResource.h"

namespace fixtures
{
Interior *makeUnitCube();                                  // as described above

/// The file bytes of a resource, written without checking (for damaged files).
std::vector<U8> rawFile(const InteriorResource &res);
/// One level as a resource (takes ownership).
InteriorResource *wrap(Interior *level);

/// Loads bytes through the resource loader, returning the console error
/// it printed ("" when it loaded); *loaded gets the result (caller deletes).
std::string loadBytes(const std::vector<U8> &bytes, InteriorResource **loaded);

/// Engine services the tests need: string table, console, frame allocator.
void startEngine();
}

#endif
