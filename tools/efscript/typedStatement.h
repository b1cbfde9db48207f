//-----------------------------------------------------------------------------
// Whether typed text is a whole statement yet: the interactive console keeps
// reading lines while a brace, bracket or parenthesis is open, so a function
// can be typed over several lines.
//-----------------------------------------------------------------------------
#ifndef _EFSCRIPT_TYPEDSTATEMENT_H_
#define _EFSCRIPT_TYPEDSTATEMENT_H_

/// True when text (one or more typed lines) leaves a {, ( or [ open; comments
/// (// to the line's end) and the contents of strings are skipped. A string
/// cannot go on past its line, so an unterminated one does not hold the
/// statement open; neither do more closers than openers: the compiler
/// reports those errors.
bool statementIsOpen(const char *text);

#endif // _EFSCRIPT_TYPEDSTATEMENT_H_
