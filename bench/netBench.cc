//-----------------------------------------------------------------------------
// Networking over loopback: data packets per second between a connected
// server and client (each packet carrying ghost updates), the bytes each
// ghost update costs on the wire, and the time for 64 clients to connect to
// one server.
//-----------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>
#include "console/console.h"
#include "console/simBase.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platformPOSIX/platformPOSIX.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"
#include "sim/netObject.h"
#include "sim/netStringTable.h"

namespace
{

/// A ghost with one 16-bit number, changed before every packet.
class BenchGhost : public NetObject
{
   typedef NetObject Parent;

 public:
   U32 value = 0;
   // Shared by all ghosts, and counts only the updates that really wrote the number. It is the
   // divisor for the bytes per update.
   static U32 updatesPacked;
   BenchGhost() { mNetFlags.set(CanGhost); }
   DECLARE_CONOBJECT(BenchGhost);
   // Marking bit 0 is what makes packUpdate write the number; a value changed directly would not
   // be sent.
   void set(U32 v) { value = v; setMaskBits(1); }
   // Writes one flag, then 16 bits if the number changed. Only the low 16 bits travel, so 65537
   // arrives as 1.
   U32 packUpdate(NetConnection *, U32 mask, BitStream *stream) override
   {
      if (stream->writeFlag(mask & 1))
      {
         stream->writeInt(S32(value & 0xFFFF), 16);
         updatesPacked++;
      }
      return 0;
   }
   // Must read exactly what packUpdate writes, in the same order, or the rest of the packet is
   // read from the wrong bit.
   void unpackUpdate(NetConnection *, BitStream *stream) override
   {
      if (stream->readFlag())
         value = U32(stream->readInt(16));
   }
};
IMPLEMENT_CO_NETOBJECT_V1(BenchGhost);
U32 BenchGhost::updatesPacked = 0;

// Both benchmarks call this, and the library may run each function several times while it settles
// the iteration count, so the services are created only once.
void startEngine()
{
   static bool up = false;
   if (up)
      return;
   up = true;
   _StringTable::create();
   Con::init();
   Sim::startManager();
   NetStringTable::create();
}

NetAddress loopback(U16 port)
{
   // The empty braces zero the two middle address bytes, which are not set below.
   NetAddress a = {};
   a.type = 1;
   a.netNum[0] = 127;
   a.netNum[3] = 1;
   a.port = port;
   return a;
}

/// Runs interfaces until `done` holds or 5 s of waiting pass.
template <class F> bool pumpUntil(std::vector<NetInterface *> &ifaces, std::vector<Net::Socket *> &socks, F done)
{
   // Each round waits at most 1 ms and moves the engine clock on by 1. All interfaces receive
   // before any of them ticks.
   for (U32 i = 0; i < 5000 && !done(); i++)
   {
      Net::waitForPackets(socks.data(), U32(socks.size()), 1);
      winState.currentTime++;
      for (NetInterface *n : ifaces)
         n->receivePackets();
      for (NetInterface *n : ifaces)
         n->tick();
   }
   // Asked once more, so that success in the very last round still counts.
   return done();
}

void BM_LoopbackGhostPackets(benchmark::State &state)
{
   startEngine();
   const U32 ghostCount = U32(state.range(0));
   Net::Socket serverSock, clientSock;
   serverSock.open();
   clientSock.open();
   NetInterface server(&serverSock), client(&clientSock);
   server.setAllowsConnections(true);
   NetAddress to = loopback(serverSock.getBoundPort());
   NetConnection *c = client.connect(&to);
   std::vector<NetInterface *> ifaces = {&server, &client};
   std::vector<Net::Socket *> socks = {&serverSock, &clientSock};
   // Both ends have to see the connection, since one side can finish before the other.
   if (!pumpUntil(ifaces, socks, [&] { return server.getConnectionCount() == 1 &&
                                             c->getConnectState() == NetConnection::Connected; }))
   {
      state.SkipWithError("no connection");
      return;
   }
   NetConnection *s = server.getConnection(0);
   NetObject *scope = new NetObject;
   scope->registerObject();
   s->setScopeObject(scope);
   std::vector<BenchGhost *> ghosts;
   for (U32 i = 0; i < ghostCount; i++)
   {
      BenchGhost *g = new BenchGhost;
      g->registerObject();
      Sim::getRootGroup()->addObject(g);
      ghosts.push_back(g);
   }
   s->activateGhosting();
   // Waits until the client holds every ghost, which keeps the traffic that creates them out of
   // the loop.
   pumpUntil(ifaces, socks, [&] { return s->isGhosting() && c->size() == ghostCount; });

   U8 buf[1500];
   NetAddress from;
   U32 packets = 0, bytes = 0, value = 0;
   // Reset after the set-up, so the count covers the same packets as the byte total.
   BenchGhost::updatesPacked = 0;
   for (auto _ : state)
   {
      // One data packet each way through the sockets, read and processed.
      for (BenchGhost *g : ghosts)
         g->set(++value);
      winState.currentTime += 1;
      s->sendDataPacket(winState.currentTime);
      // The position has to be read before the client sends below, because the stream is shared.
      // Only the server's packets are added, as they carry the ghosts.
      bytes += U32(gPacketStream.getPosition());
      clientSock.waitForPacket(100);
      S32 n;
      // Drains the socket until receive returns a negative value; if nothing came within the wait,
      // the round just goes on.
      while ((n = clientSock.receive(&from, buf, sizeof(buf))) >= 0)
         client.processPacket(&from, buf, U32(n));
      c->sendDataPacket(winState.currentTime);
      serverSock.waitForPacket(100);
      while ((n = serverSock.receive(&from, buf, sizeof(buf))) >= 0)
         server.processPacket(&from, buf, U32(n));
      packets += 2;
   }
   state.SetItemsProcessed(packets);
   state.counters["packets_per_s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
   // The bytes include the packet's own overhead, so one ghost bears all of it while 64 ghosts
   // share it. With no updates the result is 0 instead of a division by zero.
   state.counters["bytes_per_ghost_update"] =
      BenchGhost::updatesPacked ? double(bytes) / double(BenchGhost::updatesPacked) : 0.0;
   // The function runs again for other ghost counts in the same process, so its objects must not
   // stay behind.
   for (BenchGhost *g : ghosts)
      g->deleteObject();
   scope->deleteObject();
}
BENCHMARK(BM_LoopbackGhostPackets)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_SixtyFourClientsConnect(benchmark::State &state)
{
   startEngine();
   const U32 clients = 64;
   for (auto _ : state)
   {
      Net::Socket serverSock;
      serverSock.open();
      NetInterface server(&serverSock);
      server.setAllowsConnections(true);
      // All the clients come from one host, so the limit per host has to allow the full 64.
      server.setMaxConnectionsPerHost(clients);
      // Interfaces keep a pointer to their socket, so each socket is allocated on its own and
      // stays put when the vector grows. Declared before the interfaces, the sockets are also
      // destroyed after them.
      std::vector<std::unique_ptr<Net::Socket>> sockets;
      std::vector<std::unique_ptr<NetInterface>> ifaces;
      std::vector<NetInterface *> all = {&server};
      std::vector<Net::Socket *> socks = {&serverSock};
      NetAddress to = loopback(serverSock.getBoundPort());
      for (U32 i = 0; i < clients; i++)
      {
         sockets.emplace_back(new Net::Socket);
         sockets.back()->open();
         ifaces.emplace_back(new NetInterface(sockets.back().get()));
         all.push_back(ifaces.back().get());
         // The wait list stops at 64 entries, the server and 63 clients. The last client is still
         // served, because pumpUntil runs every interface each round.
         if (socks.size() < 64)
            socks.push_back(sockets.back().get());
      }
      auto start = std::chrono::steady_clock::now();
      for (auto &n : ifaces)
         n->connect(&to);
      bool ok = pumpUntil(all, socks, [&] {
         // The server's count is the cheap test; the clients are looked at only once it is full.
         if (server.getConnectionCount() != clients)
            return false;
         for (auto &n : ifaces)
            if (!n->getConnectionCount() || n->getConnection(0)->getConnectState() != NetConnection::Connected)
               return false;
         return true;
      });
      // Manual timing takes its value from here, in seconds, so the clock is read before any
      // teardown.
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (!ok)
      {
         state.SkipWithError("not every client connected");
         return;
      }
   }
}
// Timed from the first request to the last accept; opening the sockets and
// tearing down are not counted.
BENCHMARK(BM_SixtyFourClientsConnect)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
