//-----------------------------------------------------------------------------
// Typed lines (lineEditor.h) through the line-editing library when it was
// found at build time (EFSCRIPT_LINE_EDITING), else prompt and fgets.
//-----------------------------------------------------------------------------
#include "efscript/lineEditor.h"

#include <cstdio>
#include <cstdlib>

#ifdef EFSCRIPT_LINE_EDITING
#include <editline/readline.h>

// Line-editing build: at the end of input it returns false and leaves line as it was.
bool readEditedLine(const char *prompt, std::string &line)
{
   char *text = readline(prompt);
   if (!text)
      return false;
   line = text;
   if (text[0])
      add_history(text);
   // The buffer readline returns belongs to the caller; both line and the history hold their own
   // copies by now.
   std::free(text);
   return true;
}

#else

bool readEditedLine(const char *prompt, std::string &line)
{
   std::fputs(prompt, stdout);
   std::fflush(stdout);
   line.clear();
   char chunk[4096];
   // A line longer than 4095 characters arrives in several chunks, so reading goes on until one
   // ends in a newline.
   while (std::fgets(chunk, sizeof(chunk), stdin))
   {
      line += chunk;
      if (!line.empty() && line.back() == '\n')
         break;
   }
   // A last line without a newline still counts; false needs end of input with nothing read.
   if (line.empty() && std::feof(stdin))
      return false;
   while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
   return true;
}

#endif
