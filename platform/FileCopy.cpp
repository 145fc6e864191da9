/*
 * Copies a file in 1 MiB blocks into a file that CreateBeside makes next to the target. It then
 * checks that the lengths match, flushes, and lets ReplaceFile put the copy in place. On any
 * failure the temporary file is deleted.
 */
#include "platform/FileCopy.h"

#include <string>
#include <vector>

namespace platform {

bool CopyBesideAndReplace(IFiles& files, std::string_view from, std::string_view to) {
  auto in = files.Open(from, kModeRead);
  if (!in) return false;
  std::string temp;
  auto out = files.CreateBeside(to, &temp);
  if (!out) return false;
  std::vector<unsigned char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    const std::size_t got = in->Read(buffer.data(), buffer.size());
    if (got == 0) break;
    if (!out->Write(buffer.data(), got)) {
      ok = false;
      break;
    }
  }
  // Read returns 0 on an error as well as at the end, so a short read shows up only here, as
  // unequal lengths.
  ok = ok && in->Length() >= 0 && out->Length() == in->Length() && out->Flush();
  out.reset();
  if (ok) ok = files.ReplaceFile(temp, to);
  if (!ok) files.DeleteFile(temp);
  return ok;
}

}  // namespace platform
