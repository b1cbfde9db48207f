//-----------------------------------------------------------------------------
// efnet: one end of a network connection, driven by scripts.
//
//    efnet server <port> [--seconds N] [file.cs ...]
//    efnet connect <address> [--seconds N] [file.cs ...]
//
// `server` listens on 127.0.0.1:<port> (0 picks a free port) and accepts
// clients; `connect` connects to <address> ("IP:127.a.b.c:port",
// "127.a.b.c:port" or a port on 127.0.0.1; the socket is bound to loopback,
// so nothing off this machine is reached). Each file is run with exec first, as efscript
// runs it; then the host runs the network and the scheduled calls on the
// real clock until a script calls quit, the client's connection ends, or the
// time limit passes. Lines typed on standard input (a terminal or a pipe)
// meanwhile are run as console commands. Console output goes to standard
// output.
//
// Scripts see the network through these callbacks, when defined:
//   server:  onClientConnected(%conn), onClientDisconnected(%conn, %reason)
//   client:  onConnected(%conn), onConnectFailed(%reason),
//            onDisconnected(%conn, %reason)
//   both:    onNetMessage(%conn, %text)
//   ghosts:  onGhostAdded(%ghost, %value), onGhostUpdated(%ghost, %value),
//            onGhostRemoved(%ghost, %value), ghostAlwaysStarted(%count),
//            ghostAlwaysObjectReceived()
// and these functions: sendMessage(%conn, %text [, ordered|guaranteed|
// unguaranteed]), getConnectionCount(), getServerConnection(), the
// ScriptGhost class (setValue, getValue, setScopeAlways) and the connection
// methods (activateGhosting, resetGhosting, disconnect, getAddress, getPing,
// setSimulatedNetParams, ...).
//
// Exit status: the value given to quit; otherwise 0 when the client's
// connection ended by a disconnect, 1 for a bad command line, a script that
// could not be run, a refused or unanswered connect, or a port that could
// not be opened; 2 when the time limit passed.
//-----------------------------------------------------------------------------
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformDirectory.h"
#include "platform/platformNet.h"
#include "platformPOSIX/platformPOSIX.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/frameAllocator.h"
#include "core/looseFiles.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mMathInit.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"
#include "sim/netStringTable.h"
#include "scriptGhost.h"

namespace
{
   void printLine(ConsoleLogEntry::Level, const char *line)
   {
      fputs(line, stdout);
      fputc('\n', stdout);
      fflush(stdout);
   }

   bool quitRequested(S32 *status)
   {
      U32 value = 0;
      if (!Platform::quitPosted(&value))
         return false;
      *status = S32(value);
      return true;
   }

   /// "IP:a.b.c.d:port", "a.b.c.d:port" or a bare port on 127.0.0.1.
   bool parseAddress(const char *text, NetAddress *out)
   {
      if (Net::stringToAddress(text, out))
         return true;
      char buf[Net::AddressStringSize];
      bool digits = text[0] != 0;
      for (const char *c = text; *c; c++)
         digits = digits && *c >= '0' && *c <= '9';
      if (digits && dStrlen(text) <= 5)
         dSprintf(buf, sizeof(buf), "IP:127.0.0.1:%s", text);
      else
         dSprintf(buf, sizeof(buf), "IP:%s", text);
      return Net::stringToAddress(buf, out);
   }

   bool parsePort(const char *text, U16 *out)
   {
      char *end = nullptr;
      long v = strtol(text, &end, 10);
      if (!text[0] || *end || v < 0 || v > 65535)
         return false;
      *out = U16(v);
      return true;
   }

   void callScript(const char *function, S32 argc, const char *a1 = nullptr, const char *a2 = nullptr)
   {
      if (!Con::isFunction(function))
         return;
      if (argc == 1)
         Con::executef(1, function);
      else if (argc == 2)
         Con::executef(2, function, a1);
      else
         Con::executef(3, function, a1, a2);
   }

   const char *idArg(NetConnection *conn) { return Con::getIntArg(S32(conn->getId())); }

   /// Lines typed (or piped) while the host runs, each run as a console
   /// command once whole; standard input is only read when it is ready.
   class TypedLines
   {
    public:
      TypedLines()
      {
         struct stat st;
         mOpen = isatty(STDIN_FILENO) || (fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode));
      }
      void poll()
      {
         while (mOpen)
         {
            pollfd p = {STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
               return;
            char chunk[1024];
            ssize_t n = read(STDIN_FILENO, chunk, sizeof(chunk));
            if (n <= 0)
            {
               mOpen = false;   // the end of input; the host runs on
               if (mLine.size())
                  runLine();
               return;
            }
            for (ssize_t i = 0; i < n; i++)
            {
               if (chunk[i] == '\n')
                  runLine();
               else if (chunk[i] != '\r')
                  mLine.push_back(chunk[i]);
            }
         }
      }

    private:
      void runLine()
      {
         mLine.push_back(0);
         if (mLine[0])
            Con::evaluate(mLine.address(), false, nullptr);
         mLine.clear();
      }
      bool         mOpen;
      Vector<char> mLine;
   };
}

/// The host's interface: tells the scripts what happens to connections.
class ScriptInterface : public NetInterface
{
   typedef NetInterface Parent;

 public:
   bool       serverMode = false;
   NetObject *scopeObject = nullptr;   ///< scopes every ghostable object to each client
   bool       failed = false;          ///< the client's connect was refused or unanswered

   ScriptInterface(Net::Socket *s) : NetInterface(s) {}

   void onConnectionAccepted(NetConnection *conn) override
   {
      if (serverMode)
      {
         conn->setScopeObject(scopeObject);
         callScript("onClientConnected", 2, idArg(conn));
      }
      else
         callScript("onConnected", 2, idArg(conn));
   }
   void onConnectionRejected(NetConnection *, const char *reason) override
   {
      failed = true;
      Con::printf("efnet: connection refused: %s", reason);
      callScript("onConnectFailed", 2, reason);
   }
   void onConnectTimedOut(NetConnection *) override
   {
      failed = true;
      Con::printf("efnet: no answer from the server");
      callScript("onConnectFailed", 2, "No answer from the server.");
   }
   void onDisconnected(NetConnection *conn, const char *reason) override
   {
      callScript(serverMode ? "onClientDisconnected" : "onDisconnected", 3, idArg(conn), reason);
   }
};

static ScriptInterface *sgInterface = nullptr;

static S32 cgetConnectionCount(SimObject *, S32, const char **)
{
   return sgInterface ? S32(sgInterface->getConnectionCount()) : 0;
}
static S32 cgetServerConnection(SimObject *, S32, const char **)
{
   NetConnection *c = NetConnection::mServerConnection;
   return c && c->getConnectState() == NetConnection::Connected ? S32(c->getId()) : 0;
}
static ConsoleConstructor ggetConnectionCountobj(nullptr, "getConnectionCount", cgetConnectionCount,
                                                 "getConnectionCount();", 1, 1);
static ConsoleConstructor ggetServerConnectionobj(nullptr, "getServerConnection", cgetServerConnection,
                                                  "getServerConnection();", 1, 1);

class EfNetGame : public GameInterface
{
 public:
   int main(int argc, const char **argv) override;
};

EfNetGame GameObject;

static void usage()
{
   fprintf(stderr, "usage: efnet server <port> [--seconds N] [file.cs ...]\n"
                   "       efnet connect <address> [--seconds N] [file.cs ...]\n");
}

int EfNetGame::main(int argc, const char **argv)
{
   if (argc < 3 || (dStrcmp(argv[1], "server") && dStrcmp(argv[1], "connect")))
   {
      usage();
      return 1;
   }
   bool serverMode = !dStrcmp(argv[1], "server");
   U16 port = 0;
   NetAddress serverAddress = {};
   if (serverMode ? !parsePort(argv[2], &port) : !parseAddress(argv[2], &serverAddress))
   {
      fprintf(stderr, "efnet: %s is not %s\n", argv[2], serverMode ? "a port" : "an address");
      return 1;
   }
   if (!serverMode && serverAddress.netNum[0] != 127)
   {
      fprintf(stderr, "efnet: %s is not on this machine; efnet talks over 127.0.0.1 only\n", argv[2]);
      return 1;
   }
   U32 limit = 0;
   Vector<const char *> args;
   for (S32 i = 3; i < argc; i++)
   {
      if (!dStrcmp(argv[i], "--seconds"))
      {
         char *end = nullptr;
         long s = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : -1;
         if (s <= 0 || *end || s > 86400)
         {
            fprintf(stderr, "efnet: --seconds needs a number of seconds from 1 to 86400\n");
            return 1;
         }
         limit = U32(s) * 1000;
         i++;
      }
      else
         args.push_back(argv[i]);
   }

   PlatformAssert::create();
   FrameAllocator::init(0x200000);
   _StringTable::create();
   ResManager::create();
   Con::init();
   Math::init(0);
   Platform::init();
   Sim::startManager();
   NetStringTable::create();
   Con::addConsumer(printLine);

   S32 status = 0;
   char cwd[1024];
   Platform::getCurrentDirectory(cwd, sizeof(cwd));
   Vector<const char *> scripts;
   for (U32 i = 0; i < args.size(); i++)
   {
      const char *name = LooseFiles::scriptName(args[i], cwd);
      if (!name)
      {
         fprintf(stderr, "efnet: %s is outside the current directory; run it from a folder above it\n", args[i]);
         status = 1;
      }
      scripts.push_back(name);
   }
   ResourceManager->setPrimaryPath(".");
   if (!status)
      LooseFiles::catalogueScripts(scripts.address(), scripts.size());

   Net::Socket socket;
   ScriptInterface *iface = nullptr;
   if (!status && !socket.open(port))
   {
      fprintf(stderr, "efnet: cannot open port %u on 127.0.0.1\n", unsigned(port));
      status = 1;
   }
   if (!status)
   {
      iface = new ScriptInterface(&socket);
      sgInterface = iface;
      iface->serverMode = serverMode;
      if (serverMode)
      {
         iface->setAllowsConnections(true);
         // Every client comes from 127.0.0.1 here, so one host may use them all.
         iface->setMaxConnectionsPerHost(NetInterface::DefaultMaxConnections);
         iface->scopeObject = new NetObject;
         iface->scopeObject->registerObject();
      }
   }

   bool quit = false;
   for (U32 i = 0; i < scripts.size() && !quit && !status; i++)
   {
      if (!dAtob(Con::executef(2, "exec", scripts[i])))
      {
         fprintf(stderr, "efnet: %s could not be run\n", args[i]);
         status = 1;
         break;
      }
      quit = quitRequested(&status);
   }

   if (!status && !quit)
   {
      char text[Net::AddressStringSize];
      if (serverMode)
         Con::printf("efnet: listening on IP:127.0.0.1:%u", unsigned(socket.getBoundPort()));
      else
      {
         Net::addressToString(&serverAddress, text);
         Con::printf("efnet: connecting to %s", text);
         iface->connect(&serverAddress);
      }
      // The virtual clock follows the real one from here on.
      U32 start = Platform::getRealMilliseconds() - Sim::getCurrentTime();
      TypedLines typed;
      for (;;)
      {
         typed.poll();
         U32 now = Platform::getRealMilliseconds() - start;
         winState.currentTime = now;
         Sim::advanceClock(now);
         if (quitRequested(&status))
            break;
         iface->receivePackets();
         iface->tick();
         if (quitRequested(&status))
            break;
         if (!serverMode && !iface->getConnectionCount())
         {
            status = iface->failed ? 1 : 0;
            break;
         }
         if (limit && now >= limit)
         {
            fprintf(stderr, "efnet: time limit of %u seconds reached\n", unsigned(limit / 1000));
            status = 2;
            break;
         }
         socket.waitForPacket(2);
      }
   }

   ScriptGhost::smCallScripts = false;
   sgInterface = nullptr;
   if (iface && iface->scopeObject)
      iface->scopeObject->deleteObject();   // in no group, so not removed with the others
   delete iface;
   Sim::stopManager();
   NetStringTable::destroy();
   Con::removeConsumer(printLine);
   Platform::shutdown();
   Con::shutdown();
   ResManager::destroy();
   _StringTable::destroy();
   FrameAllocator::destroy();
   PlatformAssert::destroy();
   return status;
}
