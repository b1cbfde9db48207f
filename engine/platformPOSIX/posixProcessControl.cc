//-----------------------------------------------------------------------------
// Alerts and process control on this host.
//
// There is no user to answer a box, so an alert is one line on standard
// error and Retry is never chosen. The alert path never allocates: the memory
// manager raises its last alert after giving every page back.
//-----------------------------------------------------------------------------
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include "platformPOSIX/platformPOSIX.h"

bool sgQuitPosted = false;
U32  sgQuitValue = 0;

static Platform::AlertHook sgAlertHook = nullptr;

void Platform::setAlertHook(AlertHook hook)
{
   sgAlertHook = hook;
}

static void writeAll(const char *text, dsize_t len)
{
   while (len)
   {
      ssize_t n = ::write(STDERR_FILENO, text, len);
      if (n <= 0)
         return;   // nowhere to report a failure to report
      text += n;
      len -= dsize_t(n);
   }
}

// Line breaks inside the text become spaces so the alert stays one line.
static void writeOneLine(const char *text)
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
         writeAll(chunk, used);
         used = 0;
      }
   }
   writeAll(chunk, used);
}

static bool alert(const char *windowTitle, const char *message, bool retry)
{
   if (!windowTitle)
      windowTitle = "";
   if (!message)
      message = "";
   if (sgAlertHook)
      return sgAlertHook(windowTitle, message, retry);
   fflush(stdout);   // keep the alert after whatever the program printed
   writeOneLine(windowTitle);
   writeAll(": ", 2);
   writeOneLine(message);
   writeAll("\n", 1);
   return false;
}

void Platform::AlertOK(const char *windowTitle, const char *message)
{
   alert(windowTitle, message, false);
}

bool Platform::AlertRetry(const char *windowTitle, const char *message)
{
   return alert(windowTitle, message, true);
}

//-----------------------------------------------------------------------------
// A trap with no debugger attached would end the process, so the break
// happens only under a tracer (the kernel names it in TracerPid).
//-----------------------------------------------------------------------------
static bool debuggerAttached()
{
   int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
   if (fd < 0)
      return false;
   char buf[4096];
   ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
   ::close(fd);
   if (n <= 0)
      return false;
   buf[n] = 0;
   const char *p = dStrstr(buf, "TracerPid:");
   if (!p)
      return false;
   p += 10;
   while (*p == ' ' || *p == '\t')
      p++;
   return *p >= '1' && *p <= '9';
}

void Platform::debugBreak()
{
   if (debuggerAttached())
      raise(SIGTRAP);
}

//-----------------------------------------------------------------------------
// Ends the process at once; no shutdown code or static destructor runs. The
// standard streams are flushed first so that lines already printed are not
// lost with the process.
//-----------------------------------------------------------------------------
void Platform::forceShutdown(S32 returnValue)
{
   fflush(nullptr);
   _exit(returnValue);
}

// There is no message queue on this host; the request is kept for whoever
// runs the program's loop, which asks quitPosted.
void Platform::postQuitMessage(const U32 in_quitVal)
{
   sgQuitPosted = true;
   sgQuitValue = in_quitVal;
}

bool Platform::inputIsTerminal()
{
   return isatty(STDIN_FILENO) == 1;
}

bool Platform::quitPosted(U32 *out_quitVal)
{
   if (sgQuitPosted && out_quitVal)
      *out_quitVal = sgQuitValue;
   return sgQuitPosted;
}
