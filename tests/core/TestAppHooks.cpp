#include <gtest/gtest.h>

#include <string>

#include "UAppHooks.h"

// A guard blanks the layer's hooks while it lives and brings back the set it
// replaced, so nothing a test sets in it outlives the guard.
TEST(ScopedHooks, WhatIsSetUnderAGuardGoesWithIt) {
  TScopedAppHooks outer;
  outer->ConfirmYesNo = [](const std::string&) { return true; };
  {
    TScopedAppHooks inner;
    EXPECT_FALSE(AppHooks().ConfirmYesNo);
    inner->ConfirmYesNo = [](const std::string&) { return false; };
    inner->DownloadSource = [](const std::string&, const std::string&) {};
    EXPECT_FALSE(AppHooks().ConfirmYesNo("Save changed session now?"));
  }
  ASSERT_TRUE(AppHooks().ConfirmYesNo);
  EXPECT_TRUE(AppHooks().ConfirmYesNo("Save changed session now?"));
  EXPECT_FALSE(AppHooks().DownloadSource);
}
