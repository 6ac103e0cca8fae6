// Tests of counted() from the DLL: a plain one, a parameterised one and,
// with SK_TEST_MORE, one more.
#include <gtest/gtest.h>

#ifdef _WIN32
__declspec(dllimport)
#endif
int counted(int n);

TEST(Counting, One)
{
    EXPECT_EQ(counted(0), 1);
}

class Step : public ::testing::TestWithParam<int> {};

TEST_P(Step, Next)
{
    EXPECT_EQ(counted(GetParam()), GetParam() + 1);
}

INSTANTIATE_TEST_SUITE_P(Small, Step, ::testing::Values(1, 2));

#ifdef SK_TEST_MORE
TEST(Counting, More)
{
    EXPECT_EQ(counted(41), 42);
}
#endif
