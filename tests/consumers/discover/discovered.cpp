// Two tests for discovery to find; both pass only when the program's DLLs
// were found, which is the launcher's part.
#include <gtest/gtest.h>

#include <string>

TEST(Discovered, First) { EXPECT_EQ(std::string("a") + "b", "ab"); }
TEST(Discovered, Second) { EXPECT_TRUE(true); }
