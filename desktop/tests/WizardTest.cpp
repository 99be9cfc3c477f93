// The new-secret and open chains on the fake engine with scripted pages,
// the pages' own rules, the carrier copy and the password generator.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "desktop/CommonUnit.h"
#include "desktop/CopyContainerUnit.h"
#include "desktop/KivEvent.h"
#include "desktop/MainFormUnit.h"
#include "desktop/ModalRun.h"
#include "desktop/NewSecretChainUnit.h"
#include "desktop/OpenWizardUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/PassGenUnit.h"
#include "desktop/ProgressUnit.h"
#include "desktop/SecretParamsUnit.h"
#include "desktop/SecretPropertiesUnit.h"
#include "desktop/SelectRSAUnit.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/PageScriptTestSupport.h"
#include "desktop/testing/FakeEngine.h"
#include "desktop/testing/FakeChainSecret.h"
#include "desktop/testing/FakePrompter.h"
#include "kvMessageSocket.h"
#include "tests/support/ZkTestSupport.h"

namespace fs = std::filesystem;

namespace {

// cipher.SetPassword for the quality gauge and the generator.
struct CipherLibrary : ::testing::Environment {
  // Loads the cipher toolkit once for the whole run. A failed assertion here makes gtest report
  // the environment setup as failed, so no test runs against a missing toolkit.
  void SetUp() override { ASSERT_TRUE(zktest::LoadToolkit("zk5cipher")); }
};
// Registering during static initialisation puts the environment in place before any test starts.
// gtest takes ownership of the object, and the returned pointer is kept only to give the call a
// place to go.
const auto* const kCipher = ::testing::AddGlobalTestEnvironment(new CipherLibrary);

using desktoptest::Page;
using zktest::ReadBytes;
using zktest::WriteBytes;
using desktoptest::PageScript;

using desktoptest::Click;
using desktoptest::Find;

// Selects a secret-type row and presses Next. In the records below, row 0 comes out as kind 1 and
// row 1 as kind 2, so the kind is the row plus one.
Page TypePage(int row) {
  return [row](QDialog* d) {
    Find<QListWidget>(d, "ListViewTypes")->setCurrentRow(row);
    Click(d, "BitBtnNext");
  };
}
// Selects a container row and sets the copy checkbox before pressing Next. Row 1 yields format 2
// and row 0 yields format 1 in the records the chain tests expect.
Page ContainerPage(int row, bool copy) {
  return [row, copy](QDialog* d) {
    Find<QListWidget>(d, "ListViewContTypes")->setCurrentRow(row);
    Find<QCheckBox>(d, "CheckBoxMakeCopy")->setChecked(copy);
    Click(d, "BitBtnNext");
  };
}
// Puts the same text into both password fields, so the page's match check passes. Each combo row
// maps to a code one higher: hash row 2 and cipher row 3 give hash 3 and cipher 4 in the first
// chain test.
Page ParamsPage(const QString& pw, int hashRow, int cipherRow) {
  return [=](QDialog* d) {
    Find<QLineEdit>(d, "EditPasswd")->setText(pw);
    Find<QLineEdit>(d, "EditPassConfirm")->setText(pw);
    Find<QComboBox>(d, "ComboBoxHash")->setCurrentIndex(hashRow);
    Find<QComboBox>(d, "ComboBoxCipher")->setCurrentIndex(cipherRow);
    Click(d, "BitBtnNext");
  };
}
// Presses a named button and does nothing else, for Back and Cancel steps. The name is captured as
// a pointer, so it must outlive the page; string literals do.
Page ButtonPage(const char* button) {
  return [button](QDialog* d) { Click(d, button); };
}

// The first callback always reports success. The second hands out the driver with one added
// reference, so each caller owns a reference it must release, and it returns 0 as its status.
kiv::EngineSource FakeSource(desktoptest::FakeDriver* driver) {
  return {[] { return true; },
          [driver](zk::IBase** out) {
            driver->AddRef();
            *out = driver;
            return 0;
          }};
}


// The 532-byte record written out by hand: kind, flags, format, hash,
// cipher, header byte 1, key length (little-endian), 4 reserved, the key.
std::vector<uint8_t> Record(uint8_t kind, uint8_t flags, uint8_t format, uint8_t hash,
                            uint8_t cipher, uint8_t header, const std::string& key) {
  // Starts all-zero, so bytes 8 to 11 and every byte after the key stay zero. For example,
  // Record(1,0,2,3,4,1,"pw1") sets bytes 0 to 5 to 1,0,2,3,4,1, byte 6 to 3 and byte 7 to 0, then
  // places "pw1" from byte 12.
  std::vector<uint8_t> r(532, 0);
  r[0] = kind, r[1] = flags, r[2] = format, r[3] = hash, r[4] = cipher, r[5] = header;
  r[6] = uint8_t(key.size()), r[7] = uint8_t(key.size() >> 8);
  std::memcpy(r.data() + 12, key.data(), key.size());
  return r;
}
std::vector<uint8_t> Bytes(const zk::SecretParams& p) {
  // Copies the raw struct, padding included. Vectors also compare by size, so equality with Record
  // also requires the struct to be exactly 532 bytes.
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  return std::vector<uint8_t>(b, b + sizeof p);
}

struct Chains : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    // The process id keeps concurrent runs of the suite out of each other's folders. The removal
    // clears whatever an earlier aborted run left behind.
    dir = fs::temp_directory_path() / ("kiv_wizard_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    driver = new desktoptest::FakeDriver();
    // Every secret the driver makes writes into the fixture's log. Tests read back from it the
    // created and opened records, the engine calls and how many secrets are still alive.
    driver->secretFactory = [this] { return new desktoptest::ChainSecret(&log); };
    form = std::make_unique<kiv::TMainForm>(std::vector<std::string>{});
    form->FormCreate(FakeSource(driver));
  }
  void TearDown() override {
    // The form goes first, so it drops its driver reference while the fixture's own reference
    // still keeps the driver alive.
    form.reset();
    driver->Release();
    fs::remove_all(dir);
  }
  // Lets the chain run until the script is used up and nothing is posted.
  void Run() {
    // Processes events until every scripted page has been consumed. The extra drains give events
    // posted by the last page, and events those post in turn, a chance to run before the
    // assertions.
    desktoptest::SpinUntil([this] { return script.pages.empty(); });
    for (int i = 0; i < 5; ++i) desktoptest::Drain();
  }
  std::string Path(const char* name) { return (dir / name).string(); }

  fs::path dir;
  desktoptest::SecretLog log;
  desktoptest::FakeDriver* driver;
  std::unique_ptr<kiv::TMainForm> form;
  desktoptest::FakePrompter prompter;
  PageScript script;
};

TEST_F(Chains, MessageInACopiedBmpGetsItsRecordByteForByte) {
  const std::string carrier = Path("x.bmp");
  WriteBytes(carrier, "BM original carrier bytes");
  WriteBytes(Path("copy x.bmp"), "an older copy");
  prompter.AnswerPath(QString::fromStdString(carrier));
  script.pages = {TypePage(0), ContainerPage(1, true), ParamsPage("pw1", 2, 3)};
  kiv::SecretNewCommand(*form);
  Run();
  ASSERT_EQ(log.created.size(), 1u);
  // Tracing the script: type row 0 gives kind 1, container row 1 gives format 2, and hash row 2
  // and cipher row 3 give codes 3 and 4. Flags are 0, the header byte is 1, and the key is the
  // three bytes of pw1.
  EXPECT_EQ(Bytes(log.created[0]), Record(1, 0, 2, 3, 4, 1, "pw1"));
  // The first engine call is a capacity check on the chosen carrier with format 2. The last call
  // is the create itself, on the carrier path.
  EXPECT_EQ(log.calls.front(), "capacity " + carrier + " 2");
  EXPECT_EQ(log.calls.back(), "create " + carrier);
  // The older copy stays; the new one is the next free name.
  EXPECT_EQ(ReadBytes(Path("copy x.bmp")), "an older copy");
  EXPECT_EQ(ReadBytes(Path("copy copy x.bmp")), "BM original carrier bytes");
  // Once created, the model keeps no typed password, but it still records the kind and the copy
  // choice.
  EXPECT_TRUE(form->Model().Choice().password.empty());
  EXPECT_EQ(form->Model().Kind(), kiv::OpenKind::kMessage);
  EXPECT_TRUE(form->Model().Choice().copyContainer);
  // A carrier secret ends with the carrier warning.
  EXPECT_EQ(script.seen, (std::vector<std::string>{"FormSecretType", "ContainerTypeForm",
                                                   "FormSecretParams", "FormWarning"}));
}

TEST_F(Chains, ParametersBackGoesToTheContainerPage) {
  // Two path answers are queued because the container page is passed twice. The model ends with
  // the second answer.
  prompter.AnswerPath(QString::fromStdString(Path("first")));
  prompter.AnswerPath(QString::fromStdString(Path("f")));
  script.pages = {TypePage(1), ContainerPage(0, false), ButtonPage("BitBtnPrev"),
                  ContainerPage(0, false), ParamsPage("", 0, 6)};
  kiv::SecretNewCommand(*form);
  Run();
  EXPECT_EQ(script.seen,
            (std::vector<std::string>{"FormSecretType", "ContainerTypeForm", "FormSecretParams",
                                      "ContainerTypeForm", "FormSecretParams"}));
  ASSERT_EQ(log.created.size(), 1u);
  // Type row 1 gives kind 2 and container row 0 gives format 1. The empty password gives a key
  // length of 0, and rows 0 and 6 give hash 1 and cipher 7.
  EXPECT_EQ(Bytes(log.created[0]), Record(2, 0, 1, 1, 7, 1, ""));
  // The name was given without an extension, so .kvs is appended to it.
  EXPECT_EQ(form->Model().Path(), Path("f.kvs"));
}

// A new secret file named over an existing one: asked once its extension
// is added; No keeps the old file and shows the dialog again, Yes takes it.
TEST_F(Chains, ANewSecretFileOverAnExistingOneIsAskedAbout) {
  WriteBytes(Path("f.kvs"), "an existing secret");
  // The expected question is text 2800, the full path with its added extension, an empty line,
  // then text 2801.
  const QString question = "T2800\n" + QString::fromStdString(Path("f.kvs")) + "\n\nT2801";
  for (kiv::BoxAnswer answer : {kiv::BoxAnswer::kNo, kiv::BoxAnswer::kYes}) {
    SCOPED_TRACE(answer == kiv::BoxAnswer::kYes ? "Yes" : "No");
    // Each answer gets a fresh form. The log and the prompter are reset too, so calls from the
    // previous round do not count toward this one.
    form.reset();  // a fresh window for each answer
    form = std::make_unique<kiv::TMainForm>(std::vector<std::string>{});
    form->FormCreate(FakeSource(driver));
    log.created.clear();
    log.calls.clear();
    prompter.Clear();
    prompter.AnswerPath(QString::fromStdString(Path("f")));
    prompter.AnswerBox(answer);
    // Only No brings the save dialog back, so only that round needs a second path answer.
    if (answer == kiv::BoxAnswer::kNo) prompter.AnswerPath(QString::fromStdString(Path("g")));
    script.pages = {TypePage(1), ContainerPage(0, false), ParamsPage("", 0, 6)};
    kiv::SecretNewCommand(*form);
    Run();
    std::vector<QString> asked;
    // Keeps only the prompter's message calls. The first of them must be the overwrite question.
    for (const auto& c : prompter.Calls())
      if (c.kind == "message") asked.push_back(c.text);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], question);
    EXPECT_EQ(form->Model().Path(), Path(answer == kiv::BoxAnswer::kYes ? "f.kvs" : "g.kvs"));
    EXPECT_EQ(ReadBytes(Path("f.kvs")), "an existing secret");  // the fake engine writes nothing
  }
}

TEST_F(Chains, OpenOfAnUnknownExtensionWarnsAndKeepsNoSecret) {
  // .tif has no entry in the extension table, so the path is refused before any secret is made.
  kiv::OpenSecretPath(*form, Path("picture.tif"));
  Run();
  ASSERT_FALSE(prompter.Calls().empty());
  EXPECT_EQ(prompter.Calls().back().text, "T801");
  EXPECT_EQ(form->Model().Secret(), nullptr);
  // No secret object may remain alive after the refusal.
  EXPECT_EQ(log.alive, 0);
}

TEST_F(Chains, TextWithoutASecretAsksThePasswordOfAMessage) {
  // The probe reports an invalid format with content 3 for a .txt file. The chain takes this as a
  // message that needs a password, not as a failure.
  log.probeResult = zk::kInvalidFormat;
  log.probeContent = 3;
  script.pages = {[](QDialog* d) {
    Find<QLineEdit>(d, "LabeledEditPasswd")->setText("abc");
    // Emitting returnPressed instead of clicking Next checks that Enter in the password field
    // moves the wizard on.
    emit Find<QLineEdit>(d, "LabeledEditPasswd")->returnPressed();
  }};
  kiv::OpenSecretPath(*form, Path("note.txt"));
  Run();
  EXPECT_EQ(script.seen, std::vector<std::string>{"FormOpenWizard"});
  ASSERT_EQ(log.opened.size(), 1u);
  // An opened .txt record has format 16, with hash, cipher and header all 0, and carries the three
  // bytes of abc.
  EXPECT_EQ(Bytes(log.opened[0]), Record(1, 0, 16, 0, 0, 0, "abc"));
  EXPECT_EQ(form->Memo().toPlainText(), "opened text");
  EXPECT_EQ(form->Model().Kind(), kiv::OpenKind::kMessage);
  EXPECT_TRUE(form->Model().Choice().password.empty());
}

TEST_F(Chains, CancelledOpenReleasesTheSecret) {
  // Cancel on the open wizard must leave no secret alive and must never reach the engine's open.
  script.pages = {ButtonPage("BitBtnCancel")};
  kiv::OpenSecretPath(*form, Path("a.kvs"));
  Run();
  EXPECT_EQ(form->Model().Secret(), nullptr);
  EXPECT_EQ(log.alive, 0);
  EXPECT_TRUE(log.opened.empty());
}

TEST_F(Chains, RsaOpenWithoutAFittingKeyShows817) {
  // The probe reports key kind 1 and the open is refused. The chain then ends with text 817
  // instead of keeping a secret.
  log.probeKeyKind = 1;
  log.openResult = zk::kAccessDenied;
  // The added reference is the one handed to the model's choice, which leaves the driver's own
  // reference untouched.
  driver->keys->AddRef();
  form->Model().Choice().keysCtrl = driver->keys;
  kiv::OpenSecretPath(*form, Path("a.kvs"));
  Run();
  ASSERT_FALSE(prompter.Calls().empty());
  EXPECT_EQ(prompter.Calls().back().text, "T817");
  EXPECT_EQ(form->Model().Secret(), nullptr);
  EXPECT_EQ(log.alive, 0);
}

TEST_F(Chains, CommandLineFileIsOpenedAtStart) {
  // The program's first argument, quoted as a shell link would give it.
  const std::string path = Path("start.kvs");
  WriteBytes(path, "x");
  // The path is passed wrapped in double quotes. The probe call checked below shows that it
  // arrives without them.
  auto started = std::make_unique<kiv::TMainForm>(std::vector<std::string>{"\"" + path + "\""});
  started->FormCreate(FakeSource(driver));
  script.pages = {ButtonPage("BitBtnCancel")};
  // Showing the window is what starts the open of the command-line file. The scripted Cancel then
  // ends it.
  started->show();
  Run();
  EXPECT_EQ(script.seen, std::vector<std::string>{"FormOpenWizard"});
  EXPECT_EQ(log.calls.front(), "probe " + path + " 1");
  // This form is destroyed here, while the fixture still holds the driver, so it drops its
  // reference first.
  started.reset();
}

// The commands another process sends: names, then one command message.
void Send(kiv::TMainForm& form, const std::vector<std::string>& names, uint32_t command) {
  // Each record is posted rather than sent, so the form handles the names and then the command
  // from its event queue, in order.
  for (const auto& r : kiv::wm::CommandRecords(names, command))
    kiv::PostKivMessage(&form, r.message, r.wParam, r.lParam);
}

TEST_F(Chains, OpenFromAnotherProcessOpensTheFirstName) {
  script.pages = {[](QDialog* d) {
    Find<QLineEdit>(d, "LabeledEditPasswd")->setText("pw");
    Click(d, "BitBtnNext");
  }};
  WriteBytes(Path("a.kvs"), "a secret");
  // Two names are sent, but only the first is probed and opened.
  Send(*form, {Path("a.kvs"), Path("b c.bmp")}, kiv::wm::kOpen);
  Run();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"probe " + Path("a.kvs") + " 1",
                                                 "open " + Path("a.kvs")}));
  EXPECT_EQ(form->Model().Kind(), kiv::OpenKind::kMessage);
  EXPECT_EQ(form->Model().Path(), Path("a.kvs"));
  // With no name it does nothing.
  log.calls.clear();
  // An open with an empty name list makes no engine call and keeps the current secret's path.
  Send(*form, {}, kiv::wm::kOpen);
  Run();
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(form->Model().Path(), Path("a.kvs"));
}

TEST_F(Chains, NewSecretInAnMp3FromAnotherProcess) {
  const std::string carrier = Path("song.mp3");
  WriteBytes(carrier, "ID3 sound");
  // The copy option is on, yet no copy is made.
  form->Model().Choice().copyContainer = true;
  // No container page is scripted. For a carrier command the chain shows only type, parameters and
  // the warning.
  script.pages = {TypePage(0), ParamsPage("pw3", 1, 2)};
  Send(*form, {carrier, Path("other.bmp")}, kiv::wm::kNewInCarrier);
  Run();
  EXPECT_EQ(script.seen, (std::vector<std::string>{"FormSecretType", "FormSecretParams",
                                                   "FormWarning"}));
  // The .mp3 extension gives container kind 3 and format 33, as in the extension table test. Both
  // the capacity check and the create use format 33.
  EXPECT_EQ(form->Model().Choice().containerKind, 3);
  EXPECT_EQ(form->Model().Choice().carrierFormat, 33);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"capacity " + carrier + " 33", "create " + carrier}));
  ASSERT_EQ(log.created.size(), 1u);
  // Hash row 1 and cipher row 2 give hash 2 and cipher 3 in the record.
  EXPECT_EQ(Bytes(log.created[0]), Record(1, 0, 33, 2, 3, 1, "pw3"));
  EXPECT_FALSE(fs::exists(Path("copy song.mp3")));
  EXPECT_EQ(ReadBytes(carrier), "ID3 sound");
  EXPECT_EQ(form->Model().Kind(), kiv::OpenKind::kMessage);
  EXPECT_TRUE(form->Model().Choice().password.empty());
}

TEST_F(Chains, CarrierCommandLoopsBetweenTypeAndParameters) {
  // The upper-case .PNG still maps to format 3, as checked below.
  const std::string carrier = Path("pic.PNG");
  WriteBytes(carrier, "png");
  // Back from the parameters returns to the secret-type page; cancel there
  // clears the password and ends without a secret.
  script.pages = {TypePage(1), ButtonPage("BitBtnPrev"), TypePage(2),
                  [](QDialog* d) {
                    Find<QLineEdit>(d, "EditPasswd")->setText("typed");
                    Click(d, "BitBtnCancel");
                  }};
  Send(*form, {carrier}, kiv::wm::kNewInCarrier);
  Run();
  EXPECT_EQ(script.seen, (std::vector<std::string>{"FormSecretType", "FormSecretParams",
                                                   "FormSecretType", "FormSecretParams"}));
  // The second pass picked type row 2, so the content kind is 3: the last choice wins.
  EXPECT_EQ(form->Model().Choice().contentKind, 3);
  EXPECT_EQ(form->Model().Choice().carrierFormat, 3);
  EXPECT_TRUE(log.created.empty());
  // The password typed on the cancelled page does not survive in the model.
  EXPECT_TRUE(form->Model().Choice().password.empty());
  // The secret-type page cancelled ends the command at once.
  script.seen.clear();
  script.pages = {ButtonPage("BitBtnCancel")};
  log.calls.clear();
  // The same form takes a second command. Cancel on its first page shows no other page and makes
  // no engine call.
  Send(*form, {carrier}, kiv::wm::kNewInCarrier);
  Run();
  EXPECT_EQ(script.seen, std::vector<std::string>{"FormSecretType"});
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(Chains, AnOpenSentWhileAPageShowsWaitsForThePage) {
  const std::string other = Path("other.kvs");
  WriteBytes(other, "an existing secret");
  prompter.AnswerPath(QString::fromStdString(Path("new.kvs")));
  std::vector<size_t> callsWhilePageShown;
  script.pages = {TypePage(0), ContainerPage(0, false),
                  [&](QDialog* d) {
                    // Another process asks to open a secret meanwhile.
                    Send(*form, {other}, kiv::wm::kOpen);
                    desktoptest::Drain();
                    callsWhilePageShown.push_back(log.calls.size());
                    ParamsPage("pw", 1, 0)(d);
                  },
                  ButtonPage("BitBtnCancel")};
  kiv::SecretNewCommand(*form);
  Run();
  // The new secret goes where the user chose, and the open comes after it.
  EXPECT_EQ(callsWhilePageShown, std::vector<size_t>{0});
  // The create goes to the chosen path first. The queued open then probes other.kvs and shows its
  // wizard, where the last scripted Cancel ends it.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"create " + Path("new.kvs"), "probe " + other + " 1"}));
  EXPECT_EQ(ReadBytes(other), "an existing secret");
  EXPECT_EQ(script.seen.back(), "FormOpenWizard");
}

TEST(ChainTables, ExtensionsChooseContainerAndFormat) {
  struct Row {
    const char* path;
    int32_t kind, format;
  } rows[] = {{"a.kvs", 1, 1}, {"a.BMP", 2, 2}, {"a.png", 2, 3}, {"a.gif", 2, 5},
              {"a.jpeg", 2, 4}, {"a.jpg", 2, 4}, {"a.wav", 3, 32}, {"a.mp3", 3, 33},
              {"a.txt", 4, 16}, {"a.zip", 5, 48}, {"a.tif", 0, 0}, {"noext", 0, 0}};
  for (const Row& r : rows) {
    int32_t k = 0, f = 0;
    EXPECT_EQ(kiv::OpenKindsFromPath(r.path, k, f), r.kind != 0) << r.path;
    if (r.kind) {
      EXPECT_EQ(std::pair(k, f), std::pair(r.kind, r.format)) << r.path;
    }
  }
  // NewCarrierFormat takes a kind, a file name and the current format. A .JPEG for kind 2 gives 4,
  // while an unrecognised .tiff keeps the current 7.
  EXPECT_EQ(kiv::NewCarrierFormat(2, "x.JPEG", 0), 4);
  EXPECT_EQ(kiv::NewCarrierFormat(2, "x.tiff", 7), 7);
  // Kinds 4 and 5 take 16 and 48 whatever the extension is, as do the single-format kinds checked
  // below.
  EXPECT_EQ(kiv::NewCarrierFormat(4, "x.doc", 0), 16);
  EXPECT_EQ(kiv::NewCarrierFormat(5, "x.jar", 0), 48);
  EXPECT_EQ(kiv::NewCarrierFormat(3, "x.wav", 0), 32);
  // A file of another kind's extension: a kind of one format still takes
  // it, the others keep the format they had.
  EXPECT_EQ(kiv::NewCarrierFormat(1, "x.bmp", 0), 1);
  EXPECT_EQ(kiv::NewCarrierFormat(4, "x.zip", 0), 16);
  EXPECT_EQ(kiv::NewCarrierFormat(3, "x.bmp", 7), 7);
  EXPECT_EQ(kiv::NewCarrierFormat(2, "x.MP3", 7), 7);
  EXPECT_EQ(kiv::NewCarrierFormat(2, "x.Gif", 7), 5);
  // Kinds 0 and 6 match no case and keep the current format, 9.
  EXPECT_EQ(kiv::NewCarrierFormat(0, "x.bmp", 9), 9);
  EXPECT_EQ(kiv::NewCarrierFormat(6, "x.zip", 9), 9);
}

// Three key pairs and two public keys, each named by its list and index.
class KeysWithFive : public desktoptest::FakeKeysCtrl {
 public:
  // Three pair rows come before two public rows: rows 0 to 2 are pairs and rows 3 and 4 are
  // publics, as the selection test reads them.
  uint32_t GetPrivateKeyCount() override { return 3; }
  uint32_t GetPublicKeyCount() override { return 2; }
  StatusCode GetPrivateKeyInfo(uint32_t i, zk::KeyInfo* out) override { return Info("pair", i, out); }
  StatusCode GetPublicKeyInfo(uint32_t i, zk::KeyInfo* out) override { return Info("pub", i, out); }
  // Records which list and index were asked for. It always writes four bytes and length 4,
  // whatever blobResult returns.
  StatusCode GetPublicKeyBlob(void* blob, int32_t isPair, uint32_t index, uint32_t* len) override {
    blobAsked = {isPair, int32_t(index)};
    std::memcpy(blob, "BLOB", 4);
    *len = 4;
    return blobResult;
  }
  std::pair<int32_t, int32_t> blobAsked{-1, -1};
  StatusCode blobResult = 0;

 private:
  static StatusCode Info(const char* kind, uint32_t i, zk::KeyInfo* out) {
    *out = {};
    std::snprintf(out->owner.name, 33, "%s%u", kind, i);
    std::strcpy(out->owner.secondName, "Second");
    std::strcpy(out->owner.country, "Land");
    std::strcpy(out->owner.city, "Town");
    out->bits = 2048;
    return 0;
  }
};

TEST(Pages, SelectRsaSecondPublicKeyOfFiveRows) {
  desktoptest::App();
  auto* keys = new KeysWithFive();
  kiv::TFormSelectRSA d(nullptr, keys);
  // Three pairs plus two public keys give five rows.
  ASSERT_EQ(d.ListViewKeys->topLevelItemCount(), 5);
  // Row 4 is the second public key. Its first column joins the name with the second name, country
  // and city.
  EXPECT_EQ(d.ListViewKeys->topLevelItem(4)->text(0), "pub1 Second, Land, Town");
  // 2048 bits are shown with a space as the thousands separator.
  EXPECT_EQ(d.ListViewKeys->topLevelItem(0)->text(1), "2 048");
  d.BitBtnAccept->click();  // nothing selected: nothing happens
  EXPECT_FALSE(d.accepted);
  d.ListViewKeys->setCurrentItem(d.ListViewKeys->topLevelItem(4));
  d.BitBtnAccept->click();
  EXPECT_TRUE(d.accepted);
  // Row 4 is reported as list 0, index 1. Row 2, the third pair, is reported below as list 1,
  // index 2.
  EXPECT_EQ(d.keyList, 0);
  EXPECT_EQ(d.keyIndex, 1);
  d.ListViewKeys->setCurrentItem(d.ListViewKeys->topLevelItem(2));
  d.BitBtnAccept->click();
  EXPECT_EQ(std::pair(d.keyList, d.keyIndex), std::pair(1, 2));
  // Enter on the list accepts on the release of a press the list saw: the
  // release of the Enter that accepted the key storage's password does not.
  kiv::TFormSelectRSA e(nullptr, keys);
  e.ListViewKeys->setCurrentItem(e.ListViewKeys->topLevelItem(1));
  auto key = [&](QEvent::Type type) {
    QKeyEvent k(type, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(e.ListViewKeys, &k);
  };
  e.show();
  // A release with no press the list saw does not accept.
  key(QEvent::KeyRelease);
  EXPECT_FALSE(e.accepted);
  // The press is the list's own: it does not press the default button
  // (Cancel, the first made), which would close the dialog unchosen.
  key(QEvent::KeyPress);
  EXPECT_TRUE(e.isVisible());
  key(QEvent::KeyRelease);
  EXPECT_TRUE(e.accepted);
  EXPECT_EQ(e.result(), QDialog::Accepted);
  EXPECT_EQ(std::pair(e.keyList, e.keyIndex), std::pair(1, 1));
  keys->Release();
}

TEST(Pages, RsaRecordTakesTheCheckedPublicKeyBlob) {
  auto* keys = new KeysWithFive();
  zk::SecretParams p{};
  // Gives kind 3, flags 1, format 48, hash 2, cipher 5 and header 1, with the four-byte blob as
  // the key. blobAsked shows that list 0 and index 1 reached the key control unchanged.
  ASSERT_EQ(kiv::FillRsaParams(p, 3, 48, 2, 5, keys, 0, 1), 0);
  EXPECT_EQ(Bytes(p), Record(3, 1, 48, 2, 5, 1, "BLOB"));
  EXPECT_EQ(keys->blobAsked, std::pair(0, 1));
  keys->blobResult = zk::kOutOfRange;
  // A failure code from the blob call comes back unchanged.
  EXPECT_EQ(kiv::FillRsaParams(p, 3, 48, 2, 5, keys, 0, 1), zk::kOutOfRange);
  // Without a key control the call returns a nonzero status.
  EXPECT_NE(kiv::FillRsaParams(p, 3, 48, 2, 5, nullptr, 0, 1), 0);
  keys->Release();
}

void Type(QLineEdit* e, const QString& text) {
  // Sends only key presses, each carrying the character as the event's text. The line edit
  // therefore applies its length limit as it would to typing, which setText would bypass.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(e, &press);
  }
}

struct ParamsPage : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    driver = new desktoptest::FakeDriver();
    driver->Start();
  }
  void TearDown() override { driver->Release(); }
  desktoptest::FakeDriver* driver;
  desktoptest::FakePrompter prompter;
};

TEST_F(ParamsPage, FiftySeventhCharacterCannotBeTyped) {
  kiv::TFormSecretParams page(driver->texts, driver, nullptr, 2, 1, 0);
  Type(page.EditPasswd, QString(60, 'k'));
  // Sixty characters typed, fifty-six kept.
  EXPECT_EQ(page.EditPasswd->text().size(), 56);
  Type(page.EditPassConfirm, QString(57, 'k'));
  EXPECT_EQ(page.EditPassConfirm->text().size(), 56);
  // A capacity of 0 keeps the capacity label hidden. The next test shows 1234567 displayed with
  // grouping.
  EXPECT_FALSE(page.LabelCapNumber->isVisibleTo(&page));
}

TEST_F(ParamsPage, MismatchShows611AndThePageStays) {
  // Hash 4 and cipher 7 select combo indices 3 and 6, one below each code.
  kiv::TFormSecretParams page(driver->texts, driver, nullptr, 4, 7, 1234567);
  EXPECT_EQ(page.ComboBoxHash->currentIndex(), 3);
  EXPECT_EQ(page.ComboBoxCipher->currentIndex(), 6);
  EXPECT_EQ(page.LabelCapNumber->text(), "1 234 567");
  page.show();
  page.EditPasswd->setText("Secret");
  page.EditPassConfirm->setText("secret");
  page.BitBtnNext->click();
  // Exactly one message: text 611 under caption 600, with the error icon.
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T611");
  EXPECT_EQ(prompter.Calls()[0].caption, "T600");
  EXPECT_EQ(prompter.Calls()[0].icon, kiv::BoxIcon::kError);
  EXPECT_TRUE(page.isVisible());
  // While the page stays open, its result remains the cancel value.
  EXPECT_EQ(page.result, kiv::kWizardCancel);
  EXPECT_EQ(page.EditPasswd->text(), "");  // emptied to type them again
  EXPECT_EQ(page.EditPassConfirm->text(), "");
  // RSA mode with no key chosen: text 1733, the page stays.
  page.RadioButtonRSAPass->setChecked(true);
  // The next click, with the RSA choice on and no key chosen, gives text 1733 and keeps the page
  // open.
  page.BitBtnNext->click();
  EXPECT_EQ(prompter.Calls().back().text, "T1733");
  EXPECT_TRUE(page.isVisible());
}

TEST(Pages, OpenWizardPicturesAndTexts) {
  desktoptest::App();
  int pic = -1;
  int32_t id = -1;
  // Secret kind 3 shows picture 2 and text 1003. The unknown kind 9 falls back to picture 0 and
  // text 1001, while ContainerKindShown gives 0 and 0 for it.
  kiv::TFormOpenWizard::SecretKindShown(3, pic, id);
  EXPECT_EQ(std::pair(pic, id), std::pair(2, 1003));
  kiv::TFormOpenWizard::ContainerKindShown(5, pic, id);
  EXPECT_EQ(std::pair(pic, id), std::pair(4, 1011));
  kiv::TFormOpenWizard::SecretKindShown(9, pic, id);
  EXPECT_EQ(std::pair(pic, id), std::pair(0, 1001));
  kiv::TFormOpenWizard::ContainerKindShown(9, pic, id);
  EXPECT_EQ(std::pair(pic, id), std::pair(0, 0));
  // Previous takes no password.
  desktoptest::FakeTextRes* texts = new desktoptest::FakeTextRes();
  // Container kind 5 gives label text 1011, matching ContainerKindShown(5), and 7 appears as the
  // version.
  kiv::TFormOpenWizard w(texts, 5, 3, 7, "/x/y.zip");
  EXPECT_EQ(w.LabeledEditVersion->text(), "7");
  EXPECT_EQ(w.LabelContType->text(), "T1011");
  w.LabeledEditPasswd->setText("pw");
  // Back returns kWizardBack and drops the typed password.
  w.BitBtnPrev->click();
  EXPECT_EQ(w.result, kiv::kWizardBack);
  EXPECT_TRUE(w.password.empty());
  texts->Release();
}

TEST(Pages, PropertiesFromAHandMadeRecord) {
  desktoptest::App();
  // 248 bytes laid out by hand: sizes at 0, 8, 16; cipher 24, hash 28,
  // flags 32; dates at 36 and 60; key information at 84 (name fields from
  // 112), key-found flag at 244.
  uint8_t raw[248] = {};
  // Copies in host byte order, as the struct will read it.
  auto put32 = [&](int at, uint32_t v) { std::memcpy(raw + at, &v, 4); };
  put32(0, 1234567);
  put32(8, 0);
  put32(16, 42);
  put32(24, 5);
  put32(28, 4);
  // Six 32-bit fields fill the first date from offset 36. The date row is checked against the
  // formatter applied to the same field.
  put32(36, 126), put32(40, 11), put32(44, 11), put32(48, 6), put32(52, 7), put32(56, 8);
  // The four name fields sit 33 bytes apart: 112, 145, 178 and 211.
  std::strcpy(reinterpret_cast<char*>(raw) + 112, "Ann");
  std::strcpy(reinterpret_cast<char*>(raw) + 145, "Lee");
  std::strcpy(reinterpret_cast<char*>(raw) + 178, "Land");
  std::strcpy(reinterpret_cast<char*>(raw) + 211, "Town");
  zk::SecretProperties p;
  std::memcpy(&p, raw, sizeof p);
  desktoptest::FakeTextRes* texts = new desktoptest::FakeTextRes();
  auto rows = kiv::SecretPropertyRows(texts, "/s/a.kvs", p);
  // Without the RSA flag there are eight rows.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], std::pair(QString("T1100"), QString("/s/a.kvs")));
  EXPECT_EQ(rows[1].second, "1 234 567");
  EXPECT_EQ(rows[2].second, "0");
  EXPECT_EQ(rows[3].second, "42");
  EXPECT_EQ(rows[4].second, kiv::FormatTmDateTime(texts, p.created));
  // Cipher 5 and hash 4 come out as texts 610 and 609, the same as the name tables at the end of
  // the file.
  EXPECT_EQ(rows[6].second, "T610");
  EXPECT_EQ(rows[7].second, "T609");
  // A secret file has no carrier to fill: no number, the words.
  EXPECT_EQ(kiv::SecretPropertyRows(texts, "/s/a.kvs", p, true)[2].second, "T2951");
  // Flag 1, cipher 7 and key-found 1 give three more rows. Row 6 joins RSA with the name for code
  // 7.
  put32(32, 1);
  put32(24, 7);
  put32(244, 1);
  std::memcpy(&p, raw, sizeof p);
  rows = kiv::SecretPropertyRows(texts, "/s/a.kvs", p);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[6].second, "RSA + CAST-128");
  // The owner row joins the first two name fields with a space. The next row joins country and
  // city with a comma.
  EXPECT_EQ(rows[8], std::pair(QString("T1122"), QString("Ann Lee")));
  EXPECT_EQ(rows[9].second, "Land, Town");
  // Key-found 1 gives text 1123 and 0 gives text 1124. An empty path does not change that row.
  EXPECT_EQ(rows[10].second, "T1123");
  put32(244, 0);
  std::memcpy(&p, raw, sizeof p);
  EXPECT_EQ(kiv::SecretPropertyRows(texts, "", p)[10].second, "T1124");
  kiv::TFormSecretProperties d(texts, "/s/a.kvs", p);
  // The dialog lists the same eleven rows.
  EXPECT_EQ(d.ListViewProps->topLevelItemCount(), 11);
  texts->Release();
}

struct CarrierCopy : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    dir = fs::temp_directory_path() / ("kiv_copy_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    source = (dir / "a.bmp").string();
    // The content is 3 MiB plus 17 bytes. i*7 alone repeats every 256 bytes, and adding i>>11
    // shifts the pattern every 2048 bytes, so a misplaced block would not compare equal.
    content.resize(3 * 1048576 + 17);
    for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 + (i >> 11));
    WriteBytes(source, content);
  }
  void TearDown() override {
    // Resets the read hook, so later tests use the real read.
    kiv::SetCopyReadForTests({});
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string source, content;
  desktoptest::FakePrompter prompter;
};

TEST_F(CarrierCopy, NameSequenceSkipsTakenNamesAndNeverTruncates) {
  WriteBytes((dir / "copy a.bmp").string(), "kept");
  std::string name;
  // The existing copy is kept and the next name is chosen. That name is created empty, so the
  // following call moves on to a third copy prefix.
  ASSERT_TRUE(kiv::MakeCopyName(source, name));
  EXPECT_EQ(name, (dir / "copy copy a.bmp").string());
  EXPECT_EQ(ReadBytes((dir / "copy a.bmp").string()), "kept");
  EXPECT_EQ(fs::file_size(name), 0u);
  ASSERT_TRUE(kiv::MakeCopyName(source, name));
  EXPECT_EQ(name, (dir / "copy copy copy a.bmp").string());
  // A folder nobody can write into: the bounded search fails.
  EXPECT_FALSE(kiv::MakeCopyName((dir / "no such folder" / "a.bmp").string(), name));
}

TEST_F(CarrierCopy, CopyKeepsBytesTimeAndMode) {
  ::chmod(source.c_str(), 0640);
  struct timespec t[2] = {{1000000000, 0}, {1100000000, 0}};
  ::utimensat(AT_FDCWD, source.c_str(), t, 0);
  std::string target;
  ASSERT_TRUE(kiv::MakeCopyName(source, target));
  ASSERT_TRUE(kiv::CopyContainerFile(source, target, nullptr));
  EXPECT_EQ(ReadBytes(target), content);
  struct stat st{};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
  // A successful copy shows no message.
  EXPECT_TRUE(prompter.Calls().empty());
}

TEST_F(CarrierCopy, ReadErrorFailsWith911AndNoTarget) {
  int calls = 0;
  kiv::SetCopyReadForTests([&](int fd, void* b, unsigned long n) -> long {
    // Fails the second read, after one read has succeeded. The copy must then remove its partial
    // target and show exactly one error box.
    if (++calls == 2) return -1;
    return long(::read(fd, b, n));
  });
  std::string target;
  ASSERT_TRUE(kiv::MakeCopyName(source, target));
  EXPECT_FALSE(kiv::CopyContainerFile(source, target, nullptr));
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].icon, kiv::BoxIcon::kError);
}

TEST_F(CarrierCopy, CancelMidCopyLeavesNoTarget) {
  int calls = 0;
  kiv::SetCopyReadForTests([&](int fd, void* b, unsigned long n) -> long {
    if (++calls == 2) {
      // Press Cancel in the progress window and wait until it took.
      QMetaObject::invokeMethod(qApp, [] {
        if (auto* w = kiv::ShownProgressWindow()) w->SpeedButtonCancel->click();
      });
      for (int i = 0; i < 5000 && !kiv::ProgressCancelled(); ++i) ::usleep(1000);
    }
    return long(::read(fd, b, n));
  });
  std::string target;
  ASSERT_TRUE(kiv::MakeCopyName(source, target));
  EXPECT_FALSE(kiv::CopyContainerFile(source, target, nullptr));
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(CarrierCopy, UnreadableSourceRemovesTheEmptyCopyName) {
  std::string target;
  // A name is reserved even though the source does not exist. The failing copy must then remove
  // that empty file.
  ASSERT_TRUE(kiv::MakeCopyName((dir / "gone.bmp").string(), target));
  EXPECT_FALSE(kiv::CopyContainerFile((dir / "gone.bmp").string(), target, nullptr));
  EXPECT_FALSE(fs::exists(target));
}

TEST(Generator, SizeClampTable) {
  struct Row {
    const char* text;
    int size;
  } rows[] = {{"99", 56}, {"56", 56}, {"57", 56}, {"0", 1}, {"ab", 1}, {"", 1}, {"7", 7}, {"-3", 1}};
  for (const Row& r : rows) EXPECT_EQ(kiv::ClampPasswordSize(r.text), r.size) << r.text;
}

TEST(Generator, HidingClearsAndCloseStoresBothSizes) {
  desktoptest::App();
  auto* params = new desktoptest::FakeAppParam();
  // The stored sizes are read when the window is made, as the first two checks show.
  params->values["size of fixed password"] = "12";
  params->values["size of random password"] = "30";
  auto* texts = new desktoptest::FakeTextRes();
  {
    kiv::TFormPasswdGen w(texts, params);
    w.show();
    EXPECT_EQ(w.UpDownSizePass->value(), 12);
    EXPECT_EQ(w.UpDownRandSizePass->value(), 30);
    w.LabeledEditSrcPhrase->setText("phrase");
    // Generate clamps 99 to 56 and writes the clamped value back to the spin box.
    w.UpDownSizePass->setValue(99);
    w.BitBtnGenerateClick();
    EXPECT_EQ(w.UpDownSizePass->value(), 56);
    const QString fixed = w.LabeledEditPasswd->text();
    EXPECT_EQ(fixed.size(), 56);
    // The same phrase and size give the same password again.
    w.BitBtnGenerateClick();
    EXPECT_EQ(w.LabeledEditPasswd->text(), fixed);
    // A random size of 0 is raised to the lower bound, giving one character.
    w.UpDownRandSizePass->setValue(0);
    w.BitBtnGeneRandClick();
    EXPECT_EQ(w.LabeledEditRandomPass->text().size(), 1);
    // A frame close stores nothing.
    w.close();
    EXPECT_TRUE(w.LabeledEditPasswd->text().isEmpty());
    EXPECT_TRUE(w.LabeledEditRandomPass->text().isEmpty());
    EXPECT_TRUE(w.LabeledEditSrcPhrase->text().isEmpty());
    EXPECT_EQ(params->values["size of fixed password"], "12");
    EXPECT_EQ(params->saves, 0);
    w.show();
    w.UpDownSizePass->setValue(20);
    w.UpDownRandSizePass->setValue(9);
    // The Close button hides the window, stores both sizes and saves exactly once.
    w.BitBtnClose->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(params->values["size of fixed password"], "20");
    EXPECT_EQ(params->values["size of random password"], "9");
    EXPECT_EQ(params->saves, 1);
  }
  texts->Release();
  params->Release();
}

// No fixed password from an empty phrase (it would be the same known
// password for everyone): Generate is off until a phrase is typed, and a
// click then makes nothing. Each generated password shows its quality.
TEST(Generator, NothingFromAnEmptyPhraseAndEveryResultIsGauged) {
  desktoptest::App();
  auto* params = new desktoptest::FakeAppParam();
  auto* texts = new desktoptest::FakeTextRes();
  {
    kiv::TFormPasswdGen w(texts, params);
    w.show();
    w.UpDownSizePass->setValue(16);
    // With no phrase the button is disabled. Calling the handler directly anyway leaves the field
    // empty and the gauge at 0.
    EXPECT_FALSE(w.BitBtnGenerate->isEnabled());
    w.BitBtnGenerateClick();
    EXPECT_TRUE(w.LabeledEditPasswd->text().isEmpty());
    EXPECT_EQ(w.GaugeFixed->Bar->value(), 0);
    w.LabeledEditSrcPhrase->setText("a phrase of mine");
    EXPECT_TRUE(w.BitBtnGenerate->isEnabled());
    w.BitBtnGenerateClick();
    EXPECT_EQ(w.LabeledEditPasswd->text().size(), 16);
    EXPECT_GT(w.GaugeFixed->Bar->value(), 0);
    // The percent label is the bar's value followed by a percent sign.
    EXPECT_EQ(w.GaugeFixed->Percent->text(), QString::number(w.GaugeFixed->Bar->value()) + "%");
    w.LabeledEditSrcPhrase->clear();
    // Clearing the phrase disables the button again. The random gauge is still 0 because nothing
    // random has been made yet.
    EXPECT_FALSE(w.BitBtnGenerate->isEnabled());
    EXPECT_EQ(w.GaugeRandom->Bar->value(), 0);
    w.UpDownRandSizePass->setValue(20);
    w.BitBtnGeneRandClick();
    EXPECT_EQ(w.LabeledEditRandomPass->text().size(), 20);
    EXPECT_GT(w.GaugeRandom->Bar->value(), 0);
    // Hiding empties the results, and their gauges with them.
    w.hide();
    EXPECT_EQ(w.GaugeFixed->Bar->value(), 0);
    EXPECT_EQ(w.GaugeRandom->Bar->value(), 0);
  }
  texts->Release();
  params->Release();
}

}  // namespace

// The cipher and hash names by code, as every list shows them: the names
// people know, GOST from the language texts.
TEST_F(ParamsPage, CipherAndHashNamesPeopleKnow) {
  zk::ITextRes* texts = driver->texts;
  // Codes 1 to 7 have names. Code 5 comes from the language texts, and the unknown code 8 gives an
  // empty name.
  const std::pair<int, const char*> ciphers[] = {{1, "Blowfish variant"}, {2, "IDEA"}, {3, "RC5"}, {4, "AES-256"},
                                                 {5, "T610"}, {6, "3-Way"}, {7, "CAST-128"}, {8, ""}};
  for (const auto& [code, name] : ciphers) EXPECT_EQ(kiv::CipherName(texts, code), name) << code;
  // Hash 0 has no name, so the hash list starts at code 1, and each combo index is the code minus
  // one.
  const std::pair<int, const char*> hashes[] = {{0, ""}, {1, "MD5 variant"}, {2, "SHA-1"}, {3, "SHA-256 variant"}, {4, "T609"}};
  for (const auto& [code, name] : hashes) EXPECT_EQ(kiv::HashName(texts, code), name) << code;
  // The parameters page lists them in code order.
  kiv::TFormSecretParams page(texts, driver, nullptr, 3, 4, 0);
  // Seven entries, one for each cipher code from 1 to 7.
  ASSERT_EQ(page.ComboBoxCipher->count(), 7);
  EXPECT_EQ(page.ComboBoxCipher->currentText(), "AES-256");
  EXPECT_EQ(page.ComboBoxHash->currentText(), "SHA-256 variant");
}
