//-----------------------------------------------------------------------------
// Test entry: the engine's test programs share this main.
//-----------------------------------------------------------------------------
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
