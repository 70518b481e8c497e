/*
 * A single empty test, which passes without running any sidepack code.
 */
#include <gtest/gtest.h>
TEST(Sidepack, Placeholder) {}
