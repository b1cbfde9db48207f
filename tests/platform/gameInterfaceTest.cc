//-----------------------------------------------------------------------------
// GameInterface: dispatch by event type, the journal modes, and events that
// arrive while an assertion is being reported.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"

namespace
{
// Records which handler ran, by event type (quit as 4).
class RecordingGame final : public GameInterface
{
 public:
   // Holds one entry for each handler call, in call order, so a test can compare the whole
   // sequence at once. Each handler pushes its own constant and never looks at the event, so an
   // entry shows which handler was chosen.
   std::vector<int> handled;
   GameInterface *saved;

   // The argument is evaluated before the base constructor makes Game point to the new object, so
   // passing Game itself hands over the previous one.
   RecordingGame(GameInterface *previous) : saved(previous) {}
   ~RecordingGame() { Game = saved; }

   void processInputEvent(InputEvent *) override { handled.push_back(InputEventType); }
   void processMouseMoveEvent(MouseMoveEvent *) override { handled.push_back(MouseMoveEventType); }
   void processPacketReceiveEvent(PacketReceiveEvent *) override { handled.push_back(PacketReceiveEventType); }
   void processTimeEvent(TimeEvent *) override { handled.push_back(TimeEventType); }
   void processQuitEvent() override { handled.push_back(QuitEventType); }
   void processConsoleEvent(ConsoleEvent *) override { handled.push_back(ConsoleEventType); }
   void processConnectedReceiveEvent(ConnectedReceiveEvent *) override { handled.push_back(ConnectedReceiveEventType); }
   void processConnectedAcceptEvent(ConnectedAcceptEvent *) override { handled.push_back(ConnectedAcceptEventType); }
   void processConnectedNotifyEvent(ConnectedNotifyEvent *) override { handled.push_back(ConnectedNotifyEventType); }
};

class GameInterfaceTest : public ::testing::Test
{
 protected:
   RecordingGame *game = nullptr;
   std::string journalPath;

   void SetUp() override
   {
      game = new RecordingGame(Game);
      // mkstemp replaces the X characters in place, so the template must be a writable array. It
      // also creates the file. The descriptor is closed at once because the journal is opened by
      // path.
      char tmpl[] = "/tmp/ef_journalXXXXXX";
      int fd = mkstemp(tmpl);
      ASSERT_GE(fd, 0);
      close(fd);
      journalPath = tmpl;
   }
   // The journal stream is global and may still be open when a test stops early, so it is closed
   // before its file is removed. Deleting the game also puts the previous Game back.
   void TearDown() override
   {
      gJournalStream.close();
      delete game;
      unlink(journalPath.c_str());
   }

   // A failed assertion here returns only from this helper, not from the calling test. Opening for
   // writing has to empty the file, since JournalModes expects exact sizes while reusing one path.
   void openJournal() { ASSERT_EQ(gJournalStream.open(journalPath.c_str(), File::Write), File::Ok); }
   // Closing first makes sure that everything written is in the file before it is read back. The
   // journal stays closed afterwards, so a test that goes on journaling must open it again.
   std::string journal()
   {
      gJournalStream.close();
      std::ifstream in(journalPath, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }
};
} // namespace

TEST_F(GameInterfaceTest, ConstructionRegistersAndBaseMainReturnsZero)
{
   EXPECT_EQ(Game, game);
   EXPECT_EQ(game->mJournalMode, GameInterface::JournalOff);
   EXPECT_TRUE(game->mRunning);
   // The qualified name calls the base version directly, bypassing virtual dispatch.
   EXPECT_EQ(game->GameInterface::main(0, nullptr), 0);
   EXPECT_EQ(game->getJournalStream(), &gJournalStream);
}

TEST_F(GameInterfaceTest, DispatchByTypeIgnoresUnknownTypes)
{
   InputEvent ie;  MouseMoveEvent me;  PacketReceiveEvent pe;  TimeEvent te;  QuitEvent qe;
   ConsoleEvent ce;  ConnectedReceiveEvent cre;  ConnectedAcceptEvent cae;  ConnectedNotifyEvent cne;
   Event *events[] = {&ie, &me, &pe, &te, &qe, &ce, &cre, &cae, &cne};
   for (Event *e : events)
      game->postEvent(*e);
   EXPECT_EQ(game->handled, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

   Event unknown;
   // 9 is one past the last known type and 0xFFFF is the largest 16-bit value, so both the edge
   // and the far end of the range are tried.
   unknown.type = 9;
   game->postEvent(unknown);
   unknown.type = 0xFFFF;
   game->postEvent(unknown);
   EXPECT_EQ(game->handled.size(), 9u);

   // Once the game stops running, even a known event type is dropped.
   game->mRunning = false;
   game->postEvent(ie);
   EXPECT_EQ(game->handled.size(), 9u);
}

TEST_F(GameInterfaceTest, JournalModes)
{
   struct Case
   {
      GameInterface::JournalMode mode;
      U16 type;
      bool dispatched;
      bool journaled;
   } cases[] = {
      {GameInterface::JournalOff,  InputEventType, true,  false},
      {GameInterface::JournalPlay, InputEventType, false, false},
      {GameInterface::JournalLoad, InputEventType, false, false},
      {GameInterface::JournalPlay, QuitEventType,  true,  false},
      {GameInterface::JournalLoad, QuitEventType,  true,  false},
      {GameInterface::JournalSave, InputEventType, true,  true},
      {GameInterface::JournalSave, 9,              false, true},   // recorded, never dispatched
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.type));
      // The journal is opened for the unjournaled cases too. An empty file then shows that the
      // mode prevented the write, not a closed stream.
      openJournal();
      game->handled.clear();
      game->mJournalMode = c.mode;

      InputEvent event;
      // Only the type changes. The object keeps its layout and size, so type 9 still leaves a
      // 24-byte record.
      event.type = c.type;
      // Four different bytes make the order visible: 0x04030201 must be stored as 01 02 03 04 at
      // offset 4.
      event.deviceInst = 0x04030201;
      event.ascii = 'A';
      game->postEvent(event);

      EXPECT_EQ(game->handled.size(), c.dispatched ? 1u : 0u);
      std::string bytes = journal();
      if (c.journaled)
      {
         ASSERT_EQ(bytes.size(), 24u);
         EXPECT_EQ(bytes.compare(0, 24, reinterpret_cast<const char *>(&event), 24), 0);
         EXPECT_EQ(bytes.substr(4, 4), std::string("\x01\x02\x03\x04", 4));
      }
      else
         EXPECT_TRUE(bytes.empty());
   }
}

TEST_F(GameInterfaceTest, JournalCallsAreLittleEndianAndRoundTrip)
{
   openJournal();
   game->journalWrite(0x11223344u);
   game->journalWrite(3, "xyz");
   // The number comes low byte first, then the three characters with neither length nor
   // terminator: 4 + 3 = 7 bytes.
   EXPECT_EQ(journal(), std::string("\x44\x33\x22\x11xyz", 7));

   ASSERT_EQ(gJournalStream.open(journalPath.c_str(), File::Read), File::Ok);
   U32 v = 0;
   // Only three bytes are read into the buffer, so the zero in the fourth ends the string for the
   // comparison below.
   char buf[4] = {};
   game->journalRead(&v);
   game->journalRead(3, buf);
   EXPECT_EQ(v, 0x11223344u);
   EXPECT_STREQ(buf, "xyz");

   // A closed journal reads nothing and writes nothing, without complaint.
   gJournalStream.close();
   v = 7;
   game->journalRead(&v);
   game->journalWrite(5);
   EXPECT_EQ(v, 7u);
}

// While an assertion is up, a recorded event still reaches the journal but is
// not dispatched; once the report is over events flow again.
namespace
{
// The alert hook is a plain function without a context argument, so it reaches the game through
// this pointer.
RecordingGame *sgAlertGame;
bool postFromAlert(const char *, const char *, bool retry)
{
   InputEvent event;
   sgAlertGame->postEvent(event);
   return retry;   // Retry: the report returns instead of ending the process
}
} // namespace

TEST_F(GameInterfaceTest, EventDuringAssertionIsRecordedNotDispatched)
{
   PlatformAssert::create();
   sgAlertGame = game;
   Platform::setAlertHook(postFromAlert);
   openJournal();
   game->mJournalMode = GameInterface::JournalSave;

   // This returns even though the assertion is fatal, because the hook answers retry. The hook's
   // event is posted before the call comes back.
   PlatformAssert::processAssert(PlatformAssert::Fatal, "gameInterfaceTest.cc", 1, "check");
   Platform::setAlertHook(nullptr);
   EXPECT_TRUE(game->handled.empty());
   EXPECT_EQ(journal().size(), 24u);

   InputEvent after;
   game->postEvent(after);
   // The mode is still JournalSave, but journal() has closed the stream, so this event is
   // dispatched without being recorded.
   EXPECT_EQ(game->handled.size(), 1u);
   PlatformAssert::destroy();
}
