//-----------------------------------------------------------------------------
// FindMatch: wildcard matching of names against patterns.
//
// '?' matches any one character. '*' matches any run of characters that ends
// just before an occurrence of the pattern character after it (or the end of
// the name when the '*' ends the pattern); a '?' or '*' right after a '*' is
// looked for literally. An empty name matches no pattern.
//-----------------------------------------------------------------------------
#ifndef _EF_FINDMATCH_H_
#define _EF_FINDMATCH_H_

class FindMatch
{
 public:
   static bool isMatch(const char *exp, const char *str, bool caseSensitive = false);  // does str fit exp?
};

#endif // _EF_FINDMATCH_H_
