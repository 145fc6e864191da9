// Runs the built kaocgtool as a program, for the tests of its commands. The
// test binary defines KAOCGTOOL_PATH (see tests/tools/CMakeLists.txt).
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "res/Language.h"
#include "support/Shell.h"

namespace kaocg_test {

struct KaocgToolRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs kaocgtool with arguments as they are, a shell command line (quote
// paths with ShellQuote), and collects its two output streams apart.
// environment, when given, is the words for env(1) that set up the tool's
// surroundings, e.g. "-u XDG_CONFIG_HOME HOME=/tmp/x".
inline KaocgToolRun RunKaocgToolAsIs(const std::string& arguments, const std::string& environment = {}) {
  KaocgToolRun r;
  std::string errPath = (std::filesystem::temp_directory_path() / "kaocgtool-err-XXXXXX").string();
  const int fd = ::mkstemp(errPath.data());
  if (fd < 0) return r;
  ::close(fd);
  const std::string command = (environment.empty() ? std::string() : "env " + environment + " ") +
                              ShellQuote(KAOCGTOOL_PATH) + " " + arguments + " 2>" + ShellQuote(errPath);
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(errPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  r.err = s.str();
  std::error_code ec;
  std::filesystem::remove(errPath, ec);
  return r;
}

// The --lang option that makes the tool speak the test's own language.
inline std::string LanguageOption() { return std::string("--lang ") + res::LanguageCode(res::CurrentLanguage()); }

// As RunKaocgToolAsIs, the tool speaking the language the test reads the
// string table in, whatever the machine's locale.
inline KaocgToolRun RunKaocgTool(const std::string& arguments, const std::string& environment = {}) {
  return RunKaocgToolAsIs(LanguageOption() + " " + arguments, environment);
}

// "kaocgtool hold-mutex NAME" as a program of its own, started by the
// constructor, which returns once the mutex is held (the line it waits for
// is English's), and interrupted by the destructor (or Release). It inherits this process's environment, so set
// XDG_RUNTIME_DIR first.
class HeldMutex {
 public:
  explicit HeldMutex(const std::string& name) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execl(KAOCGTOOL_PATH, KAOCGTOOL_PATH, "--lang", "en", "hold-mutex", name.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    holding_ = line.rfind("holding ", 0) == 0;
  }
  ~HeldMutex() { Release(); }
  HeldMutex(const HeldMutex&) = delete;
  HeldMutex& operator=(const HeldMutex&) = delete;

  // True once the program said it holds the mutex.
  bool Holding() const { return pid_ > 0 && holding_; }
  // Interrupts the holder; its exit status, or -1 when it did not exit
  // normally.
  int Release() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGINT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace kaocg_test
