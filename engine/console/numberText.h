//-----------------------------------------------------------------------------
// Number text of the script system, the short way where it is exact.
//
// Script values travel as text: a float is written with "%g" and read back
// with dAtof (rounded to 32 bits), an integer written with "%d" and read with
// dAtoi. Most numbers scripts handle are small integers, whose texts need no
// general formatter or parser; these helpers give exactly the results of the
// library routines for those and fall back to them for everything else.
//-----------------------------------------------------------------------------
#ifndef _EF_NUMBERTEXT_H_
#define _EF_NUMBERTEXT_H_

#include <cmath>
#include "platform/platform.h"

namespace NumberText
{
   /// "%d" of value into out (room for 12 bytes); returns the length. The
   /// digits are counted first and written from the last one back, two at
   /// a time.
   inline U32 formatInt(char *out, S32 value)
   {
      static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                  "8081828384858687888990919293949596979899";
      U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
      U32 digits = magnitude < 10 ? 1 : magnitude < 100 ? 2 : magnitude < 1000 ? 3 : magnitude < 10000 ? 4
                 : magnitude < 100000 ? 5 : magnitude < 1000000 ? 6 : magnitude < 10000000 ? 7
                 : magnitude < 100000000 ? 8 : magnitude < 1000000000 ? 9 : 10;
      U32 len = digits;
      if (value < 0)
      {
         out[0] = '-';
         len++;
      }
      char *p = out + len;
      *p = 0;
      while (magnitude >= 100)
      {
         U32 pair = magnitude % 100;
         magnitude /= 100;
         p -= 2;
         p[0] = pairs[pair * 2];
         p[1] = pairs[pair * 2 + 1];
      }
      if (magnitude >= 10)
      {
         p -= 2;
         p[0] = pairs[magnitude * 2];
         p[1] = pairs[magnitude * 2 + 1];
      }
      else
         *--p = char('0' + magnitude);
      return len;
   }

   /// "%g" of value into out (room for 32 bytes); returns the length. An
   /// integer below a million in size (minus zero included) prints as its
   /// digits under "%g", so it is written directly.
   inline U32 formatFloat(char *out, F64 value)
   {
      if (value > -1e6 && value < 1e6 && value == F64(S32(value)))
      {
         if (value == 0 && std::signbit(value))
         {
            out[0] = '-';
            out[1] = '0';
            out[2] = 0;
            return 2;
         }
         return formatInt(out, S32(value));
      }
      // A NaN is spelled with its sign, as "%g" spells it on Linux, so
      // both hosts print the same text ("-nan" for 0 / 0 on x86-64).
      if (value != value)
      {
         const char *text = std::signbit(value) ? "-nan" : "nan";
         const U32 len = std::signbit(value) ? 4 : 3;
         dMemcpy(out, text, len + 1);
         return len;
      }
      return U32(dSprintf(out, 32, "%g", value));
   }

   /// The value and length of text that is nothing but an optional minus
   /// and one to nine digits; false for any other text.
   inline bool plainInteger(const char *s, S32 &out, U32 &length)
   {
      bool negative = s[0] == '-';
      const char *p = s + (negative ? 1 : 0);
      S32 v = 0;
      U32 n = 0;
      while (p[n] >= '0' && p[n] <= '9')
      {
         if (n == 9)
            return false;
         v = v * 10 + (p[n] - '0');
         n++;
      }
      if (!n || p[n])
         return false;
      out = negative ? -v : v;
      length = n + (negative ? 1 : 0);
      return true;
   }

   /// The value of text that is nothing but an optional minus and one to
   /// nine digits; false for any other text.
   inline bool plainInteger(const char *s, S32 &out)
   {
      U32 length;
      return plainInteger(s, out, length);
   }

   /// True when the library's number readers take nothing from s and give
   /// 0: its first character can begin neither a number nor the blanks,
   /// sign, point or inf/nan word before or of one. Names and other words,
   /// which scripts pass about as often as numbers, need no parse then.
   inline bool cannotStartNumber(const char *s)
   {
      char c = s[0];
      return !((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == ' ' || (c >= '\t' && c <= '\r') ||
               c == 'i' || c == 'I' || c == 'n' || c == 'N');
   }

   /// dAtof(s) of text that is not plain integer text.
   inline F32 parseFloat(const char *s)
   {
      return cannotStartNumber(s) ? 0.0f : dAtof(s);
   }

   /// dAtof(s): plain integer text converts exactly (minus zero kept).
   inline F32 toFloat(const char *s)
   {
      S32 v;
      if (plainInteger(s, v))
         return (v == 0 && s[0] == '-') ? -0.0f : F32(v);
      return parseFloat(s);
   }

   /// dAtoi(s).
   inline S32 toInt(const char *s)
   {
      S32 v;
      if (plainInteger(s, v))
         return v;
      return cannotStartNumber(s) ? 0 : dAtoi(s);
   }
}

#endif // _EF_NUMBERTEXT_H_
