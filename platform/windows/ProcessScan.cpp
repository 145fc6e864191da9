#include "platform/ProcessScan.h"

#include "platform/windows/Win32.h"

#include "platform/Text.h"
#include "platform/WinePrefix.h"
#include "platform/windows/Backend.h"

namespace platform {

// On Windows the game's named mutex tells whether it runs; no process is
// looked at.
bool ProcessRunsFrom(std::string_view, IWinePrefix*) { return false; }

std::string CanonicalPath(std::string_view path) {
  const std::wstring wide = ToWide(Win32PathResolver().Resolve(path));
  const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return std::string(path);
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return std::string(path);
  full.resize(got);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return WideToUtf8(full);
}

bool IsInsideFolder(std::string_view path, std::string_view folder) {
  const std::string p = CanonicalPath(path), f = CanonicalPath(folder);
  if (f.empty() || p.size() < f.size() || !EqualsNoCase(std::string_view(p).substr(0, f.size()), f)) return false;
  return p.size() == f.size() || p[f.size()] == '\\' || f.back() == '\\';
}

std::string ProgramPath(std::string_view firstWord, std::string_view workingFolder, IWinePrefix*) {
  char drive = 0;
  std::string_view rest;
  if (SplitDrivePath(firstWord, &drive, &rest)) return std::string(firstWord);
  if (workingFolder.empty()) return {};
  return std::string(workingFolder) + "\\" + std::string(firstWord);
}

}  // namespace platform
