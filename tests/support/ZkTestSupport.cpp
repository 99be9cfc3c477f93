/*
 * Implements the helpers declared in ZkTestSupport.h: scoped environment changes, a scoped drop of
 * the calling thread's permission-override capabilities, running and waiting for build-folder
 * programs, loading toolkit libraries, whole-file byte I/O and hex conversion. PermissionBitsHold
 * saves the effective masks before dropping anything, so its destructor can put back exactly what
 * was there.
 */
#include "ZkTestSupport.h"

#include <dlfcn.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace zktest {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is saved before the change; when the variable was unset, old_ stays empty and
  // the destructor unsets it again.
  if (const char* old = std::getenv(name)) old_ = old;
  value ? setenv(name, value, 1) : unsetenv(name);
}

ScopedEnv::~ScopedEnv() { old_ ? setenv(name_.c_str(), old_->c_str(), 1) : unsetenv(name_.c_str()); }

namespace {

// The thread's capability sets, through the raw calls (they act on the
// calling thread only; libc has no wrapper).
bool ThreadCaps(__user_cap_data_struct (&data)[2], bool set) {
  // Version 3 takes two data words, one for capabilities 0–31 and one for 32–63; pid 0 means the
  // calling thread.
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// All three capabilities are numbered below 32, so only data[0] ever holds them.
constexpr uint32_t kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

}  // namespace

PermissionBitsHold::PermissionBitsHold() {
  __user_cap_data_struct data[2] = {};
  if (!ThreadCaps(data, false)) return;
  saved_[0] = data[0].effective;
  saved_[1] = data[1].effective;
  // With none of the three in effect, dropped_ stays false and the destructor does nothing.
  if ((data[0].effective & kOverrides) == 0) return;
  data[0].effective &= ~kOverrides;
  dropped_ = ThreadCaps(data, true);
}

PermissionBitsHold::~PermissionBitsHold() {
  if (!dropped_) return;
  __user_cap_data_struct data[2] = {};
  if (!ThreadCaps(data, false)) return;
  // The sets are read again first, so only the effective masks are put back; the permitted and
  // inheritable sets stay as the thread has them now.
  data[0].effective = saved_[0];
  data[1].effective = saved_[1];
  ThreadCaps(data, true);
}

int RunProgram(const std::string& name, const std::vector<std::string>& arguments) {
  std::string program = ProgramDir() + "/" + name;
  std::vector<std::string> args = arguments;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No file actions or attributes are passed, and the child gets the test's own environment, so
  // variables such as XDG_RUNTIME_DIR reach it; a failed spawn returns -1, as an abnormal exit
  // does.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LoadToolkit(const std::string& name) {
  std::string path = ProgramDir() + "/" + name + ".so";
  // Never unloaded, as in the program.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  EXPECT_NE(h, nullptr) << "cannot load " << path << ": " << dlerror();
  return h != nullptr;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Characters that are not hex digits are skipped, and pairing runs across them: "ab cd" gives
// {0xab, 0xcd}; an odd last digit is dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  int hi = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

std::string ToHex(const uint8_t* data, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // High nibble first, in lowercase: 0x3f gives "3f".
    s += d[data[i] >> 4];
    s += d[data[i] & 15];
  }
  return s;
}

}  // namespace zktest
