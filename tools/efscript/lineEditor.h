//-----------------------------------------------------------------------------
// Typed lines for the interactive console: read with line editing and a
// history where the build has the line-editing library, plainly otherwise.
//-----------------------------------------------------------------------------
#ifndef _EFSCRIPT_LINEEDITOR_H_
#define _EFSCRIPT_LINEEDITOR_H_

#include <string>

/// Shows prompt and reads one line into line, without its line end; false at
/// the end of input. A non-empty line joins the history the arrow keys walk.
bool readEditedLine(const char *prompt, std::string &line);

#endif // _EFSCRIPT_LINEEDITOR_H_
