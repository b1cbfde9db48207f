//-----------------------------------------------------------------------------
// The application window's class and message procedure, on a real window of
// that class: refused suspends, close as a quit request, activation, and the
// queue of messages the procedure leaves to the program.
//-----------------------------------------------------------------------------
#include "winTestUtil.h"
#include "platform/fakeConsole.h"
#include "platform/gameInterface.h"

namespace
{
// Sends messages straight to a window of the registered class and checks what the window procedure
// returns, counts, queues or leaves in global flags. SendMessageA to a window of the calling
// thread runs the procedure before it returns, so each effect can be checked on the next line
// without a message loop.
class RefreshCounter : public GameInterface
{
 public:
   int refreshes = 0;
   void refreshWindow() override { refreshes++; }
};
} // namespace

TEST(WinWindow, MessageProcedure)
{
   FakeConsole console;
   GameInterface *saved = Game;
   RefreshCounter counter;
   winState.appInstance = GetModuleHandleA(nullptr);
   InitWindowClass();
   WNDCLASSA wc;
   ASSERT_TRUE(GetClassInfoA(winState.appInstance, windowClassName, &wc));
   EXPECT_EQ(wc.lpfnWndProc, WindowProc);
   ASSERT_TRUE(GetClassInfoA(winState.appInstance, "Curtain", &wc));

   HWND w = CreateWindowA(windowClassName, "test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                          winState.appInstance, nullptr);
   if (!w)
      GTEST_SKIP() << "no window can be made on this desktop";

   EXPECT_EQ(SendMessageA(w, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), WinPowerDeny);
   EXPECT_EQ(SendMessageA(w, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), 1);

   // Creating the window may already have caused refreshes, so the count starts over and the 1
   // below belongs to WM_MOVE.
   counter.refreshes = 0;
   SendMessageA(w, WM_MOVE, 0, 0);
   EXPECT_EQ(counter.refreshes, 1);

   sgQueueEvents = true;
   clearWinMessages();
   SendMessageA(w, WM_USER + 7, 11, 22);
   // The list was emptied just before the send, so index 0 is the WM_USER + 7 message.
   ASSERT_GE(getWinMessageCount(), 1u);
   EXPECT_EQ(getWinMessage(0).message, U32(WM_USER + 7));
   EXPECT_EQ(getWinMessage(0).wParam, 11u);
   EXPECT_EQ(getWinMessage(0).lParam, 22u);
   sgQueueEvents = false;
   clearWinMessages();

   // Losing activation releases the mouse buttons still held.
   mouseButtonState[0] = true;
   SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
   EXPECT_FALSE(windowActive);
   EXPECT_FALSE(mouseButtonState[0]);
   SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, 0);
   EXPECT_TRUE(windowActive);

   sgQuitPosted = false;
   SendMessageA(w, WM_CLOSE, 0, 0);
   // Starts at 99 so that the 0 below proves quitPosted wrote the value.
   U32 value = 99;
   EXPECT_TRUE(Platform::quitPosted(&value));
   EXPECT_EQ(value, 0u);
   sgQuitPosted = false;
   MSG msg;
   // A null window takes the messages of the whole thread, so none is left for a later test's
   // loop.
   while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      ;
   if (IsWindow(w))
      DestroyWindow(w);
   Game = saved;
}
