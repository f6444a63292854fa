// The interface's application object: numeric formatting stays "C", and an
// exception raised in a slot or an event handler is logged once on "Global"
// at error level, reaches HandleException once, and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "UApp.h"
#include "UAppHooks.h"
#include "UGuardedSlot.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "USysUtils.h"

namespace {

class TTestApp : public TApp {};

// Collects what reaches "Global" at error level, and counts the calls of
// HandleException (which ends by clearing the error memory log).
class ExceptionRoutingTest : public ::testing::Test {
protected:
  void SetUp() override {
    FLog.SetErrorLevel();
    TLog::GetLogger()->AddAppender(&FLog);
    FHooks->ClearErrorLog = [this] { ++FHandled; };
    FApp = std::make_unique<TTestApp>();
  }
  void TearDown() override {
    FApp.reset();
    TLog::GetLogger()->RemoveAppender(&FLog);
  }
  int ErrorLines(const std::string& message) const {
    int n = 0;
    const std::string line = "[error]\t" + message + "\r\n";
    for (size_t at = FLog.GetText().find(line); at != std::string::npos; at = FLog.GetText().find(line, at + 1)) ++n;
    return n;
  }
  TMemoryLogAppender FLog;
  int FHandled = 0;
  TScopedAppHooks FHooks;
  std::unique_ptr<TTestApp> FApp;
};

// An object whose event handler raises: the exception reaches the event
// loop's delivery, not a slot guard.
class TThrowingObject : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw Exception("raised in an event handler");
    return QObject::event(e);
  }
};

}  // namespace

TEST(GuiApplication, NumericFormattingStaysC) {
  // Qt took the environment's locale for the character classes ...
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  // ... but numbers are written and read as the lower layers expect.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", 1.5);
  EXPECT_STREQ(buffer, "1.50");
  EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
}

TEST_F(ExceptionRoutingTest, SlotExceptionIsLoggedOnceAndLaterSlotsRun) {
  QPushButton button;
  bool laterSlotRan = false;
  QObject::connect(&button, &QPushButton::clicked, &button,
                   Guarded([] { throw Exception("raised in a slot"); }));
  QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&] { laterSlotRan = true; }));
  button.click();
  EXPECT_EQ(ErrorLines("raised in a slot"), 1);
  EXPECT_EQ(FHandled, 1);
  EXPECT_TRUE(laterSlotRan);
  // The program goes on: the button works again.
  button.click();
  EXPECT_EQ(ErrorLines("raised in a slot"), 2);
}

TEST_F(ExceptionRoutingTest, SlotsTakeOnlyTheArgumentsTheyWant) {
  QPushButton button;
  button.setCheckable(true);
  bool checkedSeen = false;
  QObject::connect(&button, &QPushButton::toggled, &button, Guarded([&](bool on) { checkedSeen = on; }));
  QObject::connect(&button, &QPushButton::toggled, &button, Guarded([] { throw std::runtime_error("plain"); }));
  button.click();
  EXPECT_TRUE(checkedSeen);
  EXPECT_EQ(ErrorLines("plain"), 1);
}

TEST_F(ExceptionRoutingTest, MemberFunctionSlotsAreGuardedToo) {
  struct TPage : QObject {
    int Clicks = 0;
    void btnNextClick() {
      ++Clicks;
      throw Exception("page check failed");
    }
    void RenameTo(const QString& name) { Name = name; }
    QString Name;
  } page;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, &page, Guarded(&page, &TPage::btnNextClick));
  QObject::connect(&button, &QPushButton::objectNameChanged, &page, Guarded(&page, &TPage::RenameTo));
  button.click();
  button.setObjectName("btnNext");
  EXPECT_EQ(page.Clicks, 1);
  EXPECT_EQ(ErrorLines("page check failed"), 1);
  EXPECT_EQ(page.Name, "btnNext");
}

TEST_F(ExceptionRoutingTest, EventHandlerExceptionReachesTheApplicationOnce) {
  TThrowingObject target;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QApplication::sendEvent(&target, &event));
  EXPECT_EQ(ErrorLines("raised in an event handler"), 1);
  EXPECT_EQ(FHandled, 1);
  // Posted, it reaches the application from the event loop itself.
  QApplication::postEvent(&target, new QEvent(QEvent::User));
  QApplication::processEvents();
  EXPECT_EQ(ErrorLines("raised in an event handler"), 2);
  EXPECT_EQ(FHandled, 2);
  // The event loop still runs.
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  QApplication::processEvents();
  EXPECT_TRUE(ran);
}

TEST_F(ExceptionRoutingTest, AnExceptionWhileHandlingAnotherIsOnlyLogged) {
  // The handler itself (as an error report that repaints a broken form
  // would) runs a slot that raises.
  AppHooks().ClearErrorLog = [this] {
    ++FHandled;
    GuardedCall([] { throw Exception("raised while reporting"); });
  };
  GuardedCall([] { throw Exception("first"); });
  EXPECT_EQ(ErrorLines("first"), 1);
  EXPECT_EQ(ErrorLines("raised while reporting"), 1);
  EXPECT_EQ(FHandled, 1);
  // Afterwards exceptions are handled again.
  GuardedCall([] { throw Exception("second"); });
  EXPECT_EQ(FHandled, 2);
}

TEST_F(ExceptionRoutingTest, UnknownExceptionsAreNamed) {
  GuardedCall([] { throw 42; });
  EXPECT_EQ(ErrorLines("Unknown exception"), 1);
  EXPECT_EQ(FHandled, 1);
}

TEST(GuiApplication, WithoutApplicationObjectTheMessageIsStillLogged) {
  TMemoryLogAppender log;
  log.SetErrorLevel();
  TLog::GetLogger()->AddAppender(&log);
  GuardedCall([] { throw Exception("no application object"); });
  TLog::GetLogger()->RemoveAppender(&log);
  EXPECT_NE(log.GetText().find("[error]\tno application object\r\n"), std::string::npos);
}
