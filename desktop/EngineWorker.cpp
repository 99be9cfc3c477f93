/*
 * Runs one engine call at a time on a lazily started worker thread, while the GUI thread spins a
 * local event loop until the call finishes. A queued call back to the GUI thread ends that loop.
 * RunOnGuiThread lets worker code run GUI work synchronously.
 */
#include "desktop/EngineWorker.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QThread>

#include "zk5Status.h"

namespace kiv {

EngineWorker& EngineWorker::Instance() {
  static EngineWorker worker;
  return worker;
}

EngineWorker::~EngineWorker() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // stop_ is set under the lock so that Loop's wait predicate sees it; a queued job still runs
      // before the loop returns.
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
}

void EngineWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || job_; });
    if (job_) {
      std::function<void()> job = std::move(job_);
      job_ = nullptr;
      // The lock is released while the job runs, so Run and the destructor are never blocked by a
      // long call.
      lock.unlock();
      job();
      lock.lock();
    } else if (stop_) {
      return;
    }
  }
}

StatusCode EngineWorker::Run(QDialog* window, std::function<StatusCode()> call) {
  if (busy_) return zk::kInUse;
  busy_ = true;
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });

  StatusCode result = zk::kOk;
  bool done = false;
  QEventLoop loop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The job captures Run's locals by reference. This holds only because Run does not return
    // until done is set on the GUI thread.
    job_ = [&] {
      result = call();
      QMetaObject::invokeMethod(qApp, [&] {
        done = true;
        loop.quit();
      }, Qt::QueuedConnection);
    };
  }
  wake_.notify_all();
  // The window is shown application-modal, so the other windows take no
  // input; it stays up until the call ends (Cancel only raises the flag).
  if (window) {
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
  }
  while (!done)
    loop.exec(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  if (window) window->hide();
  busy_ = false;
  // Hooks run after busy_ is cleared, so anything they start sees the worker free.
  for (auto& hook : idleHooks_) hook.second();
  return result;
}

void RunOnGuiThread(const std::function<void()>& fn) {
  // On the GUI thread the function runs directly, because a blocking queued call to its own thread
  // would deadlock.
  if (QThread::currentThread() == qApp->thread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(qApp, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace kiv
