//-----------------------------------------------------------------------------
// efnet: a server and a client in two processes over real UDP on loopback,
// through a relay here that drops, repeats, delays and reorders datagrams by
// a seeded schedule. The client connects, gets the ghost-always set, then
// ordinary ghosts; messages arrive exactly once and in order; ghosts are
// created, changed and removed; the disconnect is seen on both sides.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/platform.h"
#include "platform/platformNet.h"
#include "toolRunner.h"

namespace
{
// Runs efnet as separate processes and judges them by their exit statuses and the lines they
// print. The first test starts a server, reads its port from its output file, points the relay at
// it, and only then starts a client that is given the relay's address instead of the server's. A
// single loop in the test both moves datagrams and reaps the two processes, so traffic flows only
// while that loop runs. Afterwards the order of the printed lines stands for the order of events.
// The second test runs a table of command lines and needs no relay.
const char *sgServerScript = R"(
$pref::Net::PacketRateToClient = 32;
$pref::Net::PacketSize = 450;
for ($i = 0; $i < 3; $i++)
{
   $always[$i] = new ScriptGhost();
   $always[$i].setValue("always" @ $i);
   $always[$i].setScopeAlways();
}
function onClientConnected(%conn)
{
   echo("server: client connected");
   %conn.activateGhosting();
   for ($i = 0; $i < 4; $i++)
   {
      $plain[$i] = new ScriptGhost();
      $plain[$i].setValue("plain" @ $i);
   }
   for ($i = 0; $i < 100; $i++)
      sendMessage(%conn, "ordered " @ $i);
   for ($i = 0; $i < 30; $i++)
      sendMessage(%conn, "guaranteed " @ $i, "guaranteed");
   schedule(1500, 0, "changeGhosts");
}
function changeGhosts()
{
   $plain[1].setValue("plain1 changed");
   $plain[2].delete();
}
function onNetMessage(%conn, %text)
{
   echo("server: got " @ %text);
   if (%text $= "done")
   {
      %conn.disconnect("Server is done.");
      schedule(500, 0, "finish");
   }
}
function finish()
{
   echo("server: connections " @ getConnectionCount());
   quit(0);
}
)";

// Each handler that changes an awaited value ends in check(), because any of the four conditions
// may be the last one met. $sentDone keeps the summary and "done" to one sending. A repeated
// guaranteed message still raises $guaranteedCount, but it also raises $problems, so the summary
// line no longer matches the one the test looks for.
const char *sgClientScript = R"(
$pref::Net::PacketRateToClient = 32;
$pref::Net::PacketRateToServer = 32;
$nextOrdered = 0;
$guaranteedCount = 0;
$problems = 0;
function onConnected(%conn) { echo("client: connected"); }
function ghostAlwaysStarted(%n) { echo("client: ghost-always begin " @ %n); }
function onGhostAdded(%g, %value) { echo("client: ghost added " @ %value); }
function onGhostUpdated(%g, %value)
{
   echo("client: ghost updated " @ %value);
   if (%value $= "plain1 changed")
      $updated = 1;
   check();
}
function onGhostRemoved(%g, %value)
{
   echo("client: ghost removed " @ %value);
   if (%value $= "plain2")
      $removed = 1;
   check();
}
function onNetMessage(%conn, %text)
{
   %kind = getWord(%text, 0);
   %n = getWord(%text, 1);
   if (%kind $= "ordered")
   {
      if (%n != $nextOrdered)
      {
         echo("client: out of order " @ %n);
         $problems++;
      }
      $nextOrdered = %n + 1;
   }
   else if (%kind $= "guaranteed")
   {
      if ($seen[%n])
      {
         echo("client: twice " @ %n);
         $problems++;
      }
      $seen[%n] = 1;
      $guaranteedCount++;
   }
   check();
}
function check()
{
   if ($sentDone || $nextOrdered != 100 || $guaranteedCount != 30 || !$updated || !$removed)
      return;
   $sentDone = 1;
   echo("client: ordered " @ $nextOrdered @ " guaranteed " @ $guaranteedCount @ " problems " @ $problems);
   sendMessage(getServerConnection(), "done");
}
function onDisconnected(%conn, %reason) { echo("client: disconnected: " @ %reason); }
)";

// Starts args[0], which must be a path since execv does not search PATH, with dir as its working
// directory and its output in outPath. Returns fork's result, so the caller checks for failure and
// reaps the child. Exit status 120 means chdir failed, 121 that the program could not be started.
pid_t spawnIn(const std::string &dir, const std::vector<std::string> &args, const std::string &outPath)
{
   pid_t pid = fork();
   if (pid == 0)
   {
      if (chdir(dir.c_str()) != 0)
         _exit(120);
      int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Both descriptors share one open file and so one write position; standard output and
      // standard error do not overwrite each other.
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char *> argv;
      for (const std::string &a : args)
         argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv failed. _exit leaves without running the exit handlers or flushing
      // the stream buffers copied from the test process.
      _exit(121);
   }
   return pid;
}

// Splits at newlines and drops them. A last line without a newline still counts, and a final
// newline adds no empty line.
std::vector<std::string> lines(const std::string &text)
{
   std::vector<std::string> out;
   std::istringstream in(text);
   std::string line;
   while (std::getline(in, line))
      out.push_back(line);
   return out;
}

// Matches whole lines and gives the first match. The -1 for a missing line is below every real
// index, so a "later than" check fails when the later line was never printed.
S32 indexOf(const std::vector<std::string> &v, const std::string &s)
{
   for (size_t i = 0; i < v.size(); i++)
      if (v[i] == s)
         return S32(i);
   return -1;
}

/// Forwards between one client and the server, spoiling the traffic by a
/// seeded schedule: a tenth dropped, a twentieth sent twice, a seventh held
/// 20-80 ms (which reorders it behind later ones).
struct Relay
{
   // Datagrams of both directions wait in one list, so each keeps its destination. The bytes are
   // copied because pump reuses its buffer.
   struct Held { U32 due; NetAddress to; std::vector<U8> bytes; };
   Net::Socket socket;
   // The server address must be set before the first pump, while the client is learned from the
   // traffic.
   NetAddress server = {}, client = {};
   bool haveClient = false;
   // The seed fixes the sequence of draws; which datagram meets which draw still depends on
   // arrival order.
   std::mt19937 rng;
   std::vector<Held> held;
   // A repeated datagram counts in passed as well; a delayed one does not, even once it has been
   // sent.
   U32 dropped = 0, repeated = 0, delayed = 0, passed = 0;

   explicit Relay(U32 seed) : rng(seed) {}

   static bool same(const NetAddress &a, const NetAddress &b)
   {
      return a.port == b.port && memcmp(a.netNum, b.netNum, 4) == 0;
   }
   // Empties the socket, deciding the fate of each datagram, then sends the held ones that have
   // come due. Since now is read once and a delay is at least 20 ms, nothing held in this call
   // leaves in the same call.
   void pump()
   {
      U32 now = Platform::getRealMilliseconds();
      U8 buf[1500];
      NetAddress from;
      S32 n;
      while ((n = socket.receive(&from, buf, sizeof(buf))) >= 0)
      {
         NetAddress to;
         if (same(from, server))
         {
            // Until a client has been heard from, a datagram from the server has nowhere to go.
            if (!haveClient)
               continue;
            to = client;
         }
         else
         {
            // The first sender that is not the server becomes the client for good; datagrams from
            // other addresses are ignored and use up no draw.
            if (!haveClient)
            {
               client = from;
               haveClient = true;
            }
            if (!same(from, client))
               continue;
            to = server;
         }
         // 0-9 drops, 10-14 sends twice, 15-29 holds and 30-99 passes. A draw of 12 sends once in
         // its branch and falls through to the common send for the second copy.
         U32 r = rng() % 100;
         if (r < 10)
         {
            dropped++;
            continue;
         }
         if (r < 15)
         {
            repeated++;
            socket.sendto(&to, buf, n);
         }
         else if (r < 30)
         {
            delayed++;
            held.push_back({now + 20 + U32(rng() % 61), to, std::vector<U8>(buf, buf + n)});
            continue;
         }
         passed++;
         socket.sendto(&to, buf, n);
      }
      // Erasing moves the next entry into slot i, so i advances only when an entry stays. The
      // signed difference survives the clock wrapping: with now 0xFFFFFFF0 and due 5 it is -21,
      // not yet due.
      for (size_t i = 0; i < held.size();)
         if (S32(now - held[i].due) >= 0)
         {
            socket.sendto(&held[i].to, held[i].bytes.data(), S32(held[i].bytes.size()));
            held.erase(held.begin() + long(i));
         }
         else
            i++;
   }
};
}

TEST(EfNet, TwoProcessesThroughALossyRelay)
{
   tools::TempDir dir;
   // The temporary stream closes at the end of the statement, so the script is complete on disk
   // before a process reads it.
   std::ofstream(dir.file("server.cs")) << sgServerScript;
   std::ofstream(dir.file("client.cs")) << sgClientScript;

   Relay relay(20270102);
   ASSERT_TRUE(relay.socket.open());
   pid_t server = spawnIn(dir.path, {EFNET_EXE, "server", "0", "server.cs", "--seconds", "30"}, dir.file("server.out"));
   ASSERT_GT(server, 0);

   // The server prints the port it listens on.
   U32 start = Platform::getRealMilliseconds();
   U16 port = 0;
   while (!port && Platform::getRealMilliseconds() - start < 10000)
   {
      std::string out = tools::slurp(dir.file("server.out"));
      size_t at = out.find("listening on IP:127.0.0.1:");
      // Waiting for the newline avoids reading a port that is only partly written. The searched
      // text is 26 characters long, so the digits begin at offset 26.
      if (at != std::string::npos && out.find('\n', at) != std::string::npos)
         port = U16(atoi(out.c_str() + at + 26));
      else
         usleep(10000);
   }
   // The assertion below leaves the test at once, so the server has to be stopped first.
   if (!port)
      kill(server, SIGKILL);
   ASSERT_NE(port, 0) << tools::slurp(dir.file("server.out"));
   relay.server.type = 1;
   // The address began zeroed, so setting the first and last bytes gives 127.0.0.1.
   relay.server.netNum[0] = 127;
   relay.server.netNum[3] = 1;
   relay.server.port = port;

   std::string relayAddress = "IP:127.0.0.1:" + std::to_string(relay.socket.getBoundPort());
   pid_t client = spawnIn(dir.path, {EFNET_EXE, "connect", relayAddress, "client.cs", "--seconds", "30"},
                          dir.file("client.out"));
   ASSERT_GT(client, 0);

   // Relay until both have ended by themselves, or give up after 40 s.
   int serverStatus = -1, clientStatus = -1;
   bool serverDone = false, clientDone = false;
   while (!(serverDone && clientDone) && Platform::getRealMilliseconds() - start < 40000)
   {
      // The bounded wait lets held datagrams go out and the processes be polled even when nothing
      // arrives.
      relay.socket.waitForPacket(2);
      relay.pump();
      int st;
      // A process is reaped once only; the flag prevents waiting on a pid that is already gone.
      // Death by a signal is recorded as -1.
      if (!serverDone && waitpid(server, &st, WNOHANG) == server)
      {
         serverDone = true;
         serverStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      if (!clientDone && waitpid(client, &st, WNOHANG) == client)
      {
         clientDone = true;
         clientStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
   }
   // Stops and reaps what still runs before any assertion can leave the test. The flag stays
   // false, so the run still fails.
   if (!serverDone)
   {
      kill(server, SIGKILL);
      waitpid(server, nullptr, 0);
   }
   if (!clientDone)
   {
      kill(client, SIGKILL);
      waitpid(client, nullptr, 0);
   }
   std::string serverOut = tools::slurp(dir.file("server.out"));
   std::string clientOut = tools::slurp(dir.file("client.out"));
   SCOPED_TRACE("server:\n" + serverOut + "\nclient:\n" + clientOut);
   ASSERT_TRUE(serverDone && clientDone);
   EXPECT_EQ(serverStatus, 0);
   EXPECT_EQ(clientStatus, 0);
   // The schedule did spoil the traffic.
   EXPECT_GT(relay.dropped, 0u);
   EXPECT_GT(relay.repeated, 0u);
   EXPECT_GT(relay.delayed, 0u);

   std::vector<std::string> c = lines(clientOut), s = lines(serverOut);
   S32 connected = indexOf(c, "client: connected");
   // The 3 is the number of $always ghosts the server script creates.
   S32 begin = indexOf(c, "client: ghost-always begin 3");
   ASSERT_GE(connected, 0);
   EXPECT_GT(begin, connected);
   S32 lastAlways = -1, firstPlain = -1;
   for (int i = 0; i < 3; i++)
   {
      S32 at = indexOf(c, "client: ghost added always" + std::to_string(i));
      EXPECT_GT(at, begin) << i;
      lastAlways = std::max(lastAlways, at);
   }
   for (int i = 0; i < 4; i++)
   {
      S32 at = indexOf(c, "client: ghost added plain" + std::to_string(i));
      EXPECT_GE(at, 0) << i;
      // A missing ghost gives -1 and must not be taken for the earliest one.
      if (at >= 0 && (firstPlain < 0 || at < firstPlain))
         firstPlain = at;
   }
   EXPECT_GT(firstPlain, lastAlways);   // the ghost-always set comes first
   S32 updated = indexOf(c, "client: ghost updated plain1 changed");
   S32 removed = indexOf(c, "client: ghost removed plain2");
   S32 summary = indexOf(c, "client: ordered 100 guaranteed 30 problems 0");
   S32 gone = indexOf(c, "client: disconnected: Server is done.");
   EXPECT_GT(updated, firstPlain);
   EXPECT_GT(removed, firstPlain);
   EXPECT_GT(summary, 0);
   // The server disconnects only on "done", which the client sends after printing its summary.
   EXPECT_GT(gone, summary);
   EXPECT_GE(indexOf(s, "server: client connected"), 0);
   EXPECT_GT(indexOf(s, "server: connections 0"), indexOf(s, "server: got done"));
   // The summary is printed once, so a repeat or misordering that comes after it shows only here.
   EXPECT_EQ(clientOut.find("out of order"), std::string::npos);
   EXPECT_EQ(clientOut.find("twice"), std::string::npos);
}

TEST(EfNet, CommandLineAndConnectFailures)
{
   tools::TempDir dir;
   struct Case { std::vector<std::string> args; int status; const char *err; const char *out; };
   // A port nobody answers on: the socket of this test, opened and never read.
   Net::Socket silent;
   // Stays open until the test ends, which keeps the port taken while the last case connects to
   // it.
   ASSERT_TRUE(silent.open());
   std::string silentAddress = std::to_string(silent.getBoundPort());
   Case cases[] = {
      {{}, 1, "usage: efnet", ""},
      {{"listen", "1"}, 1, "usage: efnet", ""},
      {{"server", "70000"}, 1, "efnet: 70000 is not a port", ""},
      {{"connect", "IP:1.2.3"}, 1, "efnet: IP:1.2.3 is not an address", ""},
      {{"connect", "10.0.0.5:28000"}, 1, "efnet: 10.0.0.5:28000 is not on this machine", ""},
      {{"server", "0", "--seconds", "x"}, 1, "efnet: --seconds needs", ""},
      {{"server", "0", "missing.cs"}, 1, "efnet: missing.cs could not be run", ""},
      {{"server", "0", "--seconds", "1"}, 2, "efnet: time limit of 1 seconds reached", "efnet: listening on"},
      {{"connect", silentAddress, "--seconds", "20"}, 1, "", "efnet: no answer from the server"},
   };
   // The err and out texts are looked for as substrings. In the last case status 1 shows that the
   // client gave up by itself, since reaching the time limit ends with 2, as the case before it
   // expects.
   for (const Case &c : cases)
   {
      tools::RunResult r = tools::run(EFNET_EXE, c.args, dir);
      std::string what = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
      EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
      EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
      EXPECT_NE(r.out.find(c.out), std::string::npos) << what << "\n" << r.out;
   }
}
