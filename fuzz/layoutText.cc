//-----------------------------------------------------------------------------
// Fuzz target: a keyboard layout's text for a key press, turned into the
// input event's 16-bit character. The input is the text, read at most to
// its own length as the event's fixed text buffer would be; the result must
// fit the field and decoding must never read past the bound.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platformPOSIX/posixSDLInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // A buffer exactly as long as the text, without a terminator.
   std::vector<char> text(data, data + size);
   U16 c = SDLInput::characterOfText(text.empty() ? "" : text.data(), U32(size));
   // A lone ASCII character is itself.
   if (size == 1 && data[0] && data[0] < 0x80 && c != data[0])
      abort();
   return 0;
}
