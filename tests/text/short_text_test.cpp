#include "text/short_text.h"

#include <gtest/gtest.h>

TEST(ShortText, AssignKeepsFirstCapacityCharacters) {
    ShortText<4> net;
    assign(net, "ABCDEFG");
    EXPECT_EQ(net.view(), "ABCD");
}
