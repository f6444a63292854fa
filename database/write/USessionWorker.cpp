/*
 * Runs the commands of one session on a single thread fed by a queue. Post wraps a command in a
 * task and queues it under FMutex; Loop takes tasks from the front and runs them outside that
 * lock, so posting does not wait for a running command. Exceptions derived from std::exception
 * come back as a TSessionStep. The interruptible flag has a mutex of its own.
 */
#include "USessionWorker.h"

#include <exception>

#include "UUniConnection.h"
#include "UUniFailure.h"
#include "UUniProvider.h"

TSessionStep TSessionStep::FromException(const std::exception& e) {
  const auto* u = dynamic_cast<const EUniError*>(&e);
  if (!u) return Fail(TKind::Failed, 0, e.what());
  return Fail(FailureOf(u->Kind()).SessionLost ? TKind::Lost : TKind::Failed, u->ErrorCode(), u->what(),
              u->Kind());
}

TSessionWorker::TSessionWorker(int number, TUniConnection* lent, std::unique_ptr<TUniConnection> owned)
    : FNumber(number), FConnection(owned ? owned.get() : lent), FOwned(std::move(owned)) {
  if (FConnection && FConnection->Connected() && FConnection->ProviderKind() == TDBKind::MySQL) {
    try {
      FThreadId = FConnection->ServerThreadId();
      FServerSession = FConnection->ServerSession();
    } catch (const std::exception&) {
      // unknown: the session's statements are not ended from outside
    }
  }
  FThread = std::thread([this] { Loop(); });
}

TSessionWorker::~TSessionWorker() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  // After the join nothing else takes from the queue, so the leftover tasks can run here without
  // the lock.
  FThread.join();
  // Queued commands never ran: their futures say so.
  for (auto& task : FQueue) task();
}

std::shared_future<TSessionStep> TSessionWorker::Post(TCommand command) {
  TUniConnection* conn = FConnection;
  std::packaged_task<TSessionStep()> task([this, conn, command = std::move(command)]() -> TSessionStep {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      // A task the worker took before FStop was set may go on; after the join FThread has the
      // empty id, so the destructor's tasks end here.
      if (FStop && std::this_thread::get_id() != FThread.get_id())
        return TSessionStep::Fail(TSessionStep::TKind::Skipped, 0, "The session was stopped");
    }
    if (!conn || !conn->Connected())
      return TSessionStep::Fail(TSessionStep::TKind::Lost, 0, "The session's connection is closed");
    try {
      // The lease ends before the future becomes ready: a poster that waited has the connection
      // back.
      const TUniConnection::TLease lease(*conn);
      return command(*conn);
    } catch (const std::exception& e) {
      return TSessionStep::FromException(e);
    }
  });
  std::shared_future<TSessionStep> result = task.get_future().share();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.push_back(std::move(task));
  }
  FWake.notify_one();
  return result;
}

void TSessionWorker::Loop() {
  for (;;) {
    std::packaged_task<TSessionStep()> task;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FWake.wait(lock, [&] { return FStop || !FQueue.empty(); });
      if (FStop) return;
      task = std::move(FQueue.front());
      FQueue.pop_front();
    }
    task();
  }
}

void TSessionWorker::BeginInterruptible() {
  std::lock_guard<std::mutex> lock(FInterruptMutex);
  FInterruptible = true;
}

void TSessionWorker::EndInterruptible() {
  std::lock_guard<std::mutex> lock(FInterruptMutex);
  FInterruptible = false;
}

bool TSessionWorker::InterruptRunning(const std::function<void()>& interrupt) {
  // Held while interrupt runs, so EndInterruptible waits and the commit after it is not hit;
  // interrupt must not call back into these three methods.
  std::lock_guard<std::mutex> lock(FInterruptMutex);
  if (!FInterruptible) return false;
  interrupt();
  return true;
}
