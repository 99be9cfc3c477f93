// The open secret's rules without a window: the saved flag through a
// secret's life, Close with and without changes, a failing save, Delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/OpenSecret.h"
#include "desktop/testing/FakeChainSecret.h"
#include "desktop/testing/FakeSecret.h"

namespace {

using kiv::OpenSecret;
using kiv::SaveAnswer;
using kiv::SecretOperation;

// Records what the model tells and asks; runs engine calls in place.
class RecordingView : public kiv::OpenSecretView {
 public:
  // Casts the model's saved flag to text as 0 or 1, read back through model at the moment the
  // model reports it, so model must be set before SetView lets the model call back.
  void StateChanged() override {
    events.push_back("state saved=" + std::to_string(model->Saved()));
  }
  void ContentChanged() override {
    // The kind is logged as its number; the expectations below read kind=0 after a close or delete
    // and kind=1 once a message is shown.
    events.push_back("content kind=" + std::to_string(int(model->Kind())));
  }
  std::string MessageText() override { return text; }
  // Logs whether the model let the user cancel, then returns whatever answer the case set up, kYes
  // by default.
  SaveAnswer AskSaveChanges(bool mayCancel) override {
    events.push_back(mayCancel ? "ask" : "ask-no-cancel");
    return answer;
  }
  // Runs the engine call at once on this thread and returns its status; any operation that is
  // neither save nor open is logged as "run delete".
  StatusCode RunEngine(SecretOperation op, std::function<StatusCode()> call) override {
    events.push_back(op == SecretOperation::kSave   ? "run save"
                     : op == SecretOperation::kOpen ? "run open"
                                                    : "run delete");
    return call();
  }
  // Only the status code is recorded; which operation failed is not checked.
  void ShowFailure(SecretOperation, StatusCode code) override {
    events.push_back("failure " + std::to_string(code));
  }

  OpenSecret* model = nullptr;
  // The text the model saves into the message; Save is expected to leave exactly this in
  // message->text.
  std::string text = "typed";
  SaveAnswer answer = SaveAnswer::kYes;
  std::vector<std::string> events;
};

class OpenSecretRules : public ::testing::Test {
 protected:
  // The view and model point at each other before anything is shown; each fake starts with the one
  // reference the test keeps until TearDown.
  void SetUp() override {
    view.model = &model;
    model.SetView(&view);
    secret = new desktoptest::FakeSecret();
    message = new desktoptest::FakeMessage();
    safe = new desktoptest::FakeSafe();
  }
  void TearDown() override {
    // The model drops its references first, so the test's own Release on each fake is the last
    // one.
    model.Release();
    secret->Release();
    message->Release();
    safe->Release();
  }
  // Shows the message or the safe; the model takes one reference of each,
  // the test keeps its own.
  void Show(kiv::OpenKind kind, bool created) {
    // The cast gives both branches of the conditional a common pointer type, since the safe and
    // the message are different types.
    zk::IBase* content = kind == kiv::OpenKind::kSafe ? static_cast<zk::IBase*>(safe) : message;
    // The model takes over one reference of the content and one of the secret, so each is added
    // here to keep the test's own.
    content->AddRef();
    secret->AddRef();
    model.Show(secret, content, kind, "/tmp/shown.kvs", created);
    // Events from showing are cleared, so each check sees only what follows Show.
    view.events.clear();
  }

  OpenSecret model;
  RecordingView view;
  desktoptest::FakeSecret* secret = nullptr;
  desktoptest::FakeMessage* message = nullptr;
  desktoptest::FakeSafe* safe = nullptr;
};

TEST_F(OpenSecretRules, SavedFlagThroughASecretsLife) {
  struct Case {
    const char* step;
    kiv::OpenKind kind;
    bool created, saved;
  };
  // A one-file secret is written by each change, so it never waits for Save.
  for (const Case c :
       {Case{"created message", kiv::OpenKind::kMessage, true, false},
        Case{"opened message", kiv::OpenKind::kMessage, false, true},
        Case{"created safe", kiv::OpenKind::kSafe, true, false},
        Case{"opened safe", kiv::OpenKind::kSafe, false, true}}) {
    SCOPED_TRACE(c.step);
    Show(c.kind, c.created);
    EXPECT_EQ(model.Saved(), c.saved);
    EXPECT_EQ(model.Kind(), c.kind);
    EXPECT_EQ(model.Path(), "/tmp/shown.kvs");
  }
  secret->AddRef();
  // A one-file secret has no content object; it is saved from the start and stays saved after
  // Changed.
  model.Show(secret, nullptr, kiv::OpenKind::kFile, "/tmp/file.kvs", true);
  EXPECT_TRUE(model.Saved()) << "created one-file secret";
  model.Changed();
  EXPECT_TRUE(model.Saved()) << "changed one-file secret";

  Show(kiv::OpenKind::kMessage, false);
  // The first change turns the flag off and reports one state; a second change reports nothing,
  // because the flag does not move.
  model.Changed();
  EXPECT_FALSE(model.Saved()) << "typed";
  EXPECT_EQ(view.events, std::vector<std::string>{"state saved=0"}) << "the states follow";
  view.events.clear();
  model.Changed();
  EXPECT_TRUE(view.events.empty()) << "no news while the flag stays off";

  // Save goes through RunEngine as a save operation and then reports the flag turned back on.
  EXPECT_EQ(model.Save(), zk::kOk);
  EXPECT_TRUE(model.Saved()) << "saved";
  EXPECT_EQ(message->text, "typed");
  EXPECT_EQ(view.events, (std::vector<std::string>{"run save", "state saved=1"}));

  model.Changed();
  // A failing write is reported, then the state is reported again with the flag still off.
  message->setResult = zk::kWriteError;
  view.events.clear();
  EXPECT_EQ(model.Save(), zk::kWriteError);
  EXPECT_FALSE(model.Saved()) << "failed save";
  EXPECT_EQ(view.events,
            (std::vector<std::string>{"run save", "failure " + std::to_string(zk::kWriteError),
                                      "state saved=0"}));

  // Reopened: the same secret shown afresh is saved again.
  Show(kiv::OpenKind::kMessage, false);
  EXPECT_TRUE(model.Saved()) << "reopened";

  // Delete discards pending changes without asking: the model ends saved, with no kind and an
  // empty path.
  model.Changed();
  EXPECT_TRUE(model.Delete());
  EXPECT_TRUE(model.Saved()) << "deleted";
  EXPECT_EQ(model.Kind(), kiv::OpenKind::kNone);
  EXPECT_TRUE(model.Path().empty());
}

TEST_F(OpenSecretRules, SafeSaveCommits) {
  Show(kiv::OpenKind::kSafe, true);
  EXPECT_EQ(model.Save(), zk::kOk);
  // Saving a safe commits it exactly once.
  EXPECT_EQ(safe->commits, 1);
  EXPECT_TRUE(model.Saved());
}

TEST_F(OpenSecretRules, CloseWithoutChangesAsksNothing) {
  Show(kiv::OpenKind::kMessage, false);
  // With nothing changed Close asks nothing, writes nothing, calls only Close on the secret and
  // hands back the model's references, leaving each fake with the test's single one.
  EXPECT_TRUE(model.Close(false));
  EXPECT_EQ(view.events, (std::vector<std::string>{"content kind=0", "state saved=1"}));
  EXPECT_EQ(model.Secret(), nullptr);
  EXPECT_EQ(model.Content(), nullptr);
  EXPECT_EQ(secret->calls, std::vector<std::string>{"Close"});
  EXPECT_EQ(secret->GetRefCount(), 1) << "the model let its reference go";
  EXPECT_EQ(message->GetRefCount(), 1);
  EXPECT_EQ(message->sets, 0);
}

TEST_F(OpenSecretRules, CloseWithChangesOffersSave) {
  struct Case {
    SaveAnswer answer;
    bool forced, closed;
    int sets;
  };
  // Yes writes once and closes, No closes without writing, Cancel leaves the message open, and a
  // forced close asks without a cancel choice and still closes.
  for (const Case c :
       {Case{SaveAnswer::kYes, false, true, 1}, Case{SaveAnswer::kNo, false, true, 0},
        Case{SaveAnswer::kCancel, false, false, 0}, Case{SaveAnswer::kNo, true, true, 0}}) {
    // The trace puts the answer in the tens and the forced flag in the ones, e.g. forced No gives
    // the answer's number times ten plus one.
    SCOPED_TRACE(int(c.answer) * 10 + c.forced);
    // The fakes outlive each case, so their counters are reset before the next Show.
    message->sets = 0;
    secret->calls.clear();
    Show(kiv::OpenKind::kMessage, false);
    model.Changed();
    view.events.clear();
    view.answer = c.answer;
    EXPECT_EQ(model.Close(c.forced), c.closed);
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events[0], c.forced ? "ask-no-cancel" : "ask");
    EXPECT_EQ(message->sets, c.sets);
    EXPECT_EQ(model.Kind(), c.closed ? kiv::OpenKind::kNone : kiv::OpenKind::kMessage);
    EXPECT_EQ(model.Saved(), c.closed);
    EXPECT_EQ(secret->calls,
              c.closed ? std::vector<std::string>{"Close"} : std::vector<std::string>{});
  }
  model.Discard();
}

TEST_F(OpenSecretRules, FailingSaveKeepsTheSecretOpenAndUnsaved) {
  Show(kiv::OpenKind::kMessage, true);
  message->setResult = zk::kWriteError;
  view.answer = SaveAnswer::kYes;
  // Close stops when the save it offered fails: the secret is not closed and the content, kind and
  // unsaved flag stay as they were.
  EXPECT_FALSE(model.Close(false));
  EXPECT_EQ(model.Secret(), secret);
  EXPECT_EQ(model.Content(), message);
  EXPECT_EQ(model.Kind(), kiv::OpenKind::kMessage);
  EXPECT_FALSE(model.Saved());
  EXPECT_TRUE(secret->calls.empty());
  // During a log-out nothing stops the close, not even a failed save.
  EXPECT_TRUE(model.Close(true));
  EXPECT_EQ(model.Kind(), kiv::OpenKind::kNone);
  EXPECT_EQ(secret->calls, std::vector<std::string>{"Close"});
}

TEST_F(OpenSecretRules, DeleteReleasesTheContentOnlyAfterTheEngineDeleted) {
  Show(kiv::OpenKind::kMessage, true);
  secret->deleteResult = zk::kAccessDenied;
  // A refused delete keeps the content and the secret; the message holds two references, the
  // test's and the model's.
  EXPECT_FALSE(model.Delete());
  EXPECT_EQ(model.Content(), message) << "a failed Delete leaves a usable view";
  EXPECT_EQ(model.Secret(), secret);
  EXPECT_FALSE(model.Saved());
  EXPECT_EQ(view.events, (std::vector<std::string>{
                             "run delete", "failure " + std::to_string(zk::kAccessDenied)}));
  EXPECT_EQ(message->GetRefCount(), 2);

  secret->deleteResult = zk::kOk;
  view.events.clear();
  EXPECT_TRUE(model.Delete());
  // Both delete attempts reached the engine; Close follows only the successful one.
  EXPECT_EQ(secret->calls, (std::vector<std::string>{"Delete", "Delete", "Close"}));
  // A created, unsaved message is deleted without an ask event.
  EXPECT_EQ(view.events,
            (std::vector<std::string>{"run delete", "content kind=0", "state saved=1"}))
      << "nothing offered for saving";
  EXPECT_EQ(model.Content(), nullptr);
  EXPECT_EQ(message->GetRefCount(), 1);
}

TEST_F(OpenSecretRules, ChainHandsItsSecretOver) {
  // A cancelled chain drops the object it made, unclosed.
  secret->AddRef();
  model.Adopt(secret);
  // Adopting null drops the held secret without closing it, so only the test's reference is left.
  model.Adopt(nullptr);
  EXPECT_TRUE(secret->calls.empty());
  EXPECT_EQ(secret->GetRefCount(), 1);

  secret->AddRef();
  model.Adopt(secret);
  message->AddRef();
  model.AdoptContent(message);
  model.SetPath("/tmp/new.kvs");
  // Adopted objects and a path stay silent and unshown until ShowHeld.
  EXPECT_EQ(model.Kind(), kiv::OpenKind::kNone) << "not shown yet";
  EXPECT_TRUE(view.events.empty());
  model.ShowHeld(kiv::OpenKind::kMessage, true);
  EXPECT_EQ(model.Secret(), secret);
  EXPECT_EQ(model.Content(), message);
  EXPECT_EQ(model.Path(), "/tmp/new.kvs");
  EXPECT_EQ(secret->GetRefCount(), 2) << "the model holds one reference";
  EXPECT_EQ(message->GetRefCount(), 2);
  // ShowHeld reports the content first and then the state, with the flag already off for a created
  // secret.
  EXPECT_EQ(view.events, (std::vector<std::string>{"content kind=1", "state saved=0"}))
      << "the flag is settled before the view applies the states";
}

// The chain's create and open steps through the model: the content is
// held until shown; a failed create leaves nothing, a failed open keeps the
// secret object for another password.
TEST(OpenSecretChain, CreateAndOpenHoldTheContentUntilShown) {
  // log.alive counts the chain secrets still in existence, so 0 means the model freed every one.
  desktoptest::SecretLog log;
  OpenSecret model;
  RecordingView view;
  view.model = &model;
  model.SetView(&view);
  zk::SecretParams p{};

  // No AddRef here: the model takes the only reference of the new secret.
  model.Adopt(new desktoptest::ChainSecret(&log));
  model.SetPath("/tmp/new.kvs");
  log.createResult = zk::kWriteError;
  // A failed create frees the secret object, leaving the model holding nothing.
  EXPECT_EQ(model.Create(p), zk::kWriteError);
  EXPECT_EQ(model.Secret(), nullptr);
  EXPECT_EQ(model.Content(), nullptr);
  EXPECT_EQ(log.alive, 0);

  model.Adopt(new desktoptest::ChainSecret(&log));
  log.createResult = zk::kOk;
  EXPECT_EQ(model.Create(p), zk::kOk);
  EXPECT_NE(model.Content(), nullptr);
  EXPECT_EQ(model.Kind(), kiv::OpenKind::kNone) << "held, not shown";
  // Create produces no view events, so it does not go through RunEngine.
  EXPECT_TRUE(view.events.empty()) << "Create runs where the create step always ran";
  model.ShowHeld(kiv::OpenKind::kMessage, true);
  EXPECT_FALSE(model.Saved());
  model.Discard();
  EXPECT_EQ(log.alive, 0);

  view.events.clear();
  model.Adopt(new desktoptest::ChainSecret(&log));
  model.SetPath("/tmp/old.kvs");
  log.openResult = zk::kAccessDenied;
  // Open goes through RunEngine; on failure the secret stays adopted and a second Open can be
  // tried on it.
  EXPECT_EQ(model.Open(p), zk::kAccessDenied);
  EXPECT_NE(model.Secret(), nullptr) << "kept for another password";
  EXPECT_EQ(model.Content(), nullptr);
  log.openResult = zk::kOk;
  EXPECT_EQ(model.Open(p), zk::kOk);
  EXPECT_EQ(view.events, (std::vector<std::string>{"run open", "run open"}))
      << "Open runs where engine calls run";
  ASSERT_NE(model.Content(), nullptr);
  model.ShowHeld(kiv::OpenKind::kMessage, false);
  EXPECT_TRUE(model.Saved());
  EXPECT_EQ(model.Path(), "/tmp/old.kvs");
  // Release frees the secret and content the model held, bringing the live count back to 0.
  model.Release();
  EXPECT_EQ(log.alive, 0);
}

}  // namespace
