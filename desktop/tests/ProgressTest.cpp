// The progress object kvIProgressImp, the progress and wait windows around
// a call on the worker thread, and the main window's queue of messages that
// arrive during such a call.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <vector>

#include "desktop/EngineWorker.h"
#include "desktop/KivEvent.h"
#include "desktop/MainFormUnit.h"
#include "desktop/ProgressUnit.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5Clsid.h"

namespace {

using kiv::kvIProgressImp;

// The folder is named relative to the program folder, as its "../screenshots" sibling, so it
// depends on where the test binary runs from.
QString ScreenshotFolder() {
  return QString::fromStdString(zktest::ProgramDir()) + "/../screenshots";
}

TEST(ProgressObject, QueryInterfaceAndCounts) {
  kvIProgressImp* p = kvIProgressImp::Create();
  EXPECT_EQ(p->GetRefCount(), 1);
  EXPECT_STREQ(p->GetClassId(), "kiv.kvIProgressImp");

  // Each call starts with out holding a non-null value, so the checks show that every call
  // overwrites it, with nullptr whenever the interface is not handed out.
  void* garbage = reinterpret_cast<void*>(0x1234);
  struct Case {
    const char* id;
    StatusCode result;
    bool self;
  } cases[] = {
      {nullptr, zk::kInvalidArg, false},
      {"std.IBase", zk::kOk, true},
      {"arc.IProgress", zk::kOk, true},
      {"stream.IStream", zk::kNotImplemented, false},
      {"arc.IProgres", zk::kNotImplemented, false},
      {"ARC.IPROGRESS", zk::kNotImplemented, false},
  };
  // The expected count starts at the one reference from Create. It rises only for the two ids that
  // succeed, ending at 3. Matching is exact: a shortened id or an upper-case one gets
  // kNotImplemented.
  int32_t expected = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id ? c.id : "null");
    void* out = garbage;
    EXPECT_EQ(p->QueryInterface(c.id, &out), c.result);
    // A successful query must hand out the object seen through zk::IProgress, not the raw
    // kvIProgressImp pointer.
    EXPECT_EQ(out, c.self ? static_cast<void*>(static_cast<zk::IProgress*>(p)) : nullptr);
    if (c.self) ++expected;
    EXPECT_EQ(p->GetRefCount(), expected);
  }
  // A null out pointer is refused with kInvalidArg and takes no reference. The AddRef that follows
  // proves this: it returns expected + 1, which is 4.
  EXPECT_EQ(p->QueryInterface("std.IBase", nullptr), zk::kInvalidArg);
  EXPECT_EQ(p->AddRef(), expected + 1);
  EXPECT_EQ(p->Release(), expected);
  while (p->GetRefCount() > 1) p->Release();
  EXPECT_EQ(p->Release(), 0);  // destroyed
}

// The Cancel click on the GUI thread comes between the second and third reports, so only the third
// report sees the flag. ProgressRun returns whatever the lambda returns, here that kNegative.
TEST(ProgressObject, CancelMakesTheNextReportAnswerMinusFive) {
  desktoptest::App();
  kiv::SetSilent(false);
  kvIProgressImp* p = kvIProgressImp::Create();
  std::vector<StatusCode> answers;
  int shownPercent = -1;
  bool windowDuringCall = false;
  StatusCode r = kiv::ProgressRun("title", "text", [&] {
    answers.push_back(p->OnProgress(0));
    answers.push_back(p->OnProgress(50));
    // Events arrive in order: by now the window has shown 50.
    kiv::RunOnGuiThread([&] {
      // The window may not exist, for example if showing it failed. windowDuringCall records that
      // case before the early return, so the test fails plainly rather than crashing.
      kiv::TFormProgress* w = kiv::ShownProgressWindow();
      windowDuringCall = w && w->isVisible();
      if (!w) return;
      shownPercent = w->ProgressBarWork->value();
      // A picture of the window beside the build's other screenshots.
      QDir().mkpath(ScreenshotFolder());
      w->grab().save(ScreenshotFolder() + "/progress-window.png");
      w->SpeedButtonCancel->click();
    });
    // This report is the first one after the click, so it is the one that must answer kNegative.
    StatusCode s = p->OnProgress(60);
    answers.push_back(s);
    return s;
  });
  EXPECT_TRUE(windowDuringCall);
  EXPECT_EQ(shownPercent, 50);
  EXPECT_EQ(answers, (std::vector<StatusCode>{zk::kOk, zk::kOk, zk::kNegative}));
  EXPECT_EQ(r, zk::kNegative);
  EXPECT_EQ(kiv::ShownProgressWindow(), nullptr);
  // The next command starts with the flag cleared.
  r = kiv::ProgressRun("t", "x", [&] { return p->OnProgress(100); });
  // A second run with the same object answers 0 for OnProgress(100). Ending the cancelled run has
  // therefore reset the cancel flag.
  EXPECT_EQ(r, 0);
  p->Release();
}

TEST(ProgressObject, SilentShowsNoWindowAndAlwaysAnswersZero) {
  desktoptest::App();
  kiv::SetSilent(true);
  kvIProgressImp* p = kvIProgressImp::Create();
  bool anyWindow = false;
  StatusCode r = kiv::ProgressRun("t", "x", [&] {
    StatusCode s = 0;
    // OR-ing all eleven answers (0, 10 … 100) makes any single nonzero answer show up in the
    // result.
    for (int pc = 0; pc <= 100; pc += 10) s |= p->OnProgress(pc);
    kiv::RunOnGuiThread([&] { anyWindow = kiv::ShownProgressWindow() != nullptr; });
    return s;
  });
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(anyWindow);
  // Even with no window, the last reported percent is still kept.
  EXPECT_EQ(kiv::ProgressPercent(), 100);
  // WaitRun passes the lambda's value through unchanged, so 7 comes back even though no window was
  // ever shown.
  r = kiv::WaitRun("c", "t", [&] {
    kiv::RunOnGuiThread([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FormWait" && w->isVisible()) anyWindow = true;
    });
    return 7;
  });
  EXPECT_EQ(r, 7);
  EXPECT_FALSE(anyWindow);
  kiv::SetSilent(false);
  p->Release();
}

TEST(ProgressObject, WaitWindowShowsDuringTheCallOnly) {
  desktoptest::App();
  kiv::SetSilent(false);
  QString shownText;
  StatusCode r = kiv::WaitRun("Waiting...", "Saving", [&] {
    kiv::RunOnGuiThread([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<kiv::TFormWait*>(w); f && f->isVisible()) {
          shownText = f->StaticTextLabel->text();
          QDir().mkpath(ScreenshotFolder());
          f->grab().save(ScreenshotFolder() + "/wait-window.png");
        }
    });
    // A failing status from the call is returned as is. The wait window still closes after it.
    return zk::kReadError;
  });
  EXPECT_EQ(r, zk::kReadError);
  EXPECT_EQ(shownText, "Saving");
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<kiv::TFormWait*>(w) && w->isVisible());
}

TEST(EngineCall, MessagesPostedDuringACallRunAfterIt) {
  desktoptest::App();
  kiv::SetSilent(false);
  desktoptest::HandledMessages handled;
  kiv::TMainForm form({});
  // The value starts at 99, not 0, so the check against 0 also fails if the GUI job never ran.
  std::atomic<size_t> handledDuringCall{99};
  StatusCode r = kiv::WaitRun("c", "t", [&] {
    // A chain step and a message from another process arrive meanwhile.
    kiv::PostKivMessage(&form, kiv::chain::kOpenArgument);
    for (const auto& rec : kiv::wm::CommandRecords({"/tmp/x.kvs"}, kiv::wm::kOpen))
      kiv::PostKivMessage(&form, rec.message, rec.wParam, rec.lParam);
    // Delivered after them: by the time it runs, they have reached the window.
    kiv::RunOnGuiThread([&] { handledDuringCall = handled.Numbers().size(); });
    return 0;
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(handledDuringCall, 0u);
  // The posted messages reach the form only when the event queue is drained after the call has
  // ended.
  desktoptest::Drain();
  EXPECT_EQ(handled.Numbers(), (std::vector<uint32_t>{1037, 1046}));
  EXPECT_EQ(form.Receiver().WorkingFiles(), (std::vector<std::string>{"/tmp/x.kvs"}));
}

// Silent mode keeps the outer wait window hidden. The nested WaitRun, started on the GUI thread
// while the outer call is still running, must refuse with kInUse instead of starting a second
// call.
TEST(EngineCall, OneCallAtATime) {
  desktoptest::App();
  kiv::SetSilent(true);
  StatusCode inner = 0;
  StatusCode r = kiv::WaitRun("c", "t", [&] {
    kiv::RunOnGuiThread([&] { inner = kiv::WaitRun("c", "t", [] { return 0; }); });
    return 0;
  });
  kiv::SetSilent(false);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(inner, zk::kInUse);
}

}  // namespace
