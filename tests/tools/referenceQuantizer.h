//-----------------------------------------------------------------------------
// A plain, slow, literal transcription of the quantizer and the pixel
// mapping, for differential tests against the production code. It keeps each
// node as its own list of input indices and recomputes everything from
// scratch, so it shares no structure with the production path.
//-----------------------------------------------------------------------------
#ifndef _TESTS_REFERENCEQUANTIZER_H_
#define _TESTS_REFERENCEQUANTIZER_H_

#include <cstdint>
#include <vector>

namespace reference
{

struct Vec
{
   std::vector<float> c;   ///< components
   float              w;   ///< weight
};

/// Representatives of the inputs, at most maxOut of them, in node order.
std::vector<Vec> quantize(const std::vector<Vec> &in, int maxOut);

/// A whole bitmap given as levels of pixels (channels bytes each, row-major):
/// the 256-entry palette (RGBA bytes) and the per-level index planes.
struct Level
{
   uint32_t             w, h;
   std::vector<uint8_t> pixels;
};
struct Result
{
   uint8_t                           palette[256][4];
   std::vector<std::vector<uint8_t>> indices;   ///< per level, row-major
};
Result quantizeImage(const std::vector<Level> &levels, int channels);

} // namespace reference

#endif
