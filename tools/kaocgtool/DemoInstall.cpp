#include "tools/kaocgtool/DemoInstall.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/FaceMask.h"
#include "facedata/FaceTexture.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/LinkArchive.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "platform/WinePrefix.h"
#include "platform/WineRegistry.h"
#include "res/Format.h"
#include "res/strings.h"
#include "tools/kaocgtool/DemoPortrait.h"

namespace kaocgtool {
namespace {

namespace fs = std::filesystem;
using namespace kaocg_func;

// Left in DIR so that a later run knows it may rebuild DIR from scratch.
constexpr char kMarkerName[] = ".kaocg-demo";
// The game names its face textures; the name gives the textures the
// extended header that every shipped entry carries.
constexpr wchar_t kShippedTextureName[] = L"DxTexture_Face";
// "InstallInfo" must fit 260 bytes of UTF-16 with its terminator.
constexpr std::size_t kMaxInstallInfoChars = 129;

struct Failure {
  std::string* error;
  bool operator()(const std::string& message) const {
    *error = message;
    return false;
  }
};

// A portrait as the stored face holds it: red, green, blue, alpha of the
// whole texture, drawn on a black canvas and masked.
std::vector<uint8_t> MaskedPortrait(int faceNumber, int faceSize, bool blank) {
  const int side = kFaceGeometry[static_cast<std::size_t>(faceSize)].textureSide;
  std::vector<uint8_t> bgr(static_cast<std::size_t>(side) * side * 3, 0);
  if (!blank) DrawDemoPortrait(faceNumber, faceSize, bgr.data(), side * 3);
  std::vector<uint8_t> rgba(static_cast<std::size_t>(side) * side * 4);
  for (std::size_t i = 0, j = 0; i < bgr.size(); i += 3, j += 4) {
    rgba[j] = bgr[i + 2];
    rgba[j + 1] = bgr[i + 1];
    rgba[j + 2] = bgr[i];
  }
  ApplyFaceMask(faceSize, rgba.data());
  return rgba;
}

// Makes the entries of one face size. The toolkit encodes the first picture;
// when its output is the fixed G1T header followed by the pixels as BGRA,
// which is what the format promises for platform 0, the remaining entries
// are made by putting the pixels behind that header, which is what keeps a
// full installation fast. Otherwise every entry goes through the toolkit.
class EntryFactory {
 public:
  EntryFactory(int faceSize, bool named) : faceSize_(faceSize), named_(named) {
    entrySize_ = kFaceGeometry[static_cast<std::size_t>(faceSize)].entrySize;
    const int side = kFaceGeometry[static_cast<std::size_t>(faceSize)].textureSide;
    pixelBytes_ = static_cast<uint32_t>(side) * static_cast<uint32_t>(side) * 4;
  }

  // Encodes rgba into out (entry size bytes; the bytes after the G1T are
  // zero). False when the toolkit refuses or the result has the wrong size.
  bool Make(const std::vector<uint8_t>& rgba, uint8_t* out) {
    if (!probed_) return Probe(rgba, out);
    if (fast_) {
      std::memcpy(out, header_.data(), header_.size());
      uint8_t* p = out + header_.size();
      for (std::size_t i = 0; i < rgba.size(); i += 4, p += 4) {
        p[0] = rgba[i + 2];
        p[1] = rgba[i + 1];
        p[2] = rgba[i];
        p[3] = rgba[i + 3];
      }
      std::memset(p, 0, entrySize_ - header_.size() - pixelBytes_);
      return true;
    }
    return Slow(rgba, out);
  }

 private:
  bool Slow(const std::vector<uint8_t>& rgba, uint8_t* out) const {
    std::memset(out, 0, entrySize_);
    const int side = kFaceGeometry[static_cast<std::size_t>(faceSize_)].textureSide;
    const uint32_t n = EncodeFaceTexture(rgba, side, side, out, entrySize_,
                                         named_ ? std::wstring(kShippedTextureName) : std::wstring());
    // A shipped entry is exactly one G1T with the extended header; an
    // editable one is the editor's own shorter form.
    const uint32_t expected = pixelBytes_ + (named_ ? kFaceG1TExtendedOverhead : kFaceG1TOverhead);
    return n == expected;
  }

  bool Probe(const std::vector<uint8_t>& rgba, uint8_t* out) {
    probed_ = true;
    if (!Slow(rgba, out)) return false;
    const uint32_t headerBytes = (named_ ? kFaceG1TExtendedOverhead : kFaceG1TOverhead);
    header_.assign(out, out + headerBytes);
    std::vector<uint8_t> mine(entrySize_);
    fast_ = true;
    Make(rgba, mine.data());
    fast_ = std::memcmp(mine.data(), out, entrySize_) == 0;
    return true;
  }

  int faceSize_;
  bool named_;
  uint32_t entrySize_ = 0;
  uint32_t pixelBytes_ = 0;
  bool probed_ = false;
  bool fast_ = false;
  std::vector<uint8_t> header_;
};

// Writes a file sequentially through a large buffer.
class OutFile {
 public:
  explicit OutFile(const fs::path& path) : file_(std::fopen(path.string().c_str(), "wb")) {
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 22);
  }
  ~OutFile() {
    if (file_) std::fclose(file_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  void Put(const void* data, std::size_t n) {
    if (file_ && std::fwrite(data, 1, n, file_) != n) failed_ = true;
    written_ += n;
  }
  void Zeros(std::size_t n) {
    static const uint8_t zeros[64] = {};
    while (n > 0) {
      const std::size_t k = n < sizeof zeros ? n : sizeof zeros;
      Put(zeros, k);
      n -= k;
    }
  }
  bool Close() {
    if (!file_) return false;
    std::FILE* const file = std::exchange(file_, nullptr);
    return std::fclose(file) == 0 && !failed_;
  }
  std::uint64_t Written() const { return written_; }

 private:
  std::FILE* file_;
  bool failed_ = false;
  std::uint64_t written_ = 0;
};

// The bytes before the first entry, with the info records' two numbers set
// to the visible width and height of a shipped face.
std::vector<uint8_t> ArchivePrefix(const ArchiveConstants& c, bool shipped) {
  std::vector<uint8_t> prefix = BuildLinkPrefix(c);
  if (shipped) {
    const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(c.faceSize)];
    for (uint32_t i = 0; i < c.entryCount; ++i) {
      uint8_t* record = prefix.data() + c.infoTableOffset + std::size_t{kLinkInfoRecordBytes} * i;
      StoreLE16(record + 8, static_cast<uint16_t>(g.visibleWidth));
      StoreLE16(record + 10, static_cast<uint16_t>(g.visibleHeight));
    }
  }
  return prefix;
}

bool WriteShippedArchive(const fs::path& path, int edition, int archiveType, int pictures,
                         std::uint64_t* bytes, std::string* error) {
  const ArchiveConstants& c = *FindArchiveConstants(archiveType, edition == 1);
  OutFile out(path);
  if (!out.IsOpen()) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_CREATE, {path.string()}));
  const std::vector<uint8_t> prefix = ArchivePrefix(c, true);
  out.Put(prefix.data(), prefix.size());

  EntryFactory factory(c.faceSize, true);
  std::vector<uint8_t> entry(c.entrySize), blankEntry(c.entrySize);
  bool haveBlank = false;
  for (uint32_t slot = 0; slot < c.entryCount; ++slot) {
    const int face = ShippedSlotFaceNumber(edition, slot);
    const bool picture = pictures < 0 || slot < static_cast<uint32_t>(pictures);
    if (picture) {
      if (!factory.Make(MaskedPortrait(face, c.faceSize, false), entry.data()))
        return Failure{error}(res::FormatString(res::IDS_TOOL_PORTRAIT_REFUSED, {path.filename().string()}));
      out.Put(entry.data(), entry.size());
    } else {
      if (!haveBlank) {
        if (!factory.Make(MaskedPortrait(-1, c.faceSize, true), blankEntry.data()))
          return Failure{error}(res::FormatString(res::IDS_TOOL_BLANK_FACE_REFUSED));
        haveBlank = true;
      }
      out.Put(blankEntry.data(), blankEntry.size());
    }
    if (slot + 1 < c.entryCount) out.Zeros(kLinkEntryGap);
  }
  if (out.Written() != ArchiveFileLength(c) || !out.Close())
    return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_WRITE, {path.string()}));
  *bytes += ArchiveFileLength(c);
  return true;
}

// The game's editable archives: every slot a blank face as the editor would
// write it from a black canvas, and no slot marked used.
bool WriteEditableArchive(const fs::path& path, int archiveType, std::uint64_t* bytes, std::string* error) {
  const ArchiveConstants& c = *FindArchiveConstants(archiveType, false);
  OutFile out(path);
  if (!out.IsOpen()) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_CREATE, {path.string()}));
  const std::vector<uint8_t> prefix = ArchivePrefix(c, false);
  out.Put(prefix.data(), prefix.size());
  EntryFactory factory(c.faceSize, false);
  std::vector<uint8_t> blank(c.entrySize);
  if (!factory.Make(MaskedPortrait(-1, c.faceSize, true), blank.data()))
    return Failure{error}(res::FormatString(res::IDS_TOOL_BLANK_FACE_REFUSED));
  for (uint32_t slot = 0; slot < c.entryCount; ++slot) {
    out.Put(blank.data(), blank.size());
    if (slot + 1 < c.entryCount) out.Zeros(kLinkEntryGap);
  }
  out.Zeros(kUsedSlotBitmapBytes);
  if (out.Written() != ArchiveFileLength(c) || !out.Close())
    return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_WRITE, {path.string()}));
  *bytes += ArchiveFileLength(c);
  return true;
}

// A registry text value: UTF-16LE with its terminator.
std::vector<uint8_t> Utf16Value(const std::string& text) {
  std::vector<uint8_t> out;
  for (char16_t unit : platform::Utf8ToUtf16(text)) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

bool WriteRegistry(const std::string& path, int edition, const std::string& gameFolder, std::string* error) {
  platform::FileRegistry registry(path);
  const std::string editionKey = edition == 1 ? "software\\ZEVA\\Velmora13VT" : "software\\ZEVA\\Velmora13";
  const std::string installKey = editionKey + "\\Install";
  const std::vector<uint8_t> value = Utf16Value(gameFolder);
  // The editor's settings key, which the installed game provides, so that
  // the guide messages' "do not show again" can be stored.
  if (!registry.CreateKey(installKey) || !registry.CreateKey("SOFTWARE\\ZEVA\\VELMORA13VT\\CONFIGS") ||
      !registry.SetValue(installKey, "InstallInfo", platform::kRegSz, value.data(),
                         static_cast<uint32_t>(value.size()))) {
    return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_WRITE_REGISTRY_STORE, {path, registry.LastError()}));
  }
  return true;
}

// The game's folder inside a demo prefix, as the game's registry value names
// it and as a path below the prefix.
constexpr char kPrefixGameFolder[] = "C:\\Games\\Velmora13\\";
constexpr char kPrefixGamePath[] = "drive_c/Games/Velmora13";

platform::WineRegistryValue TextValue(const std::string& name, const std::string& text) {
  return platform::WineRegistryValue{name, platform::kRegSz, Utf16Value(text)};
}

// A prefix as Wine lays it out, with what the game's installer adds: the
// drive links, the user's documents folder, and a user.reg naming the game
// and the user's shell folder.
bool WriteWinePrefix(const fs::path& prefix, int edition, std::string* error) {
  const std::string user = platform::WineUserNames().front();
  const fs::path documents = prefix / "drive_c" / "users" / user / "Documents";
  std::error_code ec;
  fs::create_directories(documents, ec);
  if (!ec) fs::create_directories(prefix / "dosdevices", ec);
  if (!ec) fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:", ec);
  if (!ec) fs::create_directory_symlink("/", prefix / "dosdevices" / "z:", ec);
  if (ec) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_LAY_OUT_PREFIX, {prefix.string(), ec.message()}));
  const std::string editionKey = edition == 1 ? "Software\\ZEVA\\Velmora13VT" : "Software\\ZEVA\\Velmora13";
  const std::vector<platform::WineRegistryKey> keys = {
      {platform::kShellFoldersKey, {TextValue(platform::kPersonalFolderValue, "C:\\users\\" + user + "\\Documents")}, {}},
      {editionKey + "\\Install", {TextValue("InstallInfo", kPrefixGameFolder)}, {}},
      // The editor's settings key, which the installed game provides.
      {"Software\\ZEVA\\VELMORA13VT\\CONFIGS", {}, {}},
  };
  OutFile out(prefix / platform::kWineUserRegistryFile);
  const std::string text = platform::FormatWineRegistry(keys);
  out.Put(text.data(), text.size());
  if (!out.Close()) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_WRITE, {(prefix / platform::kWineUserRegistryFile).string()}));
  return true;
}

}  // namespace

int ShippedSlotFaceNumber(int edition, std::uint32_t slot) {
  static std::vector<int> tables[2];
  std::vector<int>& table = tables[edition == 1 ? 1 : 0];
  if (table.empty()) {
    const ArchiveConstants& c = kArchiveConstants[edition == 1 ? 1 : 0][kArchiveShippedLarge];
    const int first = FirstImageNumber(kArchiveShippedLarge, edition == 1);
    table.assign(c.entryCount, -1);
    for (int face = 0; face < 10000; ++face) {
      const int n = FaceToImageNumber(face, kFaceLarge, edition) - first;
      if (n >= 0 && static_cast<uint32_t>(n) < c.entryCount && table[static_cast<std::size_t>(n)] < 0)
        table[static_cast<std::size_t>(n)] = face;
    }
  }
  return slot < table.size() ? table[slot] : -1;
}

bool BuildDemoInstallation(const DemoInstallOptions& options, DemoInstallResult* result, std::string* error) {
  std::error_code ec;
  if (options.dir.empty()) return Failure{error}(res::FormatString(res::IDS_TOOL_EXPECTED, {"DIR"}));
  fs::path dir = fs::absolute(options.dir, ec);
  if (ec) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_USE, {options.dir}));
  dir = dir.lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();

  // The game's registry value holds at most 129 characters.
  const fs::path prefix = dir / "prefix";
  const std::string gameFolder = (options.wine ? prefix / kPrefixGamePath : dir / "game").string() + "/";
  if (!options.wine && Utf16Value(gameFolder).size() > 2 * (kMaxInstallInfoChars + 1))
    return Failure{error}(res::FormatString(res::IDS_TOOL_INSTALL_FOLDER_TOO_LONG, {gameFolder, kMaxInstallInfoChars}));

  // DIR is rebuilt from scratch when it is a demo installation already;
  // any other non-empty folder is left alone.
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) return Failure{error}(res::FormatString(res::IDS_TOOL_NOT_A_FOLDER, {dir.string()}));
    if (fs::exists(dir / kMarkerName, ec)) {
      for (const char* part : {"game", "home", "prefix"}) {
        fs::remove_all(dir / part, ec);
        if (ec) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_CLEAR_DEMO, {dir.string()}));
      }
    } else if (!fs::is_empty(dir, ec)) {
      return Failure{error}(res::FormatString(res::IDS_TOOL_NOT_EMPTY_NOR_DEMO, {dir.string()}));
    }
  }
  const fs::path grp = fs::path(gameFolder) / "grp";
  const fs::path home = dir / "home";
  const fs::path config = home / ".config" / "ZEVA";
  for (const fs::path& p : options.wine ? std::vector<fs::path>{grp} : std::vector<fs::path>{grp, home / "Documents", config}) {
    fs::create_directories(p, ec);
    if (ec) return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_CREATE, {p.string()}));
  }
  if (OutFile marker(dir / kMarkerName); !marker.IsOpen() || !marker.Close())
    return Failure{error}(res::FormatString(res::IDS_TOOL_CANNOT_WRITE_IN, {dir.string()}));

  result->gameFolder = gameFolder;
  if (options.wine) {
    result->registryPath = (prefix / platform::kWineUserRegistryFile).string();
    result->environment = "WINEPREFIX=" + prefix.string();
    if (!WriteWinePrefix(prefix, options.edition, error)) return false;
  } else {
    result->homeFolder = home.string();
    result->registryPath = (config / "registry.reg").string();
    result->environment = "HOME=" + home.string();
    if (!WriteRegistry(result->registryPath, options.edition, result->gameFolder, error)) return false;
  }

  // The editable archives carry the name the editor's first run copies them by.
  for (int k = 0; k < 3; ++k) {
    if (!WriteShippedArchive(grp / ArchiveFileName(kArchiveShippedLarge + k), options.edition,
                             kArchiveShippedLarge + k, options.shippedFaces, &result->bytesWritten, error) ||
        !WriteEditableArchive(grp / CopyStepFileName(kArchiveEditableLarge + k), kArchiveEditableLarge + k,
                              &result->bytesWritten, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace kaocgtool
