// The console a command-line program writes its UTF-8 text to.
#pragma once

namespace platform {

// While it lives, text the program writes to a console shows as UTF-8 (our
// messages are UTF-8, Japanese ones included); the console's own setting
// comes back when it ends, since the console outlives the program. Output
// sent to a file or a pipe gets the same UTF-8 bytes either way. Nothing to
// do on POSIX systems, whose terminals take the locale's UTF-8.
class ScopedUtf8Console {
 public:
  ScopedUtf8Console();
  ~ScopedUtf8Console();
  ScopedUtf8Console(const ScopedUtf8Console&) = delete;
  ScopedUtf8Console& operator=(const ScopedUtf8Console&) = delete;

 private:
  unsigned int previous_ = 0;  // the console's output code page; 0 when none was changed
};

}  // namespace platform
