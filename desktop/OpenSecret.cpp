/*
 * Holds the shown secret and its content as counted references, together with the path, the kind
 * and a saved flag, and tells an optional view about changes. Adopt, Create and Open fill the
 * references. Show and ShowHeld make them current and derive the saved flag through SavedAfter.
 * Changed, Written and Save update that flag. OfferSave, Close, Discard and Delete end the secret.
 * Engine calls go through the view's RunEngine when a view is attached, and run directly
 * otherwise.
 */
#include "desktop/OpenSecret.h"

#include <utility>

#include "ToolkitObject.h"
#include "Wipe.h"

namespace kiv {

namespace {

// A null object or a failed QueryInterface gives null, so Save can pass null for kinds that do not
// match.
template <class T>
T* Query(zk::IBase* object, const char* interfaceId) {
  if (!object) return nullptr;
  void* out = nullptr;
  if (object->QueryInterface(interfaceId, &out) != zk::kOk) return nullptr;
  return static_cast<T*>(out);
}

}  // namespace

OpenSecret::~OpenSecret() { Release(); }

// The password bytes are wiped in place before clear, because clear alone does not overwrite the
// string's buffer.
void OpenSecret::Release() {
  zk::ReleaseAndNull(content_);
  zk::ReleaseAndNull(secret_);
  zk::ReleaseAndNull(choice_.keysCtrl);
  zk::Wipe(choice_.password.data(), choice_.password.size());
  choice_.password.clear();
}

void OpenSecret::Notify(bool content) {
  if (!view_) return;
  if (content) view_->ContentChanged();
  view_->StateChanged();
}

void OpenSecret::Adopt(zk::IKivSecret* secret) {
  zk::ReleaseAndNull(secret_);
  secret_ = secret;
}

void OpenSecret::AdoptContent(zk::IBase* content) {
  zk::ReleaseAndNull(content_);
  content_ = content;
}

StatusCode OpenSecret::Create(const zk::SecretParams& params) {
  zk::Held<zk::IBase> content;
  // Without an adopted secret the result is kNotInitialized, and like any other failure it drops
  // both references.
  const StatusCode r =
      secret_ ? secret_->Create(path_.c_str(), &params, &content) : zk::kNotInitialized;
  if (r != zk::kOk) {
    zk::ReleaseAndNull(content_);
    zk::ReleaseAndNull(secret_);
    return r;
  }
  AdoptContent(content.Take());
  return r;
}

StatusCode OpenSecret::Open(const zk::SecretParams& params) {
  if (!secret_) return zk::kNotInitialized;
  zk::Held<zk::IBase> content;
  zk::IKivSecret* s = secret_;
  const std::string path = path_;
  auto call = [s, &path, &params, &content] { return s->Open(path.c_str(), &params, &content); };
  const StatusCode r = view_ ? view_->RunEngine(SecretOperation::kOpen, call) : call();
  // Unlike Create, a failed Open keeps the references already held.
  if (r != zk::kOk) return r;
  AdoptContent(content.Take());
  return r;
}

void OpenSecret::ShowHeld(OpenKind kind, bool created) {
  const std::string path = path_;
  // exchange nulls the fields as it hands the references to Show, so the releases inside Show do
  // not drop them.
  Show(std::exchange(secret_, nullptr), std::exchange(content_, nullptr), kind, path, created);
}

void OpenSecret::Show(zk::IKivSecret* secret, zk::IBase* content, OpenKind kind,
                      const std::string& path, bool created) {
  // The held references go; the caller handed over one of each (even of
  // the same objects).
  zk::ReleaseAndNull(content_);
  zk::ReleaseAndNull(secret_);
  secret_ = secret;
  content_ = content;
  path_ = path;
  kind_ = kind;
  // The flag is settled before the view applies the states.
  saved_ = SavedAfter(created ? SecretEvent::kCreated : SecretEvent::kOpened, kind);
  Notify(true);
}

void OpenSecret::Changed() {
  if (kind_ == OpenKind::kNone) return;
  const bool was = saved_;
  saved_ = SavedAfter(SecretEvent::kChanged, kind_);
  // The view is told only when the flag actually flips, not on every edit.
  if (was != saved_) Notify(false);
}

void OpenSecret::Written() {
  saved_ = SavedAfter(SecretEvent::kSaved, kind_);
  Notify(false);
}

StatusCode OpenSecret::Save() {
  if (!SaveWrites(kind_)) {
    // Nothing to write: the states are refreshed only.
    Notify(false);
    return zk::kOk;
  }
  std::function<StatusCode()> write;
  zk::Held<zk::IMessage> message(Query<zk::IMessage>(kind_ == OpenKind::kMessage ? content_ : nullptr,
                                                     zk::id::KivIMessage));
  zk::Held<zk::ISafe> safe(Query<zk::ISafe>(kind_ == OpenKind::kSafe ? content_ : nullptr, zk::id::KivISafe));
  // The two queries are limited to their own kinds, so at most one write is set. The message text
  // is fetched before the write runs.
  const std::string text = message && view_ ? view_->MessageText() : std::string();
  if (message) write = [&message, &text] { return message->SetText(text.c_str()); };
  if (safe) write = [&safe] { return safe->Commit(); };
  // kNotImplemented stays when neither interface was found, and it then counts as a failed save.
  StatusCode r = zk::kNotImplemented;
  if (write) r = view_ ? view_->RunEngine(SecretOperation::kSave, write) : write();
  if (r != zk::kOk && view_) view_->ShowFailure(SecretOperation::kSave, r);
  saved_ = SavedAfter(r == zk::kOk ? SecretEvent::kSaved : SecretEvent::kSaveFailed, kind_);
  Notify(false);
  return r;
}

bool OpenSecret::OfferSave(bool forced) {
  if (saved_ || kind_ == OpenKind::kNone) return true;
  // Without a view the answer is cancel, so an unsaved secret is never closed.
  const SaveAnswer a = view_ ? view_->AskSaveChanges(!forced) : SaveAnswer::kCancel;
  if (a == SaveAnswer::kCancel) return false;
  if (a == SaveAnswer::kYes) {
    Save();
    // A failed save keeps the secret and stops what asked for the close.
    if (!saved_ && SaveWrites(kind_) && !forced) return false;
  }
  return true;
}

bool OpenSecret::Close(bool forced) {
  if (!OfferSave(forced)) return false;
  Discard();
  return true;
}

void OpenSecret::Discard() {
  zk::ReleaseAndNull(content_);
  if (secret_) {
    // The engine's Close runs before the reference is released.
    secret_->Close();
    zk::ReleaseAndNull(secret_);
  }
  // The flag is derived for kNone before the kind itself is reset.
  saved_ = SavedAfter(SecretEvent::kClosed, OpenKind::kNone);
  kind_ = OpenKind::kNone;
  path_.clear();
  Notify(true);
}

bool OpenSecret::Delete() {
  if (!secret_) return false;
  // The content goes only once the secret is gone: a failed Delete leaves
  // a usable view.
  zk::IKivSecret* s = secret_;
  auto call = [s] { return s->Delete(); };
  const StatusCode r = view_ ? view_->RunEngine(SecretOperation::kDelete, call) : call();
  if (r != zk::kOk) {
    if (view_) view_->ShowFailure(SecretOperation::kDelete, r);
    return false;
  }
  Discard();
  return true;
}

}  // namespace kiv
