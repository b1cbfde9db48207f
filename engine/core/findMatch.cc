//-----------------------------------------------------------------------------
// FindMatch: wildcard matching.
//
// The rules are those of a walk that, at a '*', tries the rest of the pattern
// at every later occurrence of the character after the '*'. Tried that way
// the work grows exponentially with the stars; here the same answer comes
// from one table of "the pattern from i matches the name from j", filled a
// pattern position at a time from the end, in time pattern x name.
//-----------------------------------------------------------------------------
#include "core/findMatch.h"
#include "platform/platform.h"

static inline char foldChar(char c, bool caseSensitive)
{
   return (!caseSensitive && c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Without stars the walk is one pass.
static bool matchPlain(const char *exp, const char *str, bool caseSensitive)
{
   for (; *exp && *str; exp++, str++)
      if (*exp != '?' && foldChar(*exp, caseSensitive) != foldChar(*str, caseSensitive))
         return false;
   return !*exp && !*str;
}

// M(i, j): does the pattern from i match the name from j?
//   either at its end:  both at their ends
//   '*' at i:           M(i + 1, k) for some k >= j where name[k] equals
//                       pattern[i + 1] (the terminators count as equal), so
//                       the star's run ends just before that character
//   '?' at i:           M(i + 1, j + 1)
//   a character at i:   it equals name[j] (case folded unless case
//                       sensitive) and M(i + 1, j + 1)
// Row i needs only row i + 1; a star's "some k >= j" is a running OR from
// the end of the name.
bool FindMatch::isMatch(const char *exp, const char *str, bool caseSensitive)
{
   if (!exp || !str)
      return false;
   if (!dStrchr(exp, '*'))
      return matchPlain(exp, str, caseSensitive);

   const dsize_t m = dStrlen(exp), n = dStrlen(str);
   // Two rows of n + 1 flags; short names keep them on the stack.
   bool  local[2 * 256];
   bool *rows = n + 1 <= 256 ? local : static_cast<bool *>(dMalloc(2 * (n + 1) * sizeof(bool)));
   bool *next = rows, *cur = rows + (n + 1);

   // Row m: the pattern's end matches only the name's end.
   for (dsize_t j = 0; j < n; j++)
      next[j] = false;
   next[n] = true;

   for (dsize_t i = m; i-- > 0;)
   {
      const char p = exp[i];
      cur[n] = false;   // a pattern character left over never matches an ended name
      if (p == '*')
      {
         const char c = foldChar(exp[i + 1], caseSensitive);
         bool any = c == 0 && next[n];   // the terminator's occurrence is the name's end
         for (dsize_t j = n; j-- > 0;)
         {
            any = any || (foldChar(str[j], caseSensitive) == c && next[j]);
            cur[j] = any;
         }
      }
      else if (p == '?')
      {
         for (dsize_t j = 0; j < n; j++)
            cur[j] = next[j + 1];
      }
      else
      {
         const char fp = foldChar(p, caseSensitive);
         for (dsize_t j = 0; j < n; j++)
            cur[j] = foldChar(str[j], caseSensitive) == fp && next[j + 1];
      }
      bool *t = next;
      next = cur;
      cur = t;
   }
   const bool result = next[0];
   if (rows != local)
      dFree(rows);
   return result;
}
