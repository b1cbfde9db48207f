//-----------------------------------------------------------------------------
// FindMatch: wildcard matching.
//-----------------------------------------------------------------------------
#include "core/findMatch.h"
#include "platform/platform.h"

static inline char foldChar(char c, bool caseSensitive)
{
   return (!caseSensitive && c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Without case sensitivity the search for the character after a '*' folds
// case as every other comparison does, so "*S" matches "mains".
bool FindMatch::isMatch(const char *exp, const char *str, bool caseSensitive)
{
   if (!exp || !str)
      return false;
   bool match = true;
   while (match && *exp && *str)
   {
      if (*exp == '*')
      {
         exp++;
         const char c = foldChar(*exp, caseSensitive);
         for (const char *s = str;; s++)
         {
            if (foldChar(*s, caseSensitive) == c && isMatch(exp, s, caseSensitive))
               return true;
            if (!*s)
               return false;
         }
      }
      else if (*exp == '?')
      {
         exp++;
         str++;
      }
      else if (foldChar(*exp, caseSensitive) == foldChar(*str, caseSensitive))
      {
         exp++;
         str++;
      }
      else
         match = false;
   }
   return match && !*exp && !*str;
}
