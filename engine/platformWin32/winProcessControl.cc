//-----------------------------------------------------------------------------
// Alerts and process control on Windows.
//
// An alert is a modal message box. A program started with a standard error
// (from a console, or with it sent to a file or pipe) is being run by someone
// or something that reads text, not watches a desktop: there the alert is
// one line on standard error, so an unattended run ends instead of waiting
// for a click on a box nobody sees, and Retry is never chosen. The alert
// path never allocates: the memory manager raises its last alert after
// giving every page back.
//-----------------------------------------------------------------------------
#include "platformWin32/platformWin32.h"

bool sgQuitPosted = false;
U32  sgQuitValue = 0;

static Platform::AlertHook sgAlertHook = nullptr;

void Platform::setAlertHook(AlertHook hook)
{
   sgAlertHook = hook;
}

static void writeAll(HANDLE out, const char *text, dsize_t len)
{
   while (len)
   {
      DWORD n = 0;
      if (!WriteFile(out, text, DWORD(len), &n, nullptr) || n == 0)
         return;   // nowhere to report a failure to report
      text += n;
      len -= n;
   }
}

// Line breaks inside the text become spaces so the alert stays one line.
static void writeOneLine(HANDLE out, const char *text)
{
   char chunk[256];
   dsize_t len = dStrlen(text);
   while (len && (text[len - 1] == '\n' || text[len - 1] == '\r'))
      len--;
   dsize_t used = 0;
   for (dsize_t i = 0; i < len; i++)
   {
      char c = text[i];
      chunk[used++] = (c == '\n' || c == '\r') ? ' ' : c;
      if (used == sizeof(chunk))
      {
         writeAll(out, chunk, used);
         used = 0;
      }
   }
   writeAll(out, chunk, used);
}

static HANDLE textErrorOutput()
{
   HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
   if (!err || err == INVALID_HANDLE_VALUE)
      return nullptr;
   DWORD type = GetFileType(err);
   return type == FILE_TYPE_UNKNOWN ? nullptr : err;
}

static bool alert(const char *windowTitle, const char *message, bool retry)
{
   if (!windowTitle)
      windowTitle = "";
   if (!message)
      message = "";
   if (sgAlertHook)
      return sgAlertHook(windowTitle, message, retry);
   if (HANDLE err = textErrorOutput())
   {
      fflush(stdout);   // keep the alert after whatever the program printed
      writeOneLine(err, windowTitle);
      writeAll(err, ": ", 2);
      writeOneLine(err, message);
      writeAll(err, "\r\n", 2);
      return false;
   }
   UINT type = (retry ? MB_RETRYCANCEL : MB_OK) | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND;
   return MessageBoxA(nullptr, message, windowTitle, type) == IDRETRY && retry;
}

void Platform::AlertOK(const char *windowTitle, const char *message)
{
   alert(windowTitle, message, false);
}

bool Platform::AlertRetry(const char *windowTitle, const char *message)
{
   return alert(windowTitle, message, true);
}

// A break with no debugger attached would end the process, so it happens
// only under one.
void Platform::debugBreak()
{
   if (IsDebuggerPresent())
      DebugBreak();
}

//-----------------------------------------------------------------------------
// Ends the process at once; no shutdown code, static destructor or exit
// handler runs. The C runtime's buffered output is written out first so that
// lines already printed are not lost with the process.
//-----------------------------------------------------------------------------
void Platform::forceShutdown(S32 returnValue)
{
   fflush(nullptr);
   TerminateProcess(GetCurrentProcess(), UINT(returnValue));
   ExitProcess(UINT(returnValue));   // not reached
}

// The request goes to the thread's message queue for a window's loop; it is
// also kept for a loop that polls quitPosted.
void Platform::postQuitMessage(const U32 in_quitVal)
{
   sgQuitPosted = true;
   sgQuitValue = in_quitVal;
   PostQuitMessage(int(in_quitVal));
}

// Only a console counts: the C runtime takes every character device (the
// null device included) for a terminal.
bool Platform::inputIsTerminal()
{
   DWORD mode;
   return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool Platform::quitPosted(U32 *out_quitVal)
{
   if (sgQuitPosted && out_quitVal)
      *out_quitVal = sgQuitValue;
   return sgQuitPosted;
}
