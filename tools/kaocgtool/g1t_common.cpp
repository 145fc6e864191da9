/*
 * Shared helpers for the tool's commands, with no state between them. ReadWholeFile loads a file
 * into memory, and ReadG1tFile builds on it to parse a G1T file, reporting each failure through
 * Fail. WriteWholeFile replaces a file by way of a temporary file beside it. ParseInt checks a
 * bounded decimal argument, and ToolkitMessage looks up a code in the toolkit's built-in message
 * table.
 */
#include "tools/kaocgtool/g1t_common.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "res/Language.h"
#include "tools/kaocgtool/Command.h"
#include "zfx/BinaryStream.h"
#include "zfx/Messages.h"
#include "zfx/WideText.h"

namespace kaocgtool {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data) {
  // Opening at the end (ate) makes tellg give the file size without a separate seek.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  // The cap keeps the size within what the uint32_t cast in ReadG1tFile can hold.
  if (size < 0 || static_cast<std::uint64_t>(size) >= 0xFFFFFFFFull) return false;
  data.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(data.data()), size));
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
  // Written beside the target and renamed over it, so that a failed write
  // leaves neither a half-written file nor a damaged older one.
  const std::string temporary = path + ".kaocgtool-new";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // The stream state is checked after close, so a failure while flushing also counts as a failed
    // write.
    written = static_cast<bool>(out);
  }
  std::error_code ec;
  // The rename replaces an existing target, so the old file stays whole until this single step.
  if (written) std::filesystem::rename(temporary, path, ec);
  if (!written || ec) {
    // The temporary file is removed on either failure; that removal's own result in ec is not
    // checked.
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool ReadG1tFile(const std::string& command, const std::string& path, zfx::CG1TFileImpl& file) {
  std::vector<std::uint8_t> data;
  if (!ReadWholeFile(path, data)) {
    Fail(command + ": " + res::FormatString(res::IDS_TOOL_CANNOT_READ, {path}));
    return false;
  }
  zfx::CBinaryReaderFromMemory reader(data.data(), static_cast<std::uint32_t>(data.size()));
  // A zero result from Read is taken to mean the data is not a G1T file.
  if (file.Read(reader) == 0) {
    Fail(command + ": " + res::FormatString(res::IDS_TOOL_NOT_G1T, {path}));
    return false;
  }
  return true;
}

bool ParseInt(const std::string& text, int low, int high, int& value) {
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // All text must be consumed and lie within [low, high]. For example, ParseInt("1800", 1700,
  // 2699) gives 1800, "1800 " stops at the space and is refused, and "" is refused.
  if (ec != std::errc() || p != end || text.empty() || v < low || v > high) return false;
  value = v;
  return true;
}

std::string ToolkitMessage(std::int32_t code) {
  // The toolkit's own table holds both languages; the tool's language picks
  // one, where the toolkit's translator would follow the locale alone.
  for (const zfx::SMessageEntry& entry : zfx::kBuiltinMessages) {
    // An entry with code 0 ends the table, so looking up code 0 returns the empty string.
    if (entry.code == 0) break;
    if (entry.code == code)
      return zfx::WideToUtf8(res::CurrentLanguage() == res::Language::English ? entry.english : entry.japanese);
  }
  // An unknown code gives an empty string rather than a failure.
  return {};
}

}  // namespace kaocgtool
