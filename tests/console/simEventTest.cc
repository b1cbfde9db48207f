//-----------------------------------------------------------------------------
// The clock and the event queue: ordering, cancellation, destination
// deletion, and scheduled console calls.
//-----------------------------------------------------------------------------
#include <algorithm>

#include "simFixture.h"

namespace
{

/// Appends its tag to a shared log when it falls due.
struct TagEvent : public SimEvent
{
   // Points at the fixture's log, which the event does not own; the vector has to outlive every
   // queued event.
   std::vector<std::string> *log;
   std::string               tag;
   TagEvent(std::vector<std::string> *l, std::string t) : log(l), tag(std::move(t)) {}
   void process(SimObject *) override { log->push_back(tag + "@" + std::to_string(Sim::getCurrentTime())); }
};

/// Posts a follow-up event while being processed.
struct ChainEvent : public SimEvent
{
   std::vector<std::string> *log;
   // An absolute simulation time, not a delay counted from the moment of processing.
   U32                       nextAt;
   ChainEvent(std::vector<std::string> *l, U32 n) : log(l), nextAt(n) {}
   void process(SimObject *obj) override
   {
      log->push_back("chain@" + std::to_string(Sim::getCurrentTime()));
      // This posts into the queue while it is being worked through. A follow-up that falls due
      // within the same advance is still delivered in that advance, in its time order.
      Sim::postEvent(obj, new TagEvent(log, "follow"), nextAt);
   }
};

/// Deletes its destination and cancels another event when it falls due.
struct HavocEvent : public SimEvent
{
   // Sequence number as returned by postEvent; it can be filled in after the event is queued.
   U32 victim;
   HavocEvent(U32 v) : victim(v) {}
   void process(SimObject *obj) override
   {
      Sim::cancelEvent(victim);
      // The destination goes away while its own event is still running, so obj must not be used
      // after this call.
      obj->deleteObject();
   }
};

struct EventTest : public SimTest
{
   std::vector<std::string> log;
   void SetUp() override
   {
      SimTest::SetUp();
      // Tests post with absolute times such as 10 or 20, so each one needs the clock to start from
      // zero.
      Sim::gCurrentTime = 0;
   }
   U32 post(SimObject *obj, const char *tag, U32 time)
   {
      return Sim::postEvent(obj, new TagEvent(&log, tag), time);
   }
};

TEST_F(EventTest, DeliveredInTimeOrderWithTiesInPostingOrder)
{
   SimObject *obj = make();
   post(obj, "b1", 20);
   post(obj, "c", 30);
   post(obj, "b2", 20);
   post(obj, "a", 10);      // earlier than everything queued: goes to the front
   // Runs at 15 and posts its follow-up for 25, which has to land between b2 at 20 and the second
   // chain at 26.
   Sim::postEvent(obj, new ChainEvent(&log, 25), 15);
   Sim::postEvent(obj, new ChainEvent(&log, 99), 26);

   // The argument is a target time, not a step: after advancing to 5 and then to 30 the clock
   // reads 30, not 35.
   Sim::advanceClock(5);
   EXPECT_TRUE(log.empty());
   EXPECT_EQ(Sim::getCurrentTime(), 5u);

   Sim::advanceClock(30);
   // Each tag carries the clock as its event saw it. The clock therefore stands at the event's own
   // due time during delivery, 10 for "a", and reaches 30 only at the end.
   EXPECT_EQ(log, (std::vector<std::string>{ "a@10", "chain@15", "b1@20", "b2@20", "follow@25", "chain@26", "c@30" }));
   EXPECT_EQ(Sim::getCurrentTime(), 30u);
   EXPECT_EQ(Sim::getTargetTime(), 30u);
   log.clear();
   // The follow-up for 99 was posted during the previous advance but lay beyond its target of 30,
   // so it stayed queued until now.
   Sim::advanceClock(100);
   EXPECT_EQ(log, std::vector<std::string>{ "follow@99" });
   obj->deleteObject();
}

TEST_F(EventTest, CancelPendingAndDestinationDeletion)
{
   SimObject *keep = make();
   SimObject *doomed = make();
   U32 k1 = post(keep, "k1", 10);
   U32 k2 = post(keep, "k2", 20);
   U32 d1 = post(doomed, "d1", 10);
   U32 d2 = post(doomed, "d2", 30);
   EXPECT_EQ(k2, k1 + 1);
   // Without a destination nothing is queued, and 0 comes back in place of a sequence number.
   EXPECT_EQ(Sim::postEvent(nullptr, new TagEvent(&log, "nobody"), 5), 0u);

   EXPECT_TRUE(Sim::isEventPending(k2));
   Sim::cancelEvent(k2);
   EXPECT_FALSE(Sim::isEventPending(k2));
   Sim::cancelEvent(k2);         // already gone: nothing
   Sim::cancelEvent(123456);     // never issued: nothing

   doomed->deleteObject();
   EXPECT_FALSE(Sim::isEventPending(d1));
   EXPECT_FALSE(Sim::isEventPending(d2));
   EXPECT_TRUE(Sim::isEventPending(k1));

   Sim::advanceClock(100);
   EXPECT_EQ(log, std::vector<std::string>{ "k1@10" });
   EXPECT_FALSE(Sim::isEventPending(k1));
   keep->deleteObject();
}

TEST_F(EventTest, ProcessingMayDeleteItsDestinationAndCancelOthers)
{
   SimObject *doomed = make();
   SimObject *other = make();
   post(doomed, "sameTimeOnDoomed", 10);
   Sim::postEvent(doomed, new HavocEvent(0), 10);
   U32 cancelled = post(other, "cancelled", 10);
   // The victim's number is known only once it is posted, which is after the havoc event. At this
   // point the queue holds three events for time 10 in posting order, so the one behind the head
   // is the havoc event. The cast depends on that order and on the queue having been empty before.
   static_cast<HavocEvent *>(Sim::gEventQueue->nextEvent)->victim = cancelled;
   post(doomed, "laterOnDoomed", 20);
   post(other, "survivor", 20);
   Sim::advanceClock(30);
   // At 10 the first event logs, then the havoc event cancels "cancelled" and deletes doomed,
   // which takes "laterOnDoomed" with it. Only the event on the other object is left for 20.
   EXPECT_EQ(log, (std::vector<std::string>{ "sameTimeOnDoomed@10", "survivor@20" }));
   other->deleteObject();
}

TEST_F(EventTest, StopManagerDropsQueuedEvents)
{
   SimObject *obj = make();
   Sim::getRootGroup()->addObject(obj);
   U32 seq = post(obj, "never", 10);
   Sim::stopManager();
   EXPECT_FALSE(Sim::isEventPending(seq));
   Sim::startManager();
   Sim::advanceClock(20);
   EXPECT_TRUE(log.empty());
}

//-----------------------------------------------------------------------------
// Scheduled console calls
//-----------------------------------------------------------------------------

std::vector<std::string> gCalls;

// Records one line per call: the object's id or "global", then all arguments, beginning with the
// function name in argv[0].
void crecordCall(SimObject *obj, S32 argc, const char *argv[])
{
   std::string line = obj ? "obj" + std::string(obj->getIdString()) : "global";
   for (S32 i = 0; i < argc; i++)
      line += std::string(" ") + argv[i];
   gCalls.push_back(line);
}

TEST_F(EventTest, ConsoleEventCopiesItsArguments)
{
   std::string a = "first", b = "second";
   const char *argv[] = { a.c_str(), b.c_str(), "" };
   SimConsoleEvent evt(3, argv, true);
   // Changing the source string afterwards would show through if the event had kept the caller's
   // pointer.
   a = "changed";
   EXPECT_EQ(evt.getArgc(), 3);
   EXPECT_STREQ(evt.getArgv(0), "first");
   EXPECT_STREQ(evt.getArgv(1), "second");
   EXPECT_STREQ(evt.getArgv(2), "");
   EXPECT_TRUE(evt.isOnObject());
}

TEST_F(EventTest, ScheduleGlobalAndMethodCalls)
{
   Con::addCommand("simTestRecord", crecordCall, "simTestRecord(...)", 1, 0);
   // The minimum is 2 here because a method receives its name and the object's id ahead of its own
   // arguments.
   Con::addCommand("SimObject", "simTestRecord", crecordCall, "obj.simTestRecord(...)", 2, 0);
   // The list is shared by the whole program rather than held by the fixture, so it may carry
   // calls from earlier tests.
   gCalls.clear();
   SimObject *obj = make<SimObject>("Sched");
   std::string id = obj->getIdString();

   // The fraction is dropped, so 2.9 falls due at 2. The named object only bounds the event's
   // lifetime; the function is still called as a global one, without an object.
   std::string s1 = call({ "schedule", "2.9", "Sched", "simTestRecord", "x", "y" });
   std::string s2 = call({ "schedule", "5", "0", "simTestRecord", "root" });
   EXPECT_EQ(call({ "schedule", "5", "nobodyHere", "simTestRecord" }), "0");
   // The method form is given no id, yet the id appears as the first argument when the call is
   // made.
   std::string s3 = call({ "schedule", "3", "simTestRecord", "m" }, obj);
   std::string s4 = call({ "schedule", "4", "simTestRecord", "cancelled" }, obj);
   EXPECT_EQ(call({ "isEventPending", s4 }), "1");
   call({ "cancel", s4 });
   EXPECT_EQ(call({ "isEventPending", s4 }), "0");

   // The root-group event lives as long as the root; the others die with
   // their object.
   Sim::advanceClock(2);
   EXPECT_EQ(gCalls, std::vector<std::string>{ "global simTestRecord x y" });
   Sim::advanceClock(3);
   ASSERT_EQ(gCalls.size(), 2u);
   EXPECT_EQ(gCalls[1], "obj" + id + " simTestRecord " + id + " m");
   Sim::advanceClock(5);
   ASSERT_EQ(gCalls.size(), 3u);
   EXPECT_EQ(gCalls[2], "global simTestRecord root");
   EXPECT_NE(s1, "0");
   EXPECT_NE(s2, "0");
   EXPECT_NE(s3, "0");

   // The clock stands at 5 by now, so this is due at 15 and still waiting when its object is
   // deleted.
   std::string s5 = call({ "schedule", "10", "simTestRecord", "late" }, obj);
   obj->deleteObject();
   EXPECT_EQ(call({ "isEventPending", s5 }), "0");
}

TEST_F(EventTest, ScheduledScriptFunctionsAndMethodsRun)
{
   Con::evaluate("function simTestScheduled(%a, %b) { $simTestGlobal = %a @ %b; }"
                 "function SimTestSchedClass::poke(%this, %v) { $simTestMethod = %this.getId() @ \":\" @ %v; }");
   Con::evaluate("$simTestObj = new ScriptObject(SimSchedTarget) { class = \"SimTestSchedClass\"; };");
   SimObject *obj = Sim::findObject("SimSchedTarget");
   ASSERT_NE(obj, nullptr);

   Con::evaluate("schedule(10, 0, \"simTestScheduled\", \"x\", \"y\"); SimSchedTarget.schedule(20, \"poke\", 7);");
   // Stops between the two due times, 10 and 20, so the function has run and the method has not.
   Sim::advanceClock(15);
   EXPECT_STREQ(Con::getVariable("$simTestGlobal"), "xy");
   EXPECT_STREQ(Con::getVariable("$simTestMethod"), "");
   Sim::advanceClock(25);
   EXPECT_EQ(std::string(Con::getVariable("$simTestMethod")), std::string(obj->getIdString()) + ":7");
   obj->deleteObject();
}

} // namespace

TEST_F(EventTest, ManyEventsAgreeWithASortedModel)
{
   // Times drawn from a small range, so many share a time; a share of the
   // events is cancelled by number and one destination leaves with all of
   // its events. What is delivered must be the survivors by (time, posting).
   SimObject *objs[3] = { make(), make(), make() };
   struct Posted
   {
      U32         time, seq;
      std::string tag;
      int         obj;
      // The model's own view of whether the event should still be delivered.
      bool        live;
   };
   std::vector<Posted> posted;
   U32 state = 12345;
   // Unsigned wraparound is intended, and the fixed seed repeats the same run every time. The
   // shift discards the low bits, which have short cycles in such a generator and would spoil the
   // small remainders taken below.
   auto next = [&state]() { state = state * 1103515245u + 12345u; return state >> 8; };
   for (int i = 0; i < 3000; i++)
   {
      U32 time = 1 + next() % 200;
      int obj = int(next() % 3);
      std::string tag = "e" + std::to_string(i);
      posted.push_back({ time, post(objs[obj], tag.c_str(), time), tag, obj, true });
      if (i % 7 == 3)
      {
         // May pick an event that was cancelled before; cancelling again changes nothing and live
         // stays false. The reference is valid only until the next push_back.
         Posted &victim = posted[next() % posted.size()];
         Sim::cancelEvent(victim.seq);
         victim.live = false;
      }
   }
   objs[1]->deleteObject();
   for (Posted &p : posted)
   {
      if (p.obj == 1)
         p.live = false;
      EXPECT_EQ(Sim::isEventPending(p.seq), p.live) << p.tag;
   }

   std::vector<Posted> expected;
   for (const Posted &p : posted)
      if (p.live)
         expected.push_back(p);
   // The list is in posting order, and a stable sort keeps that order among equal times; a plain
   // sort would not guarantee it.
   std::stable_sort(expected.begin(), expected.end(), [](const Posted &a, const Posted &b) { return a.time < b.time; });
   Sim::advanceClock(1000);
   // Must stop the test on a mismatch, since the loop below indexes log by the size of expected.
   ASSERT_EQ(log.size(), expected.size());
   for (size_t i = 0; i < expected.size(); i++)
      ASSERT_EQ(log[i], expected[i].tag + "@" + std::to_string(expected[i].time)) << i;
   EXPECT_EQ(Sim::gEventQueue, nullptr);
   objs[0]->deleteObject();
   objs[2]->deleteObject();
}
