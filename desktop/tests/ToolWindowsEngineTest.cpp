// The key, signature and clipboard windows on the real engine from the
// program folder: a text encoded to the clipboard and decoded back; a key
// pair made in the key storage window, a file signed with it and checked.
// Key tests are skipped while the engine has no key storage (-6).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "desktop/ClipboardCoderUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/KeyStorageUnit.h"
#include "desktop/OpenKeyStorageUnit.h"
#include "desktop/SignUnit.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakePrompter.h"
#include "kvSafeDriver.h"
#include "desktop/ReplaceAndKeyTextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/zk5Base.hpp"
#include "ToolkitObject.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5main.h"

namespace {

struct Engine : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    ASSERT_TRUE(zktest::LoadToolkit("kiv_safe"));
    driver = zktest::Create<zk::ISafeDriverApp>(zk::id::KivSafeDriverApp, zk::id::KivISafeDriverApp);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->Start(), 0);
    ASSERT_EQ(driver->GetTextRes(&texts), 0);
  }
  void TearDown() override {
    if (texts) texts->Release();
    if (driver) driver->Release();
  }
  zk::ISafeDriverApp* driver = nullptr;
  zk::ITextRes* texts = nullptr;
  desktoptest::FakePrompter prompter;
};

TEST_F(Engine, ClipboardRoundTrip) {
  kiv::TFormClipboardCoder form(texts, driver);
  const QString text = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e,\nworld");
  form.MemoText->setPlainText(text);
  form.LabeledEditPass->setText("clip pass");
  form.BitBtnEncodeClick();
  ASSERT_TRUE(prompter.Calls().empty());
  QString armoured = QApplication::clipboard()->text();
  EXPECT_FALSE(armoured.isEmpty());
  EXPECT_FALSE(armoured.contains("world"));
  form.MemoText->clear();
  form.BitBtnDecodeClick();
  EXPECT_TRUE(prompter.Calls().empty());
  EXPECT_EQ(form.MemoText->toPlainText(), text);
  // Another password leaves the memo and says that the password does not
  // open the text; the password is selected to be typed again, and the
  // right one then decodes.
  form.MemoText->setPlainText("kept");
  form.LabeledEditPass->setText("wrong");
  form.BitBtnDecodeClick();
  EXPECT_EQ(form.MemoText->toPlainText(), "kept");
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, kiv::GetResText(texts, kiv::txt::kCoderPasswordWrong));
  EXPECT_FALSE(prompter.Calls()[0].text.isEmpty());
  EXPECT_EQ(prompter.Calls()[0].icon, kiv::BoxIcon::kError);
  EXPECT_EQ(form.LabeledEditPass->selectedText(), "wrong");
  form.LabeledEditPass->setText("clip pass");
  form.BitBtnDecodeClick();
  EXPECT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(form.MemoText->toPlainText(), text);
}

TEST_F(Engine, KeyPairMadeInTheWindowSignsAndChecksAFile) {
  zktest::TempDir dir;
  zk::IAppParam* params = nullptr;
  ASSERT_EQ(driver->GetAppParam(&params), 0);
  // The storage of this test lives in its own folder (not saved to the file).
  params->SetString("key_storage", dir.File("keys.dat").c_str());
  params->Release();
  zk::IKeysCtrl* keys = nullptr;
  StatusCode r = driver->GetKeysCtrl(&keys);
  if (r == zk::kNotFound) GTEST_SKIP() << "the engine has no key storage yet (GetKeysCtrl gives -6)";
  ASSERT_EQ(r, 0);
  ASSERT_EQ(keys->Open("storage pass"), 0);
  {
    kiv::TFormKeyStorage form(texts, keys);
    QTimer::singleShot(0, [] {
      auto* d = qobject_cast<kiv::TFormRSAKeyParam*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->LabeledEditName->setText("Anna");
      d->LabeledEditForname->setText("Berg");
      d->ComboBoxBits->setCurrentIndex(0);
      d->BitBtnAccept->click();
    });
    form.mnCreatePrivateKeyClick();
    ASSERT_EQ(form.ListViewKeys->topLevelItemCount(), 1);
    EXPECT_EQ(form.ListViewKeys->topLevelItem(0)->text(0), "Anna Berg");
    EXPECT_EQ(form.ListViewKeys->topLevelItem(0)->text(2), "512");
  }
  {
    // A message sealed to the new pair (the new-secret wizard's RSA road:
    // the public blob of the chosen key in the parameters) opens again.
    zk::SecretParams p{};
    p.contentType = zk::kContentMessage;
    p.flags = 1;
    p.format = zk::kFormatSecretFile;
    p.hashIndex = 2;
    p.cipherIndex = 1;
    p.headerByte = 1;
    uint32_t length = 0;
    ASSERT_EQ(keys->GetPublicKeyBlob(p.key, 1, 0, &length), 0);
    p.keyLength = uint16_t(length);
    std::string path = dir.File("sealed.kvs");
    zk::IKivSecret* secret = nullptr;
    ASSERT_EQ(driver->CreateSecret(&secret), 0);
    zk::IBase* content = nullptr;
    ASSERT_EQ(secret->Create(path.c_str(), &p, &content), 0);
    auto* message = kiv::QueryToolkitInterface<zk::IMessage>(content, zk::id::KivIMessage);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->SetText("for Anna only"), 0);
    message->Release();
    content->Release();
    secret->Release();
    secret = nullptr;  // an out-parameter releases what it holds
    zk::SecretParams open{};
    open.format = zk::kFormatSecretFile;
    ASSERT_EQ(driver->CreateSecret(&secret), 0);
    content = nullptr;
    ASSERT_EQ(secret->Open(path.c_str(), &open, &content), 0);
    message = kiv::QueryToolkitInterface<zk::IMessage>(content, zk::id::KivIMessage);
    ASSERT_NE(message, nullptr);
    char* text = nullptr;
    EXPECT_EQ(message->GetText(&text), 0);
    EXPECT_STREQ(text, "for Anna only");
    zk_free(text);
    message->Release();
    content->Release();
    secret->Release();
  }
  std::string file = dir.File("report.final.txt");
  zktest::WriteFile(file, {'d', 'a', 't', 'a'});
  {
    kiv::TFormSignCreate form(texts, keys);
    prompter.AnswerPath(QString::fromStdString(file));
    form.SpeedButtonFileSelectClick();
    EXPECT_EQ(form.LabeledEditFileSign->text().toStdString(), dir.File("report.kvg"));
    form.BitBtnCreateClick();
    EXPECT_EQ(prompter.Calls().back().text, kiv::GetResText(texts, kiv::txt::kSignatureCreated));
  }
  {
    kiv::TFormCheckSign form(texts, keys);
    prompter.AnswerPath(QString::fromStdString(dir.File("report.kvg")));
    ASSERT_TRUE(form.Start());
    prompter.AnswerPath(QString::fromStdString(file));
    form.BitBtnCheckClick();
    EXPECT_TRUE(prompter.Calls().back().text.endsWith(kiv::GetResText(texts, kiv::txt::kSignatureMatches)));
    zktest::WriteFile(file, {'D', 'a', 't', 'a'});
    prompter.AnswerPath(QString::fromStdString(file));
    form.BitBtnCheckClick();
    EXPECT_TRUE(prompter.Calls().back().text.endsWith(kiv::GetResText(texts, kiv::txt::kSignatureDiffers)));
  }
  keys->Release();
}

}  // namespace

namespace {

// A key storage of its own in a temporary folder, opened, with one key pair.
struct KeyEngine : Engine {
  void SetUp() override {
    Engine::SetUp();
    zk::IAppParam* params = nullptr;
    ASSERT_EQ(driver->GetAppParam(&params), 0);
    params->SetString("key_storage", dir.File("keys.dat").c_str());
    params->Release();
    StatusCode r = driver->GetKeysCtrl(&keys);
    if (r == zk::kNotFound) GTEST_SKIP() << "the engine has no key storage yet (GetKeysCtrl gives -6)";
    ASSERT_EQ(r, 0);
  }
  void TearDown() override {
    if (keys) keys->Release();
    Engine::TearDown();
  }
  void MakePair() {
    ASSERT_EQ(keys->Open("storage pass"), 0);
    zk::KeyOwner owner{};
    std::strcpy(owner.name, "Anna");
    ASSERT_EQ(keys->GenerateKeyPair(&owner, 512), 0);
    ASSERT_EQ(keys->Save(), 0);
  }
  QString Q(const char* name) const { return QString::fromStdString(dir.File(name)); }
  QString Question(const char* name) const {
    return kiv::GetResText(texts, kiv::txt::kReplaceFileQuestion) + "\n" + Q(name) + "\n\n" +
           kiv::GetResText(texts, kiv::txt::kReplaceFileWarning);
  }
  std::vector<QString> Messages() const {
    std::vector<QString> out;
    for (const auto& c : prompter.Calls())
      if (c.kind == "message") out.push_back(c.text);
    return out;
  }
  zktest::TempDir dir;
  zk::IKeysCtrl* keys = nullptr;
};

// The signature window on the real engine: another existing file is
// replaced only after Yes; the signed file itself, also through a symbolic
// or hard link, is refused and keeps its 30,000 bytes. Check offers .kvg
// files.
TEST_F(KeyEngine, SignatureOverExistingFiles) {
  MakePair();
  const std::vector<uint8_t> content(30000, 'x');
  zktest::WriteFile(dir.File("data.bin"), content);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  zktest::WriteFile(dir.File("other.kvg"), old);
  ASSERT_EQ(symlink(dir.File("data.bin").c_str(), dir.File("link.kvg").c_str()), 0);
  ASSERT_EQ(link(dir.File("data.bin").c_str(), dir.File("hard.kvg").c_str()), 0);
  const QString refused = kiv::GetResText(texts, kiv::txt::kSignatureIsSignedFile);
  const QString created = kiv::GetResText(texts, kiv::txt::kSignatureCreated);
  ASSERT_FALSE(refused.isEmpty());
  const struct {
    const char* typed;
    kiv::BoxAnswer answer;
    std::vector<QString> messages;
    bool otherReplaced;
  } cases[] = {
      {"other.kvg", kiv::BoxAnswer::kNo, {Question("other.kvg")}, false},
      {"data.bin", kiv::BoxAnswer::kYes, {refused}, false},
      {"link.kvg", kiv::BoxAnswer::kYes, {refused}, false},
      {"hard.kvg", kiv::BoxAnswer::kYes, {refused}, false},
      {"other.kvg", kiv::BoxAnswer::kYes, {Question("other.kvg"), created}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    prompter.Clear();
    prompter.AnswerBox(c.answer);
    kiv::TFormSignCreate form(texts, keys);
    form.LabeledEditFile->setText(Q("data.bin"));
    form.LabeledEditFileSign->setText(Q(c.typed));
    form.BitBtnCreateClick();
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(zktest::ReadFile(dir.File("data.bin")), content);
    if (c.otherReplaced) {
      zk::Held<zk::IKeySign> sign(kiv::QueryToolkitInterface<zk::IKeySign>(keys, zk::id::KivIKeySign));
      EXPECT_EQ(sign->VerifyFile(dir.File("data.bin").c_str(), dir.File("other.kvg").c_str()), 0);
    } else {
      EXPECT_EQ(zktest::ReadFile(dir.File("other.kvg")), old);
    }
  }
  kiv::TFormCheckSign check(texts, keys);
  EXPECT_FALSE(check.Start());
  EXPECT_EQ(prompter.Calls().back().kind, "open");
  EXPECT_EQ(prompter.Calls().back().filter, "Kivora Signature (*.kvg)");
}

// A public key exported over an existing file: No keeps its bytes, Yes
// puts the 724-byte key file there.
TEST_F(KeyEngine, KeyExportOverAnExistingFile) {
  MakePair();
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  zktest::WriteFile(dir.File("anna.kvk"), old);
  kiv::SetOpenPgpProbe(nullptr);
  kiv::TFormKeyStorage form(texts, keys);
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(0));
  prompter.AnswerPath(Q("anna"));
  prompter.AnswerBox(kiv::BoxAnswer::kNo);
  form.mnSavePublicCompClick();
  EXPECT_EQ(zktest::ReadFile(dir.File("anna.kvk")), old);
  EXPECT_EQ(Messages(), std::vector<QString>({Question("anna.kvk")}));
  prompter.Clear();
  prompter.AnswerPath(Q("anna"));
  prompter.AnswerBox(kiv::BoxAnswer::kYes);
  form.mnSavePublicCompClick();
  EXPECT_EQ(zktest::ReadFile(dir.File("anna.kvk")).size(), 724u);
  EXPECT_EQ(Messages(), std::vector<QString>({Question("anna.kvk"), kiv::GetResText(texts, kiv::txt::kKeySaved)}));
  // The OpenPGP component is not built: its commands are off and say why.
  for (const char* name : {"mnPrivateImportPGP", "mnPrivateExportPGP", "tlbOpenPGP", "tlbSavePublicPGP"}) {
    QAction* a = form.findChild<QAction*>(name);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isEnabled()) << name;
    EXPECT_EQ(a->toolTip(), kiv::GetResText(texts, kiv::txt::kOpenPgpMissing)) << name;
  }
}

// The key storage's open: a wrong password is said so and asked again, the
// right one opens it.
TEST_F(KeyEngine, WrongStoragePasswordThenTheRightOne) {
  ASSERT_EQ(keys->Open("right"), 0);  // makes the storage file
  keys->Release();
  keys = nullptr;
  const QString wrong = kiv::GetResText(texts, kiv::txt::kStoragePasswordWrong);
  QTimer::singleShot(0, [this] {
    auto* d = qobject_cast<kiv::TFormOpenKeyStorage*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->LabeledEditPasswd->setText("wrong");
    QTimer::singleShot(0, [] {
      auto* again = qobject_cast<kiv::TFormOpenKeyStorage*>(QApplication::activeModalWidget());
      ASSERT_NE(again, nullptr);
      again->LabeledEditPasswd->setText("right");
      again->BitBtnApply->click();
    });
    d->BitBtnApply->click();
  });
  EXPECT_TRUE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  EXPECT_NE(keys, nullptr);
  EXPECT_EQ(Messages(), std::vector<QString>({wrong}));
  EXPECT_FALSE(wrong.isEmpty());
}

// Key files that do not load say why: a folder cannot be read, other bytes
// are no key file, a changed byte is damage, and a wrong password is asked
// again before the right one loads the pair.
TEST_F(KeyEngine, KeyFileFailuresOnRealFiles) {
  MakePair();
  ASSERT_EQ(keys->ExportPrivateKey(dir.File("pair.kvk").c_str(), "file pass", 0), 0);
  ASSERT_EQ(keys->ExportPublicPart(dir.File("public.kvk").c_str(), 0), 0);
  auto damaged = zktest::ReadFile(dir.File("public.kvk"));
  damaged[200] ^= 0x40;
  zktest::WriteFile(dir.File("damaged.kvk"), damaged);
  zktest::WriteFile(dir.File("text.kvk"), std::vector<uint8_t>(724, 't'));
  ASSERT_EQ(mkdir(dir.File("folder.kvk").c_str(), 0700), 0);
  auto T = [this](int32_t id) { return kiv::GetResText(texts, id); };
  const QString failed = T(kiv::txt::kKeyLoadFailed) + "\n";
  kiv::TFormKeyStorage form(texts, keys);
  form.SelectList(1);
  const std::pair<const char*, int32_t> cases[] = {
      {"folder.kvk", kiv::txt::kKeyFileUnreadable},
      {"text.kvk", kiv::txt::kNotAKeyFile},
      {"damaged.kvk", kiv::txt::kKeyFileDamaged},
      {"pair.kvk", kiv::txt::kKeyFileNeedsPassword},  // loaded as a public key: no password given
  };
  for (auto [name, reason] : cases) {
    SCOPED_TRACE(name);
    prompter.Clear();
    prompter.AnswerPath(Q(name));
    form.tlbOpenKeyFileClick();
    EXPECT_EQ(Messages(), std::vector<QString>({failed + T(reason)}));
  }
  EXPECT_EQ(keys->GetPublicKeyCount(), 0u);
  form.SelectList(0);
  prompter.Clear();
  prompter.AnswerPath(Q("pair.kvk"));
  kiv::PublishProgramObjects(driver, texts, nullptr);
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<kiv::TFormInputPass*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->LabeledEditPass->setText("wrong");
    QTimer::singleShot(0, [] {
      auto* again = qobject_cast<kiv::TFormInputPass*>(QApplication::activeModalWidget());
      ASSERT_NE(again, nullptr);
      again->LabeledEditPass->setText("file pass");
      again->BitBtnApply->click();
    });
    d->BitBtnApply->click();
  });
  form.mnLoadPrivateKeyClick();
  kiv::PublishProgramObjects(nullptr, nullptr, nullptr);
  EXPECT_EQ(Messages(), std::vector<QString>({T(kiv::txt::kKeyFilePasswordWrong), T(kiv::txt::kKeyLoaded)}));
  EXPECT_EQ(keys->GetPrivateKeyCount(), 2u);
}

}  // namespace
