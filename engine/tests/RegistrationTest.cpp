// File-type and shell-menu registration over a registry and a data folder
// of the test's own, with the launcher replaced so command lines are
// captured instead of run; and the regsvr32 program itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ToolkitObject.h"
#include "UserRegistry.h"
#include "Launcher.h"
#include "Platform.h"
#include "Registration.h"
#include "SafeDriverApp.h"
#include "kvSafeDriver.h"
#include "ZkTestSupport.h"

using namespace zk;

namespace {

// Tests the safe driver's file-type and context-menu registration against a registry file and data
// folder kept in a temporary folder through XDG_CONFIG_HOME and XDG_DATA_HOME. The program path is
// fixed and the launcher is replaced by a lambda that records each command line and returns kOk,
// so nothing is really run. Each fixture test creates the driver in SetUp; TearDown releases it
// and then resets the launcher and program path. The checks cover both what lookups return and the
// exact text written to disk. The helper program is forked and executed as a built binary and
// judged by its exit codes, its mark file and its log.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Whole file as a string, so comparisons are byte for byte.
std::string Text(const std::string& path) {
  std::vector<uint8_t> b = zktest::ReadFile(path);
  return std::string(b.begin(), b.end());
}

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path holds a space, so every check below also shows whether it is quoted.
    engine::SetProgramPathForTests("/opt/kiv ora/Kivora");
    // Every launch succeeds and only leaves its command line in launched_, which the tests compare
    // in order.
    engine::SetLauncherForTests([this](const std::string& line) {
      launched_.push_back(line);
      return kOk;
    });
    // The environment members are set when the fixture is constructed, before SetUp, so the driver
    // already sees the test's folders.
    driver_ = engine::SafeDriverApp::Create();
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override {
    ReleaseAndNull(driver_);
    engine::SetLauncherForTests(nullptr);
    engine::SetProgramPathForTests("");
  }
  std::string Value(const char* key) {
    std::string v;
    return UserRegistry().QueryDefault(key, &v) == kOk ? v : "<none>";
  }

  zktest::TempDir dir_;
  // These are declared after dir_, so its paths exist when they are built, and they go before it
  // is removed.
  zktest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.File("config").c_str()};
  zktest::ScopedEnv data_{"XDG_DATA_HOME", dir_.File("data").c_str()};
  std::vector<std::string> launched_;
  ISafeDriverApp* driver_ = nullptr;
};

TEST_F(RegistrationTest, FileTypeValuesFilesAndTools) {
  // The default registry file follows XDG_CONFIG_HOME.
  EXPECT_EQ(UserRegistry::DefaultFile(), dir_.File("config") + "/kivora/registry");
  EXPECT_EQ(driver_->IsFileTypeRegistered(), kNegative);
  ASSERT_EQ(driver_->RegisterFileType(), kOk);
  EXPECT_EQ(driver_->IsFileTypeRegistered(), kOk);
  EXPECT_EQ(Value(".kvs"), "Kivora 1");
  EXPECT_EQ(Value("Kivora 1"), "Kivora 1");
  EXPECT_EQ(Value("Kivora 1\\DefaultIcon"), "/opt/kiv ora/Kivora, 0");
  EXPECT_EQ(Value("Kivora 1\\Shell\\Open"), "&Open");
  // The value reads back with a plain "%1", but the stored file escapes the percent as %25, so it
  // appears below as "%251".
  EXPECT_EQ(Value("Kivora 1\\Shell\\Open\\Command"), "\"/opt/kiv ora/Kivora\" \"%1\"");
  // A key made as a parent on the way has an empty class and no value, which shows as the bare
  // "path, TAB" line in the file.
  EXPECT_EQ(Value("Kivora 1\\Shell"), "<none>");  // made on the way, with no value
  // The stored file, byte for byte.
  EXPECT_EQ(Text(UserRegistry::DefaultFile()),
            "# Kivora's registry: key path, TAB, key class[, TAB, name=value]... (default: empty name)\n"
            ".kvs\t\t=Kivora 1\n"
            "Kivora 1\t\t=Kivora 1\n"
            "Kivora 1\\DefaultIcon\t\t=/opt/kiv ora/Kivora, 0\n"
            "Kivora 1\\Shell\t\n"
            "Kivora 1\\Shell\\Open\t\t=&Open\n"
            "Kivora 1\\Shell\\Open\\Command\t\t=\"/opt/kiv ora/Kivora\" \"%251\"\n");

  const std::string data = dir_.File("data");
  EXPECT_EQ(Text(data + "/mime/packages/kivora.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-kivora-secret\">\n"
            "    <comment>Kivora secret</comment>\n"
            "    <glob pattern=\"*.kvs\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
  EXPECT_EQ(Text(data + "/applications/kivora.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kivora\n"
            "Comment=Keeps messages, files and folders secret\n"
            "Exec=\"/opt/kiv ora/Kivora\" %f\n"
            "MimeType=application/x-kivora-secret;\n"
            "Terminal=false\n"
            "Icon=/opt/kiv ora/kivora.png\n");
  // The same two tools, each given its quoted folder, run after register and after unregister, in
  // this order.
  const std::vector<std::string> tools = {"update-mime-database \"" + data + "/mime\"",
                                          "update-desktop-database \"" + data + "/applications\""};
  EXPECT_EQ(launched_, tools);

  // Cleared so that only unregister's launches are compared.
  launched_.clear();
  EXPECT_EQ(driver_->UnregisterFileType(), kOk);
  EXPECT_EQ(driver_->IsFileTypeRegistered(), kNegative);
  EXPECT_EQ(Value("Kivora 1\\Shell\\Open\\Command"), "<none>");
  EXPECT_FALSE(Exists(data + "/mime/packages/kivora.xml"));
  EXPECT_FALSE(Exists(data + "/applications/kivora.desktop"));
  EXPECT_EQ(launched_, tools);
  // Unregistering again is harmless.
  EXPECT_EQ(driver_->UnregisterFileType(), kOk);
}

TEST_F(RegistrationTest, OnlyOurOwnFileTypeCounts) {
  UserRegistry registry;
  // Only an exact value counts: another letter case, a trailing space or an empty value all give
  // kNegative.
  for (const char* value : {"Other.Program", "kivora 1", "Kivora 1 ", ""}) {
    ASSERT_EQ(registry.CreateKey(".kvs", ""), kOk);
    ASSERT_EQ(registry.SetDefault(".kvs", value), kOk);
    EXPECT_EQ(driver_->IsFileTypeRegistered(), kNegative) << value;
  }
  // A key of any letter case is the same key.
  ASSERT_EQ(registry.SetDefault(".KVS", "Kivora 1"), kOk);
  // Key paths match in any letter case, while the value must still match exactly.
  EXPECT_EQ(driver_->IsFileTypeRegistered(), kOk);
}

TEST_F(RegistrationTest, RegistryThatCannotBeWrittenFailsTheFileType) {
  zktest::WriteFile(dir_.File("plain"), {'x'});
  // With a regular file as the config folder, the registry cannot be written. Registration then
  // fails with kNotExecuted before any data file is written or any tool is launched.
  setenv("XDG_CONFIG_HOME", dir_.File("plain").c_str(), 1);  // a file, not a folder
  EXPECT_EQ(driver_->RegisterFileType(), kNotExecuted);
  EXPECT_EQ(driver_->IsFileTypeRegistered(), kNegative);
  EXPECT_FALSE(Exists(dir_.File("data") + "/applications/kivora.desktop"));
  EXPECT_TRUE(launched_.empty());
}

TEST_F(RegistrationTest, ShellExtensionKeysAndCommandLines) {
  EXPECT_EQ(driver_->IsShellExtRegistered(), kNegative);
  EXPECT_EQ(driver_->RegisterShellExt(), kOk);
  EXPECT_EQ(driver_->IsShellExtRegistered(), kOk);
  const char* keys[] = {"*\\shellex\\ContextMenuHandlers\\Kivora",
                        "folder\\shellex\\ContextMenuHandlers\\Kivora"};
  for (const char* key : keys) EXPECT_EQ(Value(key), "{FF5CD962-68B8-4F96-B1CB-C7F468E6A50C}");
  std::string file = Text(UserRegistry::DefaultFile());
  EXPECT_NE(file.find("*\\shellex\\ContextMenuHandlers\\Kivora\tKivora\t={FF5CD962-"),
            std::string::npos);
  EXPECT_NE(file.find("folder\\shellex\\ContextMenuHandlers\\Kivora\tKivora\t={FF5CD962-"),
            std::string::npos);
  ASSERT_EQ(launched_.size(), 1u);
  // The library path ends in a space inside the quotes, and SplitCommandLine keeps it as part of
  // the argument.
  EXPECT_EQ(launched_[0], "regsvr32 -s \"/opt/kiv ora/kiv_shell_ext.so \"");

  // Only the handler under "*" counts.
  UserRegistry().DeleteTree(keys[0]);
  // Removing only the "*" key is enough to make the extension count as unregistered.
  EXPECT_EQ(driver_->IsShellExtRegistered(), kNegative);
  EXPECT_EQ(driver_->RegisterShellExt(), kOk);
  UserRegistry().DeleteTree(keys[1]);
  // Removing only the folder key leaves it registered.
  EXPECT_EQ(driver_->IsShellExtRegistered(), kOk);

  launched_.clear();
  EXPECT_EQ(driver_->UnregisterShellExt(), kOk);
  EXPECT_EQ(driver_->IsShellExtRegistered(), kNegative);
  EXPECT_EQ(Value(keys[0]), "<none>");
  ASSERT_EQ(launched_.size(), 1u);
  EXPECT_EQ(launched_[0], "regsvr32 -s -u \"/opt/kiv ora/kiv_shell_ext.so \"");
  // A failed start is only logged.
  engine::SetLauncherForTests([](const std::string&) { return kNotFound; });
  EXPECT_EQ(driver_->RegisterShellExt(), kOk);
  EXPECT_EQ(driver_->UnregisterShellExt(), kOk);
}

TEST_F(RegistrationTest, RegistryKeysValuesAndTrees) {
  UserRegistry r(dir_.File("reg/tree"));
  // An empty path, an empty segment made by a double backslash, and a leading backslash are all
  // rejected.
  EXPECT_EQ(r.CreateKey("", ""), kInvalidArg);
  EXPECT_EQ(r.CreateKey("a\\\\b", ""), kInvalidArg);
  EXPECT_EQ(r.CreateKey("\\a", ""), kInvalidArg);
  EXPECT_EQ(r.SetDefault("missing", "v"), kNotFound);
  EXPECT_EQ(r.DeleteTree("missing"), kNotFound);
  // Creating a deep key also creates its parents, which are then found in any letter case.
  ASSERT_EQ(r.CreateKey("A\\B\\C", "cls"), kOk);
  EXPECT_TRUE(r.KeyExists("a"));
  EXPECT_TRUE(r.KeyExists("a\\b"));
  EXPECT_EQ(r.QueryDefault("a\\b\\c", nullptr), kNotFound);  // no value yet
  // The tab, CR LF and percent are characters the file format uses as separators or escapes. The
  // value is read back through a second registry on the same file, so it has to survive the round
  // trip.
  const std::string odd = "tab\there, line\r\nend, 100% sure";
  ASSERT_EQ(r.SetDefault("a\\b\\c", odd), kOk);
  std::string v;
  ASSERT_EQ(UserRegistry(dir_.File("reg/tree")).QueryDefault("A\\b\\C", &v), kOk);
  EXPECT_EQ(v, odd);
  ASSERT_EQ(r.CreateKey("ab", ""), kOk);
  ASSERT_EQ(r.CreateKey("a2\\x", ""), kOk);
  // Deletion works on whole segments: "ab" and "a2\x" share the prefix "a" but stay.
  ASSERT_EQ(r.DeleteTree("A"), kOk);
  EXPECT_FALSE(r.KeyExists("a\\b\\c"));
  EXPECT_FALSE(r.KeyExists("a"));
  EXPECT_TRUE(r.KeyExists("ab"));
  EXPECT_TRUE(r.KeyExists("a2\\x"));
  // No file is left half-written beside it.
  EXPECT_FALSE(Exists(dir_.File("reg/tree.new")));
}

TEST_F(RegistrationTest, DesktopEntryQuotesAwkwardPaths) {
  // Example: in the input, a double quote becomes backslash, backslash, quote; $ and ` get two
  // backslashes before them; a backslash becomes four; and % is doubled.
  EXPECT_NE(engine::DesktopEntryText("/a \"b\"/100%/$x`y\\z").find(
                "Exec=\"/a \\\\\"b\\\\\"/100%%/\\\\$x\\\\`y\\\\\\\\z\" %f\n"),
            std::string::npos);
}

TEST(LauncherTest, SplitsQuotedArgumentsAndReportsMissingPrograms) {
  using V = std::vector<std::string>;
  EXPECT_EQ(engine::SplitCommandLine("regsvr32 -s \"/a b/kiv_shell_ext.so \""),
            (V{"regsvr32", "-s", "/a b/kiv_shell_ext.so "}));
  // An empty pair of quotes gives an empty argument, y"z w" joins into the single argument "yz w",
  // and extra spaces give nothing.
  EXPECT_EQ(engine::SplitCommandLine("  x  \"\"  y\"z w\" "), (V{"x", "", "yz w"}));
  // A program that cannot be found gives kNotFound, and an empty line gives kInvalidArg.
  EXPECT_EQ(engine::Launch("kiv-no-such-program-anywhere -x"), kNotFound);
  EXPECT_EQ(engine::Launch(""), kInvalidArg);
}

// regsvr32 run and waited for, as the engine's command line names it.
// Its log goes to the state folder given (the test's own folder when none).
int RunRegsvr32(const std::vector<std::string>& args, const std::string& mark,
                const std::string& state = std::string()) {
  std::vector<std::string> all = {zktest::ProgramDir() + "/regsvr32"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into all, which stays alive until execv.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The variables are set only in the child, so the test process's environment is untouched.
    setenv("KIV_REGSVR32_MARK", mark.c_str(), 1);
    // When no state folder is given, it is the mark file's folder, cut at the last slash.
    setenv("XDG_STATE_HOME", (state.empty() ? mark.substr(0, mark.rfind('/')) : state).c_str(), 1);
    freopen("/dev/null", "w", stderr);
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    // 127 is returned when exec fails; the parent returns -1 for a child ended by a signal.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Regsvr32Test, CallsTheEntriesOfTheNamedLibrary) {
  zktest::TempDir dir;
  const std::string mark = dir.File("mark");
  const std::string lib = zktest::ProgramDir() + "/regsvr32_testlib.so";
  // The engine's own command line, split as the launcher splits it.
  std::vector<std::string> line =
      engine::SplitCommandLine("regsvr32 -s \"" + lib + " \"");
  // The first word is dropped because RunRegsvr32 supplies the binary's full path itself.
  line.erase(line.begin());
  EXPECT_EQ(RunRegsvr32(line, mark), 0);
  EXPECT_EQ(RunRegsvr32({"-s", "-u", lib + " "}, mark), 0);
  EXPECT_EQ(Text(mark), "register\nunregister\n");
  // The exit codes are 3 for a library that cannot be loaded, 4 for one without the register entry
  // and 1 for a missing library argument. Failed runs add nothing to the mark file.
  EXPECT_EQ(RunRegsvr32({"-s", dir.File("kiv_shell_ext.so ")}, mark), 3);
  EXPECT_EQ(RunRegsvr32({"-s", zktest::ProgramDir() + "/zk5main.so"}, mark), 4);
  EXPECT_EQ(RunRegsvr32({"-s"}, mark), 1);
  EXPECT_EQ(Text(mark), "register\nunregister\n");
}

// A failure is logged in the user's state folder (0700, the log 0600),
// never beside the program; a run that logs nothing makes no file.
TEST(Regsvr32Test, LogsFailuresInTheUsersStateFolder) {
  zktest::TempDir dir;
  const std::string state = dir.File("state");
  const std::string log = state + "/kivora/regsvr32.log";
  const std::string beside = zktest::ProgramDir() + "/regsvr32.log";
  // Any log left beside the program by earlier runs is removed, so the last check is about this
  // run only.
  unlink(beside.c_str());
  EXPECT_EQ(RunRegsvr32({"-s"}, dir.File("mark"), state), 1);
  struct stat st;
  // The run with no library argument fails with 1 but logs nothing, so the state folder must not
  // exist yet.
  EXPECT_NE(stat(state.c_str(), &st), 0) << "a run that logs nothing made the state folder";
  EXPECT_EQ(RunRegsvr32({"-s", dir.File("none.so")}, dir.File("mark"), state), 3);
  EXPECT_EQ(RunRegsvr32({"-s", zktest::ProgramDir() + "/zk5main.so"}, dir.File("mark"), state), 4);
  const std::string text = Text(log);
  // rfind with position 0 checks that the log starts with the load error.
  EXPECT_EQ(text.rfind("regsvr32: cannot load " + dir.File("none.so") + ": ", 0), 0u) << text;
  // Log lines end in CR LF.
  EXPECT_NE(text.find("\r\nregsvr32: " + zktest::ProgramDir() + "/zk5main.so has no DllRegisterServer\r\n"),
            std::string::npos) << text;
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((state + "/kivora").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_NE(stat(beside.c_str(), &st), 0) << "regsvr32 wrote beside itself";
}

}  // namespace
