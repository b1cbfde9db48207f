//-----------------------------------------------------------------------------
// SimText
//-----------------------------------------------------------------------------
#include "console/simText.h"
#include "console/cmdScan.h"
#include "core/stream.h"
#include "platform/platform.h"

namespace SimText
{

// Builds the script text of saved objects from small pieces, most of them sent straight to the
// stream. A block is a head, field lines one tab deeper and a tail at the head's own tabStop.
// Values pass through escape first, and its heap copy is freed once used.
void writeTabs(Stream &stream, U32 count)
{
   for (U32 i = 0; i < count; i++)
      stream.write(1, "\t");
}

void writeText(Stream &stream, const char *text)
{
   stream.write(U32(dStrlen(text)), text);
}

// A null class or object name is written as empty text, because writeText measures its argument;
// an unnamed set gives "new SimSet() {".
void writeObjectHead(Stream &stream, U32 tabStop, const char *className, const char *objectName)
{
   writeTabs(stream, tabStop);
   writeText(stream, "new ");
   writeText(stream, className ? className : "");
   writeText(stream, "(");
   writeText(stream, objectName ? objectName : "");
   writeText(stream, ") {\r\n");
}

void writeObjectTail(Stream &stream, U32 tabStop)
{
   writeTabs(stream, tabStop);
   writeText(stream, "};\r\n");
}

char *escape(const char *value)
{
   // An escape takes at most four characters per byte.
   dsize_t len = dStrlen(value);
   char *out = static_cast<char *>(dMalloc(len * 4 + 1));
   expandEscape(out, value);
   return out;
}

void writeFieldLine(Stream &stream, U32 tabStop, const char *name, S32 index, const char *value)
{
   writeTabs(stream, tabStop);
   writeText(stream, name);
   if (index >= 0)
   {
      char idx[16];
      // The longest index, "[2147483647]", takes 13 bytes with its terminator, so 16 are enough.
      dSprintf(idx, sizeof(idx), "[%d]", index);
      writeText(stream, idx);
   }
   writeText(stream, " = \"");
   char *escaped = escape(value);
   writeText(stream, escaped);
   dFree(escaped);
   writeText(stream, "\";\r\n");
}

char *buildFieldText(const char *name, S32 index, const char *value)
{
   char *escaped = escape(value);
   // The 32 spare bytes cover the two spaces, brackets, up to ten digits, the four characters
   // before the value and the terminator, 19 in all.
   dsize_t size = dStrlen(name) + dStrlen(escaped) + 32;
   char *out = static_cast<char *>(dMalloc(size));
   if (index >= 0)
      dSprintf(out, size, "  %s[%d] = \"%s", name, index, escaped);
   else
      dSprintf(out, size, "  %s = \"%s", name, escaped);
   dFree(escaped);
   return out;
}

} // namespace SimText
