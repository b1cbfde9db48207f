//-----------------------------------------------------------------------------
// Clocks on Windows: the local time's fields in the C library's numbering,
// the system's millisecond tick, and the virtual clock.
//-----------------------------------------------------------------------------
#include <cstdlib>
#include <ctime>
#include "winTestUtil.h"

namespace
{
// Runs the test in a fixed time zone without daylight saving, restored after.
class WinTimeTest : public ::testing::Test
{
 protected:
   std::string saved;
   void SetUp() override
   {
      const char *tz = std::getenv("TZ");
      saved = tz ? tz : "";
      _putenv("TZ=UTC0");
      _tzset();
   }
   void TearDown() override
   {
      _putenv(("TZ=" + saved).c_str());
      _tzset();
   }
};
} // namespace

TEST_F(WinTimeTest, LocalTimeFields)
{
   struct Case { time_t t; U8 sec, min, hour, month, monthday, weekday; U16 year, yearday; };
   const Case cases[] = {
      {993564309, 9, 5, 14, 5, 26, 2, 101, 176},    // Tuesday 26 June 2001, 14:05:09
      {946684800, 0, 0, 0, 0, 1, 6, 100, 0},        // Saturday 1 January 2000
      {1703980799, 59, 59, 23, 11, 30, 6, 123, 363}, // 30 December 2023, the day before New Year's Eve
      {1704067199, 59, 59, 23, 11, 31, 0, 123, 364}, // 31 December 2023
      {1709164800, 0, 0, 0, 1, 29, 4, 124, 59},     // 29 February 2024
   };
   for (const Case &c : cases)
   {
      Platform::LocalTime lt;
      convertLocalTime(c.t, lt);
      EXPECT_EQ(lt.sec, c.sec) << c.t;
      EXPECT_EQ(lt.min, c.min) << c.t;
      EXPECT_EQ(lt.hour, c.hour) << c.t;
      EXPECT_EQ(lt.month, c.month) << c.t;
      EXPECT_EQ(lt.monthday, c.monthday) << c.t;
      EXPECT_EQ(lt.weekday, c.weekday) << c.t;
      EXPECT_EQ(lt.year, c.year) << c.t;
      EXPECT_EQ(lt.yearday, c.yearday) << c.t;
      EXPECT_FALSE(lt.isdst) << c.t;
   }
   // The current time lies after the last case.
   Platform::LocalTime now;
   Platform::getLocalTime(now);
   EXPECT_GE(now.year, 124);
}

TEST_F(WinTimeTest, MillisecondClocks)
{
   U32 before = GetTickCount();
   U32 a = Platform::getRealMilliseconds();
   Sleep(30);
   U32 b = Platform::getRealMilliseconds();
   U32 after = GetTickCount();
   EXPECT_GE(a - before, 0u);
   EXPECT_LE(a - before, after - before);
   // The tick moves in steps of 10 to 16 ms, so a 30 ms sleep reads as at
   // least 30 - 16 ms.
   EXPECT_GE(b - a, 14u);
   EXPECT_LE(b - before, after - before);
   EXPECT_EQ(Platform::getVirtualMilliseconds(), 0u);
}
