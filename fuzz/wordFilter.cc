//-----------------------------------------------------------------------------
// Fuzz target: the chat word filter. The input's first line holds the words
// to list, separated by spaces; the rest is chat text, searched and then
// overwritten with the characters that follow a tab at its end, if any.
//-----------------------------------------------------------------------------
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/badWordFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   const std::string input(reinterpret_cast<const char *>(data), size);
   const size_t eol = input.find('\n');
   const std::string words = input.substr(0, eol);
   std::string text = eol == std::string::npos ? std::string() : input.substr(eol + 1);

   BadWordFilter filter;
   size_t start = 0;
   while (start <= words.size())
   {
      size_t end = words.find(' ', start);
      if (end == std::string::npos)
         end = words.size();
      filter.addBadWord(words.substr(start, end - start).c_str());
      start = end + 1;
   }

   std::string replacement;
   const size_t tab = text.rfind('\t');
   if (tab != std::string::npos)
   {
      replacement = text.substr(tab + 1);
      text.resize(tab);
   }
   // The filter works on zero-terminated text: stop at the first zero byte.
   text.resize(strlen(text.c_str()));
   replacement.resize(strlen(replacement.c_str()));

   const bool dirty = filter.containsBadWords(text.c_str());
   std::string filtered = text;
   filter.filterString(filtered.data(), tab != std::string::npos ? replacement.c_str() : nullptr);
   if (strlen(filtered.c_str()) != text.size())
      abort();   // the text keeps its length
   if (!dirty && filtered != text)
      abort();   // clean text is left alone
   return 0;
}
