/*
 * Builds and reads face packs: zip archives that hold a JSON manifest and one picture per face and
 * size. ManifestToJson and ManifestFromJson convert the manifest, and the reading side checks
 * every member against ranges and caps. WriteFacePack zips the manifest and pictures into memory.
 * FacePackReader opens a pack from memory, checks its manifest and the stated sizes of every named
 * picture, then reads pictures on demand while inflated_ counts the inflated bytes across calls.
 * Every libzip call goes through ZipLib, which loads the library once, on first use.
 */
#include "facedata/FacePack.h"

#include <zip.h>
#if defined(KAOCG_ZIP_SONAME)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "res/Format.h"
#include "res/strings.h"

namespace kaocg_func {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by face size from 0 (small) to 2 (large); these names serve both as the manifest's
// members and in the picture entry names.
constexpr const char* kSizeKeys[kFaceSizeCount] = {"small", "medium", "large"};
// ManifestToJson writes the second name only for edition 1 and writes any other edition as the
// first.
constexpr const char* kEditionNames[2] = {"base", "expansion"};
// The deepest a manifest nests: the object, the faces array, a face. A
// little room above that; a deeper text is no manifest of ours and would
// only cost the parser stack and memory.
constexpr int kMaxManifestDepth = 8;

// Every libzip function the packs call.
#define KAOCG_ZIP_FUNCTIONS(X)                                                                                  \
  X(zip_error_init) X(zip_error_fini) X(zip_error_strerror) X(zip_source_buffer_create) X(zip_source_buffer)     \
  X(zip_source_free) X(zip_source_keep) X(zip_source_stat) X(zip_source_open) X(zip_source_read)                \
  X(zip_source_close) X(zip_open_from_source) X(zip_file_add) X(zip_set_file_compression) X(zip_close)          \
  X(zip_discard) X(zip_strerror) X(zip_name_locate) X(zip_stat_init) X(zip_stat_index) X(zip_fopen_index)       \
  X(zip_fread) X(zip_file_strerror) X(zip_fclose)

// Holds one function pointer per name in KAOCG_ZIP_FUNCTIONS, each typed as the libzip function
// itself, so calls through it are type-checked like direct calls.
struct ZipLibrary {
#define KAOCG_ZIP_MEMBER(f) decltype(&::f) f = nullptr;
  KAOCG_ZIP_FUNCTIONS(KAOCG_ZIP_MEMBER)
#undef KAOCG_ZIP_MEMBER
};

// libzip, or null when it cannot be loaded. A shared libzip is loaded when a
// pack is first made or opened, not with the program: with the compression
// and crypto libraries it brings, loading it cost the editor's every start
// some 2 ms before its first line ran, for packs most starts never touch.
const ZipLibrary* ZipLib() {
  // The lambda runs once, on the first call, under the language's thread-safe static
  // initialisation. Its result, null on any failure, is kept for every later call, so a failed
  // load is not retried.
  static const ZipLibrary* const loaded = []() -> const ZipLibrary* {
    static ZipLibrary l;
#if defined(KAOCG_ZIP_SONAME)
    // With KAOCG_ZIP_SONAME defined, the library is opened at run time and every function is
    // looked up by name. A single missing symbol makes the whole library count as absent.
    void* so = dlopen(KAOCG_ZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!so) return nullptr;
#define KAOCG_ZIP_LOAD(f)                                   \
  l.f = reinterpret_cast<decltype(&::f)>(dlsym(so, #f));    \
  if (!l.f) return nullptr;
#else
// When libzip is linked, the pointers are simply the functions' addresses and the load cannot
// fail.
#define KAOCG_ZIP_LOAD(f) l.f = &::f;
#endif
    KAOCG_ZIP_FUNCTIONS(KAOCG_ZIP_LOAD)
#undef KAOCG_ZIP_LOAD
    return &l;
  }();
  return loaded;
}

// Stores the text only when the caller asked for a reason and returns false, so a check can end
// with return Refuse(...).
bool Refuse(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// The nesting depth of JSON text, counting brackets outside strings.
int NestingDepth(std::string_view text) {
  // Counts brackets but ignores those inside strings, escapes included; for example, [{"a":"]"}]
  // has depth 2. Unbalanced closers push depth below zero without lowering deepest, and the parser
  // then refuses such text.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// An integer member of an object within [low, high]; absent counts as
// missing unless optional.
bool GetInt(const Json& object, const char* key, std::int64_t low, std::int64_t high, int* out, std::string* reason,
            const std::string& where, bool optional = false) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (optional) return true;
    return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_MISSING, {where, key}));
  }
  std::int64_t v = 0;
  // An unsigned value is compared with high before it is narrowed to int64, so 2^64-1 is refused
  // as out of range rather than wrapping to -1.
  if (it->is_number_unsigned()) {
    const std::uint64_t u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(high)) return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_OUT_OF_RANGE, {where, key}));
    v = static_cast<std::int64_t>(u);
  } else if (it->is_number_integer()) {
    v = it->get<std::int64_t>();
  } else {
    // Floating values count as not whole even when integral, so 3.0 is refused.
    return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_NOT_WHOLE, {where, key}));
  }
  // Every caller here passes bounds within int, so the narrowing below keeps the value.
  if (v < low || v > high) return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_OUT_OF_RANGE, {where, key}));
  *out = static_cast<int>(v);
  return true;
}

bool GetString(const Json& object, const char* key, std::size_t maxBytes, std::string* out, std::string* reason,
               const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_MISSING, {where, key}));
  if (!it->is_string()) return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_NOT_TEXT, {where, key}));
  const std::string& s = it->get_ref<const std::string&>();
  // Empty text, text over maxBytes and text with an embedded NUL are refused. Entry names reach
  // zip_name_locate as C strings, where a NUL would cut them short.
  if (s.empty() || s.size() > maxBytes || s.find('\0') != std::string::npos)
    return Refuse(reason, res::FormatString(res::IDS_PACK_MEMBER_BAD_TEXT, {where, key}));
  *out = s;
  return true;
}

}  // namespace

std::string PackPictureName(int id, int faceSize) {
  char name[64];
  // faceSize must be 0 … 2 because it indexes kSizeKeys. The id is zero-padded to four digits, so
  // id 7 at the large size gives "faces/0007-large.png"; 64 bytes fit any int id.
  std::snprintf(name, sizeof name, "faces/%04d-%s.png", id, kSizeKeys[faceSize]);
  return name;
}

std::string ManifestToJson(const PackManifest& manifest) {
  Json root;
  root["format"] = kFacePackFormatName;
  root["version"] = manifest.version;
  root["edition"] = kEditionNames[manifest.edition == 1 ? 1 : 0];
  Json faces = Json::array();
  for (const PackFace& f : manifest.faces) {
    Json face;
    face["id"] = f.id;
    face["from"] = f.from;
    // Sizes are written from large down, so in the ordered JSON a face reads id, from, large,
    // medium, small.
    for (int s = kFaceLarge; s >= kFaceSmall; --s) face[kSizeKeys[s]] = f.entries[static_cast<std::size_t>(s)];
    faces.push_back(std::move(face));
  }
  root["faces"] = std::move(faces);
  Json assignments = Json::array();
  for (const PackAssignment& a : manifest.assignments) {
    Json item;
    item["position"] = a.position;
    item["name"] = a.name;
    // An assignment carries exactly one of two members: packFace, a face of this pack, used when
    // not negative, or face, a stored face number. ManifestFromJson requires exactly one of them.
    if (a.packFace >= 0) item["packFace"] = a.packFace;
    else item["face"] = a.face;
    assignments.push_back(std::move(item));
  }
  root["assignments"] = std::move(assignments);
  // Names that are not UTF-8 are replaced rather than thrown over.
  return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool ManifestFromJson(std::string_view text, PackManifest* manifest, std::string* reason) {
  // The cheap checks run first: the size, then the bracket depth before nlohmann parses anything,
  // so oversized or deeply nested text is refused without a parse.
  if (text.size() > kMaxManifestBytes) return Refuse(reason, res::FormatString(res::IDS_PACK_MANIFEST_TOO_LARGE, {kMaxManifestBytes >> 20}));
  if (NestingDepth(text) > kMaxManifestDepth) return Refuse(reason, res::FormatString(res::IDS_PACK_MANIFEST_TOO_DEEP));
  // Parses without exceptions, so bad JSON gives a discarded value instead of a throw.
  const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded()) return Refuse(reason, res::FormatString(res::IDS_PACK_MANIFEST_NOT_JSON));
  if (!root.is_object()) return Refuse(reason, res::FormatString(res::IDS_PACK_MANIFEST_NOT_OBJECT));
  const auto format = root.find("format");
  if (format == root.end() || !format->is_string() || format->get_ref<const std::string&>() != kFacePackFormatName)
    return Refuse(reason, res::FormatString(res::IDS_PACK_MANIFEST_NOT_PACK, {kFacePackFormatName}));
  PackManifest out;
  // Any version from 1 up is read here; only one above kFacePackVersion is refused, so packs of
  // older versions still open.
  if (!GetInt(root, "version", 1, std::numeric_limits<int>::max(), &out.version, reason, res::FormatString(res::IDS_PACK_THE_MANIFEST))) return false;
  if (out.version > kFacePackVersion)
    return Refuse(reason, res::FormatString(res::IDS_PACK_NEWER_VERSION, {out.version}));
  const auto edition = root.find("edition");
  if (edition == root.end() || !edition->is_string())
    return Refuse(reason, res::FormatString(res::IDS_PACK_NO_EDITION));
  if (*edition == kEditionNames[0]) out.edition = 0;
  else if (*edition == kEditionNames[1]) out.edition = 1;
  else return Refuse(reason, res::FormatString(res::IDS_PACK_BAD_EDITION));

  const auto faces = root.find("faces");
  if (faces == root.end() || !faces->is_array()) return Refuse(reason, res::FormatString(res::IDS_PACK_NO_FACES));
  if (faces->size() > kMaxPackFaces)
    return Refuse(reason, res::FormatString(res::IDS_PACK_TOO_MANY_FACES, {kMaxPackFaces}));
  // Collects the face ids, both to refuse repeats and to check that each assignment's packFace
  // names one of them.
  std::set<int> ids;
  for (std::size_t i = 0; i < faces->size(); ++i) {
    const Json& f = (*faces)[i];
    const std::string where = res::FormatString(res::IDS_PACK_MANIFEST_FACE, {i + 1});
    if (!f.is_object()) return Refuse(reason, where + " is not an object");
    PackFace face;
    if (!GetInt(f, "id", 0, std::numeric_limits<int>::max(), &face.id, reason, where)) return false;
    if (!ids.insert(face.id).second) return Refuse(reason, res::FormatString(res::IDS_PACK_REPEATED_ID, {where, face.id}));
    // from is optional; when it is absent, face.from keeps its default.
    if (!GetInt(f, "from", 0, std::numeric_limits<int>::max(), &face.from, reason, where, true)) return false;
    for (int s = kFaceSmall; s <= kFaceLarge; ++s)
      if (!GetString(f, kSizeKeys[s], kMaxPackEntryNameBytes, &face.entries[static_cast<std::size_t>(s)], reason, where))
        return false;
    out.faces.push_back(std::move(face));
  }

  const auto assignments = root.find("assignments");
  // A manifest without an assignments member is accepted with no assignments.
  if (assignments != root.end()) {
    if (!assignments->is_array()) return Refuse(reason, res::FormatString(res::IDS_PACK_ASSIGNMENTS_NOT_LIST));
    if (assignments->size() > kMaxPackAssignments)
      return Refuse(reason, res::FormatString(res::IDS_PACK_TOO_MANY_ASSIGNMENTS, {kMaxPackAssignments}));
    for (std::size_t i = 0; i < assignments->size(); ++i) {
      const Json& a = (*assignments)[i];
      const std::string where = res::FormatString(res::IDS_PACK_MANIFEST_ASSIGNMENT, {i + 1});
      if (!a.is_object()) return Refuse(reason, where + " is not an object");
      PackAssignment item;
      if (!GetInt(a, "position", 0, std::numeric_limits<int>::max(), &item.position, reason, where)) return false;
      if (!GetString(a, "name", kMaxPackNameBytes, &item.name, reason, where)) return false;
      const bool packFace = a.contains("packFace"), face = a.contains("face");
      if (packFace == face) return Refuse(reason, res::FormatString(res::IDS_PACK_ONE_OF_FACES, {where}));
      if (packFace) {
        if (!GetInt(a, "packFace", 0, std::numeric_limits<int>::max(), &item.packFace, reason, where)) return false;
        if (!ids.count(item.packFace))
          return Refuse(reason, res::FormatString(res::IDS_PACK_NO_SUCH_PACK_FACE, {where, item.packFace}));
      } else if (!GetInt(a, "face", 0, std::numeric_limits<int>::max(), &item.face, reason, where)) {
        return false;
      }
      out.assignments.push_back(std::move(item));
    }
  }
  *manifest = std::move(out);
  return true;
}

bool WriteFacePack(const PackManifest& manifest,
                   const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                   std::vector<std::uint8_t>* out, std::string* reason) {
  if (!ZipLib()) return Refuse(reason, res::FormatString(res::IDS_PACK_NO_ZIP_LIBRARY));
  zip_error_t error;
  ZipLib()->zip_error_init(&error);
  // Creates an empty, growable buffer source; opening it with ZIP_TRUNCATE starts a new archive
  // inside it.
  zip_source_t* memory = ZipLib()->zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!memory) return Refuse(reason, res::FormatString(res::IDS_PACK_OUT_OF_MEMORY));
  zip_t* zip = ZipLib()->zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  if (!zip) {
    ZipLib()->zip_source_free(memory);
    return Refuse(reason, res::FormatString(res::IDS_PACK_CANNOT_MAKE, {ZipLib()->zip_error_strerror(&error)}));
  }
  // The buffer outlives the archive's close, which writes into it.
  ZipLib()->zip_source_keep(memory);
  const std::string json = ManifestToJson(manifest);
  bool ok = true;
  // Adds one entry from memory that must stay alive until zip_close, because a buffer source reads
  // the caller's bytes rather than copying them. When the add fails, the source is freed here
  // because the archive did not take it. Pictures are stored uncompressed, while the manifest is
  // compressed.
  auto add = [&](const std::string& name, const void* data, std::size_t size, bool store) {
    zip_source_t* s = ZipLib()->zip_source_buffer(zip, data, size, 0);
    const zip_int64_t index = s ? ZipLib()->zip_file_add(zip, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      if (s) ZipLib()->zip_source_free(s);
      ok = false;
      return;
    }
    if (store) ZipLib()->zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  };
  add(kFacePackManifestName, json.data(), json.size(), false);
  for (const auto& [name, bytes] : entries)
    if (ok) add(name, bytes.data(), bytes.size(), true);
  // zip_close writes the whole archive into the memory source. When an add failed, zip_close is
  // skipped and the archive is discarded instead.
  if (!ok || ZipLib()->zip_close(zip) != 0) {
    // An ok that is still true here means zip_close itself failed.
    if (ok) ok = Refuse(reason, res::FormatString(res::IDS_PACK_CANNOT_MAKE, {ZipLib()->zip_strerror(zip)}));
    else Refuse(reason, res::FormatString(res::IDS_PACK_CANNOT_ADD_ENTRY, {ZipLib()->zip_strerror(zip)}));
    ZipLib()->zip_discard(zip);
    ZipLib()->zip_source_free(memory);
    return false;
  }
  zip_stat_t st;
  // Reads the finished archive's bytes back from the kept source, which must report its size and
  // open for reading.
  bool read = ZipLib()->zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && ZipLib()->zip_source_open(memory) == 0;
  if (read) {
    out->resize(static_cast<std::size_t>(st.size));
    read = ZipLib()->zip_source_read(memory, out->data(), st.size) == static_cast<zip_int64_t>(st.size);
    ZipLib()->zip_source_close(memory);
  }
  // Drops the reference that zip_source_keep added, which releases the buffer.
  ZipLib()->zip_source_free(memory);
  if (!read) return Refuse(reason, res::FormatString(res::IDS_PACK_CANNOT_TAKE_BYTES));
  return true;
}

// Owns the open archive, so every early return and every reset of zip_ discards it.
struct FacePackReader::Zip {
  zip_t* zip = nullptr;
  ~Zip() {
    if (zip) ZipLib()->zip_discard(zip);
  }
};

FacePackReader::FacePackReader() = default;
FacePackReader::~FacePackReader() = default;

// Reads one entry whole. The entry is refused when its stated size passes cap or would take
// inflated_ past kMaxPackInflatedBytes. inflated_ grows only by sizes that passed this check, so
// the subtraction cannot wrap.
bool FacePackReader::ReadEntry(const std::string& name, std::size_t cap, std::vector<std::uint8_t>* out,
                               std::string* reason) {
  const zip_int64_t index = ZipLib()->zip_name_locate(zip_->zip, name.c_str(), 0);
  if (index < 0) return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_MISSING, {name}));
  zip_stat_t st;
  ZipLib()->zip_stat_init(&st);
  if (ZipLib()->zip_stat_index(zip_->zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_UNREADABLE, {name}));
  if (st.size > cap) return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_TOO_LARGE, {name, cap >> 20}));
  if (st.size > kMaxPackInflatedBytes - inflated_)
    return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRIES_TOO_LARGE, {kMaxPackInflatedBytes >> 20}));
  zip_file_t* file = ZipLib()->zip_fopen_index(zip_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_NOT_OPENED, {name, ZipLib()->zip_strerror(zip_->zip)}));
  // The directory's size is what was checked; the data may inflate to more,
  // so one byte beyond it is asked for and must not come.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.size) + 1);
  std::size_t got = 0;
  bool failed = false;
  // Reads until the buffer of size + 1 bytes is full, the entry ends (0) or an error occurs
  // (negative). For example, a 100-byte entry that inflates to 150 delivers 101 bytes, and the
  // size check below refuses it.
  while (got < bytes.size()) {
    const zip_int64_t n = ZipLib()->zip_fread(file, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The error text is taken before zip_fclose releases the file it belongs to.
  const std::string why = failed ? ZipLib()->zip_file_strerror(file) : "";
  ZipLib()->zip_fclose(file);
  if (failed) return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_DAMAGED, {name, why}));
  if (got != st.size) return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_WRONG_SIZE, {name}));
  // Only bytes actually read count toward the pack's running total.
  inflated_ += got;
  bytes.resize(got);
  *out = std::move(bytes);
  return true;
}

bool FacePackReader::Open(const std::uint8_t* data, std::size_t size, std::string* reason) {
  // Opening resets the reader first, so after a failed Open no pack is open and ReadFace refuses
  // every face.
  zip_.reset();
  manifest_ = {};
  inflated_ = 0;
  if (size > kMaxPackFileBytes) return Refuse(reason, res::FormatString(res::IDS_PACK_TOO_LARGE, {kMaxPackFileBytes >> 30}));
  // Every other member is reached only through a pack opened here.
  if (!ZipLib()) return Refuse(reason, res::FormatString(res::IDS_PACK_NO_ZIP_LIBRARY));
  zip_error_t error;
  ZipLib()->zip_error_init(&error);
  // The source reads the caller's bytes in place, so data must stay valid for as long as the
  // reader holds the pack.
  zip_source_t* source = ZipLib()->zip_source_buffer_create(data, size, 0, &error);
  if (!source) return Refuse(reason, res::FormatString(res::IDS_PACK_OUT_OF_MEMORY));
  // ZIP_CHECKCONS asks libzip for its stricter consistency checks of the archive.
  zip_t* zip = ZipLib()->zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip) {
    ZipLib()->zip_source_free(source);
    const std::string why = ZipLib()->zip_error_strerror(&error);
    ZipLib()->zip_error_fini(&error);
    return Refuse(reason, res::FormatString(res::IDS_PACK_NOT_ZIP, {why}));
  }
  zip_ = std::make_unique<Zip>();
  zip_->zip = zip;

  std::vector<std::uint8_t> json;
  // The manifest is read through ReadEntry, so its bytes count toward inflated_, and the total
  // below starts from them.
  if (!ReadEntry(kFacePackManifestName, kMaxManifestBytes, &json, reason)) {
    zip_.reset();
    return false;
  }
  PackManifest manifest;
  if (!ManifestFromJson(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()), &manifest, reason)) {
    zip_.reset();
    return false;
  }
  // Every picture the manifest names is there, and none and not all of them
  // together is larger than the caps, before any is inflated.
  std::uint64_t total = inflated_;
  for (const PackFace& f : manifest.faces) {
    for (const std::string& name : f.entries) {
      const zip_int64_t index = ZipLib()->zip_name_locate(zip, name.c_str(), 0);
      zip_stat_t st;
      ZipLib()->zip_stat_init(&st);
      if (index < 0 || ZipLib()->zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        zip_.reset();
        return Refuse(reason, res::FormatString(res::IDS_PACK_NAMED_ENTRY_MISSING, {name}));
      }
      if (st.size > kMaxPackPictureBytes) {
        zip_.reset();
        return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_TOO_LARGE, {name, kMaxPackPictureBytes >> 20}));
      }
      total += st.size;
    }
  }
  // For example, with 10 faces the 30 stated picture sizes plus the manifest are summed here.
  // ReadEntry checks the limit again as each picture is actually inflated.
  if (total > kMaxPackInflatedBytes) {
    zip_.reset();
    return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRIES_TOO_LARGE, {kMaxPackInflatedBytes >> 20}));
  }
  // The manifest is kept only once every check has passed; on any failure manifest_ stays empty.
  manifest_ = std::move(manifest);
  return true;
}

bool FacePackReader::ReadFace(std::size_t i, int faceSize, CDIB* picture, std::string* reason) {
  if (!zip_ || i >= manifest_.faces.size() || faceSize < kFaceSmall || faceSize > kFaceLarge)
    return Refuse(reason, res::FormatString(res::IDS_PACK_NO_SUCH_FACE));
  const std::string& name = manifest_.faces[i].entries[static_cast<std::size_t>(faceSize)];
  std::vector<std::uint8_t> bytes;
  if (!ReadEntry(name, kMaxPackPictureBytes, &bytes, reason)) return false;
  CDIB work;
  std::string message;
  if (ReadPictureBytes(bytes.data(), bytes.size(), name, work, message) != PictureReadResult::kRead)
    return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_NOT_PICTURE, {name, message}));
  const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(faceSize)];
  // The picture must match the visible size of its face size in kFaceGeometry exactly; no scaling
  // is done.
  if (work.GetWidth() != g.visibleWidth || work.GetHeight() != g.visibleHeight)
    return Refuse(reason, res::FormatString(res::IDS_PACK_ENTRY_WRONG_PICTURE_SIZE,
                                            {name, work.GetWidth(), work.GetHeight(),
                                             res::LoadString(res::IDS_FACE_SIZE_SMALL + faceSize), g.visibleWidth,
                                             g.visibleHeight}));
  // work is handed over only after it was read and checked, so a failure leaves picture untouched.
  picture->TakeOver(work);
  return true;
}

bool ReadFacePackFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
  std::unique_ptr<platform::File> file = platform::Current().files->Open(path, platform::kModeRead);
  if (!file) return Refuse(reason, res::FormatString(res::IDS_FILE_CANNOT_BE_OPENED));
  // The length is checked before anything is allocated, so a file over kMaxPackFileBytes is
  // refused without being read.
  const std::int64_t length = file->Length();
  if (length < 0) return Refuse(reason, res::FormatString(res::IDS_FILE_CANNOT_BE_READ));
  if (static_cast<std::uint64_t>(length) > kMaxPackFileBytes)
    return Refuse(reason, res::FormatString(res::IDS_FILE_LARGER_THAN_GIB, {kMaxPackFileBytes >> 30}));
  bytes->resize(static_cast<std::size_t>(length));
  if (file->Read(bytes->data(), bytes->size()) != bytes->size()) return Refuse(reason, res::FormatString(res::IDS_FILE_CANNOT_BE_READ));
  return true;
}

bool WriteFacePackFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* reason) {
  platform::IFiles& files = *platform::Current().files;
  std::string created;
  // Writes into a new file beside the target and replaces the target only once the data is written
  // and flushed. On any failure the new file is deleted and the previous pack stays in place.
  std::unique_ptr<platform::File> file = files.CreateBeside(path, &created);
  if (!file) return Refuse(reason, res::FormatString(res::IDS_FILE_CANNOT_BE_CREATED));
  const bool written = file->Write(bytes.data(), bytes.size()) && file->Flush();
  // The file is closed before ReplaceFile takes it over.
  file.reset();
  if (!written || !files.ReplaceFile(created, path)) {
    files.DeleteFile(created);
    return Refuse(reason, res::FormatString(res::IDS_FILE_CANNOT_BE_WRITTEN));
  }
  return true;
}

}  // namespace kaocg_func
