// The interface tests run on Qt's offscreen platform inside one application
// object, created here as the program creates it. Every test starts with
// blank hooks of every layer, and whatever it sets in them goes with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "MainTestHooks.h"
#include "TestSupport.h"
#include "UDebugHelper.h"
#include "UGuiApplication.h"
#include "ULog.h"

namespace {

class THooksPerTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { FHooks.emplace(); }
  void OnTestEnd(const testing::TestInfo&) override { FHooks.reset(); }
  std::optional<TScopedHooksOfEveryLayer> FHooks;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new THooksPerTest);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The user's locale, which Qt takes for the whole process; C.UTF-8 is
  // present on every system and differs from "C" by name.
  setenv("LC_ALL", "C.UTF-8", 1);
  // Settings the forms write go to a folder of this run.
  TTempDir userFolder;
  setenv("XDG_DATA_HOME", userFolder.Path().c_str(), 1);
  TLog::Init();
  TDebugHelper::Init();
  int status = 0;
  {
    TGuiApplication app(argc, argv, "Tabulon");
    status = RUN_ALL_TESTS();
  }
  TDebugHelper::Done();
  TLog::Done();
  return status;
}
