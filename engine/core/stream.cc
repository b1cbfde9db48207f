//-----------------------------------------------------------------------------
// Stream: the string forms shared by every byte stream.
//-----------------------------------------------------------------------------
#include "core/stream.h"
#include "platform/platform.h"

// A length byte that cannot be read counts as 0, so the caller always gets a
// terminated string; the characters are cleared first because a read that
// meets the end of its stream may succeed with fewer bytes than asked.
void Stream::readString(char *buf)
{
   U8 len = 0;
   if (!read(&len))
      len = 0;
   dMemset(buf, 0, len);
   if (len && !_read(len, buf))
      len = 0;
   buf[len] = '\0';
}

void Stream::writeString(const char *string, S32 maxLen)
{
   S32 len = string ? S32(dStrlen(string)) : 0;
   if (maxLen > 255)
      maxLen = 255;
   if (maxLen < 0)
      maxLen = 0;
   if (len > maxLen)
      len = maxLen;
   write(U8(len));
   if (len)
      _write(U32(len), string);
}

StringTableEntry Stream::readSTString(bool casesens)
{
   char buf[256];
   readString(buf);
   return StringTable->insert(buf, casesens);
}
