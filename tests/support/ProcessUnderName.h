// A child process that shows another program's name as the first word of its
// command line (bash's "exec -a NAME sleep"), as a game run under Wine shows
// its Windows path: for the tests of the game-running check.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kaocg_test {

class ProcessUnderName {
 public:
  // Starts "sleep" under name, in workingFolder when one is given, with
  // WINEPREFIX set to winePrefix (unset when empty) as Wine's programs have
  // it, STEAM_COMPAT_DATA_PATH set to compatData (unset when empty) as
  // Proton's programs have it, and waits until the name shows in /proc.
  explicit ProcessUnderName(const std::string& name, const std::string& workingFolder = {},
                            const std::string& winePrefix = {}, const std::string& compatData = {}) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(127);
      if (winePrefix.empty()) ::unsetenv("WINEPREFIX");
      else ::setenv("WINEPREFIX", winePrefix.c_str(), 1);
      if (compatData.empty()) ::unsetenv("STEAM_COMPAT_DATA_PATH");
      else ::setenv("STEAM_COMPAT_DATA_PATH", compatData.c_str(), 1);
      ::execl("/bin/bash", "bash", "-c", "exec -a \"$0\" sleep 120", name.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) return;
    const std::string cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(cmdline, std::ios::binary);
      const std::string words((std::istreambuf_iterator<char>(in)), {});
      if (words.substr(0, words.find('\0')) == name) {
        started_ = true;
        return;
      }
      const timespec pause{0, 5000000};
      ::nanosleep(&pause, nullptr);
    }
  }
  ~ProcessUnderName() { Stop(); }
  ProcessUnderName(const ProcessUnderName&) = delete;
  ProcessUnderName& operator=(const ProcessUnderName&) = delete;

  bool Started() const { return started_; }
  pid_t Pid() const { return pid_; }

  // Ends the child and waits for it, so that it has left /proc.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

}  // namespace kaocg_test
