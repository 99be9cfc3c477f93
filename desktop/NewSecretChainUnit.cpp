#include "desktop/NewSecretChainUnit.h"

#include <QApplication>
#include <QFileInfo>
#include <QObject>

#include <cstring>

#include "Wipe.h"
#include "desktop/AboutUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/ContainerTypeUnit.h"
#include "desktop/CopyContainerUnit.h"
#include "desktop/MainViews.h"
#include "desktop/OpenSecret.h"
#include "desktop/ModalRun.h"
#include "desktop/OpenWizardUnit.h"
#include "desktop/Prompter.h"
#include "desktop/SafeCommandsUnit.h"
#include "desktop/SafeTextIds.h"
#include "desktop/SecretParamsUnit.h"
#include "desktop/SecretPropertiesUnit.h"
#include "desktop/SecretTypeUnit.h"
#include "desktop/TextIds.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/WizardTextIds.h"
#include "desktop/zk5Base.hpp"
#include "ToolkitObject.h"
#include "kvCarrierFormats.h"

namespace kiv {

namespace {

// The carrier-table row a file's extension chooses; null for none.
const zk::CarrierFormatRow* FormatOfPath(const std::string& path) {
  return zk::CarrierFormatOfExtension(QFileInfo(QString::fromStdString(path)).suffix().toStdString());
}

QString Text(WindowContext& f, int32_t id) { return GetResText(f.Texts(), id); }

void WipePassword(SecretChainView& f) {
  std::string& password = f.Model().Choice().password;
  zk::Wipe(password.data(), password.size());
  password.clear();
}

// Closes and releases the shown secret and its content.
void CloseShown(SecretChainView& f) {
  f.Model().Discard();
}

// The secret object the chain makes or opens, held by the model until shown.
void NewSecretObject(SecretChainView& f) {
  f.Model().Adopt(nullptr);
  zk::IKivSecret* secret = nullptr;
  if (f.Driver()->CreateSecret(&secret) != zk::kOk || !secret)
    StartFailure(QApplication::applicationName(), "Can not create a new secret!", -6);
  f.Model().Adopt(secret);
}

// Releases the secret being made or opened.
void DropSecretObject(SecretChainView& f) { f.Model().Adopt(nullptr); }

void Post(SecretChainView& f, uint32_t m) { PostKivMessage(f.Owner(), m); }

// The bytes that open every stored secret (its masked prefix).
constexpr uint64_t kSecretPrefixBytes = 10;

// The first save of a new secret (its empty message or file) failed: the
// user is told why (a carrier too small with both sizes), nothing is shown,
// and the container page comes again so that another carrier can be chosen.
void EmptySaveFailed(SecretChainView& f, StatusCode rc) {
  ShowSecretError(f.Owner(), f.Texts(), f.Model().Secret(), rc, Text(f, txt::kSecretCreateFailed));
  f.Model().AdoptContent(nullptr);
  DropSecretObject(f);
  Post(f, chain::kContainerType);
}

// The content is shown by kind; a message's text is read into the view. A
// new message or file is first written empty into its file or carrier, a
// new safe into its carrier.
void ShowContent(SecretChainView& f, bool isNew) {
  OpenKind kind = OpenKind::kNone;
  if (f.Model().Choice().contentKind == zk::kContentMessage) {
    zk::Held<zk::IMessage> m(QueryToolkitInterface<zk::IMessage>(f.Model().Content(), zk::id::KivIMessage));
    if (!m) return;
    if (isNew) {
      const StatusCode rc = m->SetText("");
      if (rc != zk::kOk) return EmptySaveFailed(f, rc);
    } else {
      // The window shows the text; a text that cannot be read shows nothing.
      HeldString text;
      StatusCode rc = m->GetText(&text);
      if (!ShowToolkitError(f.Owner(), f.Texts(), rc, QString())) return;
    }
    kind = OpenKind::kMessage;
  } else if (f.Model().Choice().contentKind == zk::kContentFile) {
    zk::Held<zk::IKivFile> file(QueryToolkitInterface<zk::IKivFile>(f.Model().Content(), zk::id::KivIKivFile));
    if (!file) return;
    if (isNew) {
      const StatusCode rc = file->LoadFromDisk(nullptr, 0, nullptr);
      if (rc != zk::kOk) return EmptySaveFailed(f, rc);
    }
    kind = OpenKind::kFile;
    if (isNew) Post(f, chain::kAskFile);
  } else {
    // A new safe in a carrier is written empty at once, as a message or a
    // file is, so the carrier holds it when the warning says so and one too
    // small is told now.
    if (isNew && f.Model().Choice().carrierFormat != zk::kFormatSecretFile) {
      zk::Held<zk::ISafe> safe(QueryToolkitInterface<zk::ISafe>(f.Model().Content(), zk::id::KivISafe));
      if (!safe) return;
      const StatusCode rc = safe->Commit();
      if (rc != zk::kOk) return EmptySaveFailed(f, rc);
    }
    kind = OpenKind::kSafe;
  }
  // The model shows the secret it holds; the window's views follow.
  f.Model().ShowHeld(kind, isNew);
  if (isNew && f.Model().Choice().carrierFormat != zk::kFormatSecretFile)
    ShowWarning(f.Owner(), f.Texts(), f.Params(), txt::kCarrierWarning);
}

// What the engine tells of a carrier file (kiv.ICarrierCheck of the secret
// object): whether its carrier class refuses it and why, and the hidden
// bytes of one it takes. Carriers that store no length report their
// capacity, so a picture or sound that could hold a secret never counts as
// empty. known is false when the engine cannot tell.
struct CarrierVerdict {
  bool known = false;
  int32_t variant = zk::kCarrierAccepted;
  uint64_t hidden = 0;
  bool Refused() const { return known && variant != zk::kCarrierAccepted; }
  bool NothingHidden() const { return known && variant == zk::kCarrierAccepted && hidden < kSecretPrefixBytes; }
};

// Runs where engine calls run (the worker under the wait window).
CarrierVerdict CheckCarrier(zk::IKivSecret* secret, const std::string& path, int32_t format) {
  CarrierVerdict v;
  zk::Held<zk::ICarrierCheck> check(QueryToolkitInterface<zk::ICarrierCheck>(secret, zk::id::KivICarrierCheck));
  if (check) v.known = check->CheckCarrier(path.c_str(), format, &v.variant, &v.hidden) == zk::kOk;
  return v;
}

// A carrier the program cannot use: what is not supported, and what to do.
void ShowCarrierRefused(SecretChainView& f, const QString& caption, int32_t format, int32_t variant) {
  CurrentPrompter().Message(f.Owner(), caption, Text(f, CarrierRefusalTextId(format, variant)), BoxIcon::kWarning,
                            BoxButtons::kOk);
}

}  // namespace

bool NewSecretFileStep(SecretChainView& f) {
  Prompter& p = CurrentPrompter();
  if (f.Model().Choice().containerKind == zk::kContainerSecretFile) {
    const zk::CarrierFormatRow& row = *zk::CarrierFormatOf(zk::kFormatSecretFile);
    const std::string suffix(row.extensions);  // the secret file has one extension
    const QString name = ChooseFileToWrite(f.Owner(), f.Texts(), Text(f, row.titleText), QString(),
                                           Text(f, row.filterText), suffix.c_str());
    if (name.isEmpty()) return false;
    f.Model().SetPath(name.toStdString());
    f.Model().Choice().carrierFormat = zk::kFormatSecretFile;
    return true;
  }
  SecretChoice& c = f.Model().Choice();
  // The dialog texts of the kind's carriers (a kind of none: the pictures').
  const zk::CarrierFormatRow* kind = zk::FirstCarrierFormatOfKind(c.containerKind);
  if (!kind) kind = zk::FirstCarrierFormatOfKind(zk::kContainerPicture);
  // An existing carrier is chosen with a dialog that needs an existing file.
  const QString name = p.OpenFile(f.Owner(), Text(f, kind->titleText), QString(), Text(f, kind->filterText));
  if (name.isEmpty()) return false;
  const std::string carrier = name.toStdString();
  if (f.Model().Choice().copyContainer) {
    std::string copy;
    if (!MakeCopyName(carrier, copy)) {
      p.Message(f.Owner(), QApplication::applicationName(), Text(f, txt::kErrCannotOpen), BoxIcon::kError,
                BoxButtons::kOk);
      return false;
    }
    if (!CopyContainerFile(carrier, copy, f.Texts(), f.Owner())) return false;
  }
  f.Model().SetPath(carrier);
  c.carrierFormat = NewCarrierFormat(c.containerKind, carrier, c.carrierFormat);
  return true;
}

// The parameters page after measuring the carrier: its result (-1, 0 or 1;
// a failed measurement counts as back). On next the password, indexes and
// key choice are kept; otherwise the password is cleared.
int32_t NewSecretParamsStep(SecretChainView& f) {
  SecretChoice& c = f.Model().Choice();
  uint64_t capacity = 0;
  if (c.carrierFormat != zk::kFormatSecretFile) {
    StatusCode rc;
    CarrierVerdict carrier;
    {
      // The probe goes before any box is shown.
      zk::Held<zk::IKivSecret> probe;
      if (f.Driver()->CreateSecret(&probe) != zk::kOk || !probe)
        StartFailure(QApplication::applicationName(), "Can not create a new secret!", -6);
      const std::string path = f.Model().Path();
      const int32_t format = c.carrierFormat;
      rc = WaitRun(MainWindowCaption(), Text(f, txt::kPleaseWait), [&] {
        StatusCode r = probe->GetCapacity(path.c_str(), format, &capacity);
        if (r != zk::kOk) carrier = CheckCarrier(probe, path, format);
        return r;
      });
    }
    if (carrier.Refused()) {
      ShowCarrierRefused(f, Text(f, txt::kCarrierCapacity), c.carrierFormat, carrier.variant);
      return kWizardBack;
    }
    // The carrier is measured as a file read whole: its file codes show the
    // file texts, kTooMuch the file of 2 GB or more.
    if (!ShowKeyStorageError(f.Owner(), f.Texts(), rc, Text(f, txt::kCarrierCapacity))) return kWizardBack;
  }
  TFormSecretParams page(f.Texts(), f.Driver(), c.keysCtrl, c.hashIndex, c.cipherIndex, capacity,
                         f.Owner());
  RunModal(&page);
  c.keysCtrl = page.keys;
  c.passwordMode = page.symmetric;
  WipePassword(f);
  if (page.result == kWizardNext) {
    c.hashIndex = page.hash;
    c.cipherIndex = page.cipher;
    c.password = page.password;
    c.keyList = page.keyList;
    c.keyIndex = page.keyIndex;
  }
  return page.result;
}

bool NewSecretCreateStep(SecretChainView& f) {
  SecretChoice& c = f.Model().Choice();
  NewSecretObject(f);
  zk::SecretParams p{};
  StatusCode rc = zk::kOk;
  if (c.passwordMode) {
    FillPasswordParams(p, c.contentKind, c.carrierFormat, c.hashIndex, c.cipherIndex, c.password);
  } else {
    rc = FillRsaParams(p, c.contentKind, c.carrierFormat, c.hashIndex, c.cipherIndex, c.keysCtrl,
                       c.keyList, c.keyIndex);
  }
  if (rc == zk::kOk) rc = f.Model().Create(p);
  zk::Wipe(&p, sizeof p);
  if (!ShowToolkitError(f.Owner(), f.Texts(), rc, Text(f, txt::kSecretCreateFailed))) {
    DropSecretObject(f);
    return false;
  }
  Post(f, chain::kShowNew);
  Post(f, chain::kAfterShow);
  return true;
}

int32_t NewSecretContainerPage(SecretChainView& f) {
  TContainerTypeForm page(f.Texts(), f.Model().Choice().containerKind, f.Model().Choice().copyContainer, f.Owner());
  RunModal(&page);
  f.Model().Choice().containerKind = page.kind;
  f.Model().Choice().copyContainer = page.makeCopy;
  return page.result;
}

namespace {

void OpenWizardStep(SecretChainView& f) {
  const SecretChoice& c = f.Model().Choice();
  TFormOpenWizard page(f.Texts(), c.containerKind, c.contentKind, c.version,
                       QString::fromStdString(f.Model().Path()), f.Owner());
  RunModal(&page);
  WipePassword(f);
  if (page.result == kWizardNext) {
    f.Model().Choice().password = page.password;
    Post(f, chain::kOpenSecret);
  } else {
    // A cancelled open releases the new secret at once.
    DropSecretObject(f);
  }
}

void OpenSecretStep(SecretChainView& f) {
  if (!f.Model().Secret()) return;
  const SecretChoice& c = f.Model().Choice();
  zk::SecretParams p{};
  p.contentType = uint8_t(c.contentKind);
  p.format = uint8_t(c.carrierFormat);
  const size_t n = std::min(c.password.size(), sizeof p.key);
  std::memcpy(p.key, c.password.data(), n);
  p.keyLength = uint16_t(n);
  WipePassword(f);
  StatusCode rc = f.Model().Open(p);
  zk::Wipe(&p, sizeof p);
  if (rc != zk::kOk) {
    if (c.passwordMode && rc == zk::kAccessDenied) {
      // The header did not open under this password: asked again, the
      // file kept.
      CurrentPrompter().Message(f.Owner(), MainWindowCaption(), Text(f, txt::kWrongPassword),
                                BoxIcon::kError, BoxButtons::kOk);
      Post(f, chain::kOpenWizard);
      return;
    }
    if (!c.passwordMode && rc == zk::kAccessDenied)
      CurrentPrompter().Message(f.Owner(), MainWindowCaption(), Text(f, txt::kNoKeyOpensSecret), BoxIcon::kError,
                                BoxButtons::kOk);
    else
      ShowToolkitError(f.Owner(), f.Texts(), rc, QString());
    DropSecretObject(f);
    return;
  }
  ShowContent(f, false);
  Post(f, chain::kAfterShow);
}

}  // namespace

int32_t NewCarrierFormat(int32_t containerKind, const std::string& path, int32_t current) {
  // The extension chooses among the kind's formats; a kind of one format
  // takes any extension; otherwise the format stays as it was.
  const zk::CarrierFormatRow* row = FormatOfPath(path);
  if (!row || row->kind != containerKind) row = zk::OnlyCarrierFormatOfKind(containerKind);
  return row ? row->format : current;
}

bool OpenKindsFromPath(const std::string& path, int32_t& kind, int32_t& format) {
  const zk::CarrierFormatRow* row = FormatOfPath(path);
  if (!row) return false;
  kind = row->kind;
  format = row->format;
  return true;
}

namespace {
void FillCommon(zk::SecretParams& p, int32_t contentKind, int32_t format, int32_t hash,
                int32_t cipher) {
  std::memset(&p, 0, sizeof p);
  p.contentType = uint8_t(contentKind);
  p.format = uint8_t(format);
  p.hashIndex = uint8_t(hash);
  p.cipherIndex = uint8_t(cipher);
  p.headerByte = 1;
}
}  // namespace

void FillPasswordParams(zk::SecretParams& p, int32_t contentKind, int32_t format, int32_t hash,
                        int32_t cipher, std::string& password) {
  FillCommon(p, contentKind, format, hash, cipher);
  const size_t n = std::min(password.size(), sizeof p.key);
  std::memcpy(p.key, password.data(), n);
  p.keyLength = uint16_t(n);
  zk::Wipe(password.data(), password.size());
  password.clear();
}

StatusCode FillRsaParams(zk::SecretParams& p, int32_t contentKind, int32_t format, int32_t hash,
                         int32_t cipher, zk::IKeysCtrl* keys, int32_t keyList, int32_t keyIndex) {
  FillCommon(p, contentKind, format, hash, cipher);
  p.flags = 1;
  if (!keys || keyList < 0 || keyIndex < 0) return zk::kAccessDenied;
  uint32_t length = 0;
  StatusCode rc = keys->GetPublicKeyBlob(p.key, keyList, uint32_t(keyIndex), &length);
  if (rc != zk::kOk) return rc;
  if (length > sizeof p.key) return zk::kOutOfRange;
  p.keyLength = uint16_t(length);
  return zk::kOk;
}

void SecretNewCommand(SecretChainView& f) {
  CloseShown(f);
  Post(f, chain::kSecretType);
}

void SecretOpenCommand(SecretChainView& f) {
  CloseShown(f);
  const QString name = CurrentPrompter().OpenFile(f.Owner(), Text(f, txt::kOpenSecretTitle), QString(), Text(f, txt::kOpenSecretFilter));
  if (!name.isEmpty()) OpenSecretPath(f, name.toStdString());
}

void OpenSecretPath(SecretChainView& f, const std::string& path) {
  NewSecretObject(f);
  int32_t kind = 0, format = 0;
  if (!OpenKindsFromPath(path, kind, format)) {
    CurrentPrompter().Message(f.Owner(), MainWindowCaption(), Text(f, txt::kCannotHoldSecret), BoxIcon::kWarning,
                              BoxButtons::kOk);
    DropSecretObject(f);
    return;
  }
  int32_t version = 0, content = 0, keyKind = 0;
  zk::IKivSecret* secret = f.Model().Secret();
  CarrierVerdict carrier;
  StatusCode rc = WaitRun(MainWindowCaption(), Text(f, txt::kPleaseWait), [&] {
    StatusCode r = secret->Probe(path.c_str(), format, &version, &content, &keyKind);
    if (r != zk::kOk && format != zk::kFormatSecretFile) carrier = CheckCarrier(secret, path, format);
    return r;
  });
  // Told before any password is asked: a carrier that cannot hold a secret
  // at all, hidden bytes that are no secret, or too few hidden bytes for one.
  if (carrier.Refused()) {
    ShowCarrierRefused(f, MainWindowCaption(), format, carrier.variant);
    DropSecretObject(f);
    return;
  }
  if (rc == zk::kNoMessages || carrier.NothingHidden()) {
    CurrentPrompter().Message(f.Owner(), MainWindowCaption(), Text(f, txt::kNoSecretFound),
                              BoxIcon::kInformation, BoxButtons::kOk);
    DropSecretObject(f);
    return;
  }
  // A prefix that is short, missing or too large does not end the open: it
  // goes on as a message under a password, and the open tells the rest.
  if (rc == zk::kInvalidFormat || rc == zk::kNotFound || rc == zk::kTooMuch) {
    version = 1, content = zk::kContentMessage, keyKind = 0;
  } else if (!ShowToolkitError(f.Owner(), f.Texts(), rc, Text(f, txt::kSecretReadFailed))) {
    DropSecretObject(f);
    return;
  }
  f.Model().Choice().containerKind = kind;
  f.Model().Choice().carrierFormat = format;
  f.Model().Choice().contentKind = content;
  f.Model().SetPath(path);
  f.Model().Choice().version = version;
  f.Model().Choice().passwordMode = keyKind == 0;
  if (f.Model().Choice().passwordMode) {
    Post(f, chain::kOpenWizard);
  } else if (OpenKeyStorage(f.Owner(), f.Texts(), f.Driver(), f.Model().Choice().keysCtrl)) {
    Post(f, chain::kOpenSecret);
  } else {
    DropSecretObject(f);
  }
}

void NewSecretInCarrier(SecretChainView& f, const std::string& carrier) {
  int32_t kind = 0, format = 0;
  if (!OpenKindsFromPath(carrier, kind, format) || kind == zk::kContainerSecretFile) return;
  f.Model().Choice().containerKind = kind;
  f.Model().Choice().carrierFormat = format;
  // The secret goes into the file itself; no copy is made first.
  f.Model().SetPath(carrier);
  for (;;) {
    TFormSecretType type(f.Texts(), f.Model().Choice().contentKind, f.Owner());
    RunModal(&type);
    f.Model().Choice().contentKind = type.kind;
    if (type.result != kWizardNext) return;
    const int r = NewSecretParamsStep(f);
    if (r == kWizardNext) {
      Post(f, chain::kCreate);
      return;
    }
    if (r != kWizardBack) return;
  }
}

void ShowSecretProperties(WindowContext& f) {
  zk::IKivSecret* secret = f.Model().Secret();
  if (!secret) return;
  zk::SecretProperties props{};
  if (!ShowToolkitError(f.Owner(), f.Texts(), secret->GetProperties(&props),
                        PlainMenuText(GetResText(f.Texts(), txt::kMenuSecretProperties))))
    return;
  TFormSecretProperties dialog(f.Texts(), QString::fromStdString(f.Model().Path()), props, f.Owner(),
                               f.Model().Choice().carrierFormat == zk::kFormatSecretFile);
  RunModal(&dialog);
}

bool RunSecretChainMessage(SecretChainView& f, uint32_t message) {
  switch (message) {
    case chain::kSecretType: {
      TFormSecretType page(f.Texts(), f.Model().Choice().contentKind, f.Owner());
      RunModal(&page);
      f.Model().Choice().contentKind = page.kind;
      if (page.result == kWizardNext) Post(f, chain::kContainerType);
      return true;
    }
    case chain::kContainerType: {
      const int32_t result = NewSecretContainerPage(f);
      if (result == kWizardBack) Post(f, chain::kSecretType);
      if (result == kWizardNext) Post(f, chain::kFileStep);
      return true;
    }
    case chain::kFileStep:
      Post(f, NewSecretFileStep(f) ? chain::kParams : chain::kContainerType);
      return true;
    case chain::kParams: {
      const int32_t result = NewSecretParamsStep(f);
      if (result == kWizardNext) Post(f, chain::kCreate);
      if (result == kWizardBack) Post(f, chain::kContainerType);
      return true;
    }
    case chain::kCreate:
      NewSecretCreateStep(f);
      return true;
    case chain::kShowNew:
      ShowContent(f, true);
      return true;
    case chain::kOpenWizard:
      OpenWizardStep(f);
      return true;
    case chain::kOpenSecret:
      OpenSecretStep(f);
      return true;
    default:
      return false;
  }
}

void NewSafeWithNames(SecretChainView& f, std::vector<std::string> names) {
  f.Model().Choice().contentKind = zk::kContentSafe;
  for (;;) {
    if (NewSecretContainerPage(f) != kWizardNext) return;
    if (!NewSecretFileStep(f)) continue;
    const int32_t r = NewSecretParamsStep(f);
    if (r == kWizardCancel) return;
    if (r == kWizardNext) break;
  }
  if (!NewSecretCreateStep(f)) return;
  // The new content waits to be shown (the create step has posted it).
  zk::Held<zk::ISafe> safe(QueryToolkitInterface<zk::ISafe>(f.Model().Content(), zk::id::KivISafe));
  if (!safe) return;
  const SafeTreeResult r = AddPathsToSafe(safe, f.Texts(), names, CompressedExtensions(f.Params()),
                                          Text(f, txt::kAddFiles));
  ShowSafeBatch(f, r, txt::kAddFiles, false);
}

}  // namespace kiv
