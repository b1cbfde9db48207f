//-----------------------------------------------------------------------------
// Typed statements (typedStatement.h): a scan that follows the script
// language's strings ("..." and '...', with backslash escapes, never past a
// line's end) and line comments, and counts the brackets outside them.
//-----------------------------------------------------------------------------
#include "efscript/typedStatement.h"

bool statementIsOpen(const char *text)
{
   int depth = 0;
   char quote = 0;
   for (const char *c = text; *c; c++)
   {
      if (quote)
      {
         // A string ends at its quote or, unterminated, at the line's end.
         if (*c == '\\' && c[1] && c[1] != '\n')
            c++;
         else if (*c == quote || *c == '\n')
            quote = 0;
         continue;
      }
      switch (*c)
      {
         case '"':
         case '\'':
            quote = *c;
            break;
         case '/':
            if (c[1] == '/')
               while (c[1] && c[1] != '\n')
                  c++;
            break;
         case '{': case '(': case '[':
            depth++;
            break;
         case '}': case ')': case ']':
            depth--;
            break;
         default:
            break;
      }
   }
   return depth > 0;
}
