/*
 * Reads, checks, edits and writes a G1T texture container: a file header, an offset table, a block
 * of extra records, one header per texture (sometimes with an extended header), the level bytes,
 * and an optional palette list. ReadFile resets the object, ReadBody walks the header and offsets,
 * ReadTexture reads each texture in turn, and the records and palettes are then shared out to the
 * textures. Each level keeps its stored bytes, or only their position when the caller's buffer
 * holds them. Setters mark textures modified, and Validate checks the whole file. Write builds a
 * WritePlan, then runs WritePass twice: a counting pass fills in the sizes and offsets, then a
 * real pass writes them.
 */
#include "zfx/G1TFile.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <typeinfo>

#include "zfx/Messages.h"
#include "zfx/PixelConvert.h"
#include "zfx/TextWriter.h"

namespace zfx {
namespace {

// Splits the extended header's third word into fields of 4, 20 and 8 bits. Reading and writing
// share this split, so the word goes back out as it came in.
const BitFieldWidths kExtendedBitFields = {4, 20, 8};

// Most significant byte first. A version word whose bytes are '0','0','5','0' gives "0050", which
// VersionNumber turns into 50.
std::string FourCCText(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The inverse of FourCCText. Any string that is not exactly four characters gives 0.
std::uint32_t TextFourCC(const std::string& s) {
  return s.size() == 4 ? FourCC(s[0], s[1], s[2], s[3]) : 0;
}

bool IsDecimalVersion(const std::string& s) {
  return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// std::stoi can only see four decimal digits here, so it cannot throw. Anything else counts as
// version 0.
int VersionNumber(const std::string& s) { return IsDecimalVersion(s) ? std::stoi(s) : 0; }

// Floor of log2. For example 64 gives 6, 60 gives 5, and 0 gives 0 rather than being undefined.
std::uint32_t Log2(std::uint32_t v) { return v ? std::uint32_t(std::bit_width(v) - 1) : 0; }

bool HasTag(const std::vector<CG1TExtraRecord>& records, std::uint16_t tag) {
  return std::any_of(records.begin(), records.end(), [tag](const CG1TExtraRecord& r) { return r.tag == tag; });
}

// The order in which a face's levels lie in the file: pairs of (face, level).
std::vector<std::pair<std::size_t, std::size_t>> LevelOrder(std::size_t faces, std::size_t mips, bool cube,
                                                            std::int32_t platform) {
  std::vector<std::pair<std::size_t, std::size_t>> order;
  const PlatformInfo* info = GetPlatformInfo(platform);
  // A texture that is not a cube map, or whose platform is unknown, always takes the interleaved
  // order. With one face, both orders give the same list.
  const CubeLayout layout = cube && info ? info->cubeLayout : CubeLayout::kLevelsOfFaces;
  // No level bytes are read or written at all for this layout.
  if (layout == CubeLayout::kNoLevelData) return order;
  // Face-major order. Six faces with two levels give (0,0),(0,1),(1,0),... In the other branch
  // they give (0,0),(1,0),...,(5,0),(0,1).
  if (layout == CubeLayout::kFacesOfLevels) {
    for (std::size_t f = 0; f < faces; ++f)
      for (std::size_t l = 0; l < mips; ++l) order.emplace_back(f, l);
  } else {
    for (std::size_t l = 0; l < mips; ++l)
      for (std::size_t f = 0; f < faces; ++f) order.emplace_back(f, l);
  }
  return order;
}

// The context keeps a pointer to the texture's record list, so it must not outlive the texture.
// The texture's own platform goes in as the option, beside the platform the bytes are encoded for.
CConversionContext ContextFor(const CG1TTexture& texture, std::uint32_t w, std::uint32_t h,
                              std::int32_t platform, bool bigEndian) {
  CConversionContext c;
  c.width = w;
  c.height = h;
  c.platform = platform;
  c.bigEndian = bigEndian;
  c.extraRecords = &texture.GetExtraRecords();
  c.option = texture.GetPlatform();
  return c;
}

std::vector<float> BytesToFloats(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> f(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) f[i] = ByteToFloat(bytes[i]);
  return f;
}

// Level pixels as floats, decoding stored bytes when nothing else is held.
bool LevelFloats(const CG1TTexture& texture, const CG1TLevel& level, std::vector<float>& out) {
  // Held floats or bytes are used first. Indices hold no colours and give false. Only a level that
  // holds nothing is decoded from its stored bytes, with the format, platform and byte order it
  // was read with.
  switch (level.pixels) {
    case CG1TLevel::Pixels::kFloats:
      out = level.floats;
      return true;
    case CG1TLevel::Pixels::kBytes:
      out = BytesToFloats(level.bytes);
      return true;
    case CG1TLevel::Pixels::kIndices:
      return false;
    case CG1TLevel::Pixels::kNone:
      break;
  }
  return DecodeToFloats(level.storedFormat, level.stored,
                        ContextFor(texture, level.width, level.height, level.storedPlatform, level.storedBigEndian),
                        out);
}

// Successive 2 x 2 averaging for the levels above 0. Attributes 1 and 2
// weight the colours by alpha, fully or half way between alpha and 1; the
// other variants are averaged plainly.
void GenerateMipLevels(CG1TSurface& face, const std::vector<float>& base) {
  // Worked example with attribute 1: four texels with colours 1,1,0,0 and alphas 1,1,0,0 get
  // weights 1,1,0,0, so the colour is 2/2 = 1 and the alpha is 0.5. Plain averaging gives colour
  // 0.5. Attribute 2 gives weights 1,1,0.5,0.5 and colour 2/3.
  float alphaFactor = 0.0f;
  if (face.attribute == 1) alphaFactor = 1.0f;
  if (face.attribute == 2) alphaFactor = 0.5f;
  std::vector<float> prev = base;
  std::uint32_t pw = face.levels[0].width, ph = face.levels[0].height;
  for (std::size_t l = 1; l < face.levels.size(); ++l) {
    CG1TLevel& level = face.levels[l];
    const std::uint32_t w = level.width, h = level.height;
    // Levels come from shifting the base size, so a narrow texture reaches width or height 0. For
    // example, a 4 x 1 texture has level 1 at 2 x 0. Generation stops there, and the remaining
    // levels stay as they were.
    if (w == 0 || h == 0 || pw == 0 || ph == 0) break;
    std::vector<float> next(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        float colour[3] = {0, 0, 0}, alpha = 0, weight = 0;
        for (std::uint32_t d = 0; d < 4; ++d) {
          // Clamping repeats the last column or row when the level above is odd-sized or 1 pixel
          // wide. For example, pw 1 makes every sx 0.
          const std::uint32_t sx = std::min(pw - 1, 2 * x + (d & 1));
          const std::uint32_t sy = std::min(ph - 1, 2 * y + (d >> 1));
          const float* p = &prev[(std::size_t{sy} * pw + sx) * 4];
          const float wgt = alphaFactor * p[3] + (1.0f - alphaFactor);
          for (int c = 0; c < 3; ++c) colour[c] += p[c] * wgt;
          alpha += p[3];
          weight += wgt;
        }
        float* o = &next[(std::size_t{y} * w + x) * 4];
        for (int c = 0; c < 3; ++c) o[c] = weight > 0 ? colour[c] / weight : 0.0f;
        o[3] = alpha / 4.0f;
      }
    }
    // Each generated level now holds floats. EncodeLevel therefore encodes it from them, not from
    // any stored bytes.
    level.pixels = CG1TLevel::Pixels::kFloats;
    level.floats = next;
    prev = std::move(next);
    pw = w;
    ph = h;
  }
}

// A face may be written when its platform keeps its format and palette
// format, and its tiled formats are as large as the platform needs.
bool PassesSurfaceCheck(const CG1TSurface& face) {
  // PlanTexture uses this check. A texture with any face that fails keeps its place in the offset
  // table, but its header and levels are not written.
  const PlatformInfo* platform = GetPlatformInfo(face.platform);
  if (!platform) return false;
  std::int32_t format = face.format;
  if (!IsFormatSupported(format, face.platform)) return false;
  if (face.paletteFormat != TQR_PIXEL_FORMAT_NONE &&
      GetPalettePlatformFormat(face.platform, face.paletteFormat) != face.paletteFormat)
    return false;
  const PixelFormatInfo* info = GetPixelFormatInfo(face.format);
  if (info->tiled && (face.width < platform->minTiledSide || face.height < platform->minTiledSide)) return false;
  return true;
}

// Reads a four-character signature and sets the reader's byte order from it:
// a big-endian file stores it as written, a little-endian one reversed.
// False for any other four bytes.
bool ReadSignature(CBinaryReaderFromMemory& reader, const char (&signature)[5]) {
  std::uint8_t sig[4];
  if (reader.ReadArray(sig, 4) != 4) return false;
  // The reverse iterator starts at signature[3], so a little-endian file is tested first. Its four
  // bytes hold the signature last character first.
  if (std::equal(sig, sig + 4, std::make_reverse_iterator(signature + 4)))
    reader.SetBigEndian(false);
  else if (std::equal(sig, sig + 4, signature))
    reader.SetBigEndian(true);
  else
    return false;
  return true;
}

// GetTexture returns this one shared object for any unknown number. Setting it fixed on every call
// makes each setter refuse it and makes GetImage give false.
CG1TTexture& Placeholder() {
  static CG1TTexture placeholder;
  placeholder.SetFixed(true);
  return placeholder;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour-space names and palette formats.

bool MatchWildcard(const std::wstring& pattern, const std::wstring& text) {
  // '?' matches one character and '*' any run, including an empty one. When a match fails, the
  // last star is made to swallow one more character. The match is case-sensitive. For example,
  // "COLOR*" matches "COLOR_Map" but not "color_map".
  std::size_t p = 0, t = 0, star = std::wstring::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = t;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

bool IsSrgbTextureName(const std::wstring& name) {
  // The two exact names are decided before the patterns, so ColorSpace_LINEAR is never sRGB.
  if (name == L"ColorSpace_sRGB") return true;
  if (name == L"ColorSpace_LINEAR") return false;
  for (const wchar_t* pattern : {L"COLOR*", L"DxTexture*", L"SpecularMap*", L"AlphaSpecularMap*"})
    if (MatchWildcard(pattern, name)) return true;
  return false;
}

// Only formats with a non-zero palette class are taken. A refused format leaves paletteFormat
// untouched and writes its short name, when it has one, to the debug output.
bool SetPaletteFormat(std::int32_t& paletteFormat, std::int32_t format) {
  const PixelFormatInfo* info = GetPixelFormatInfo(format);
  if (!info || info->paletteClass == 0) {
    if (info && info->shortName) {
      CTextWriterToDebug debug;
      debug.Write(info->shortName);
    }
    return false;
  }
  paletteFormat = format;
  return true;
}

// ---------------------------------------------------------------------------
// CG1TTexture

CG1TTexture::CG1TTexture() = default;

std::array<std::uint8_t, kG1TTextureHeaderSize> CG1TTexture::GetHeader() const {
  std::uint8_t bytes[kG1TTextureHeaderSize];
  // The header is always encoded little-endian here, whatever the file's byte order.
  EncodeTextureHeader(m_header, false, bytes);
  return std::to_array(bytes);
}

bool CG1TTexture::SetFormats(std::int32_t format, std::int32_t paletteFormat) {
  // Each setter refuses a texture that is not initialized or is fixed. Each one sets m_modified,
  // so PrepareWrite passes the texture through PrepareChangedTexture before it is written.
  if (!IsInitialized() || m_fixed) return false;
  m_format = format;
  m_paletteFormat = paletteFormat;
  m_modified = true;
  return true;
}

bool CG1TTexture::SetPixelFormat(std::int32_t format) {
  // Only the range of the format number is checked. Whether the platform supports it is left to
  // Validate and PassesSurfaceCheck.
  if (!IsInitialized() || m_fixed || format < 0 || format >= kPixelFormatCount) return false;
  m_format = format;
  m_modified = true;
  return true;
}

bool CG1TTexture::SetPaletteFormat(std::int32_t paletteFormat) {
  if (!IsInitialized() || m_fixed) return false;
  if (!zfx::SetPaletteFormat(m_paletteFormat, paletteFormat)) return false;
  m_modified = true;
  return true;
}

bool CG1TTexture::SetPlatform(std::int32_t platform) {
  if (!IsInitialized() || m_fixed) return false;
  m_platform = platform;
  // The surfaces follow the texture's platform so that EncodeLevel re-encodes for it.
  for (CG1TSurface& s : m_surfaces) s.platform = platform;
  m_modified = true;
  return true;
}

bool CG1TTexture::SetName(const std::wstring& name) {
  if (!IsInitialized() || m_fixed) return false;
  // For textures of this file, the callback is CG1TFileImpl::OnRename. While reading, it refuses,
  // and the name then stays as it was. Otherwise it marks the number index for rebuilding.
  if (m_userData) {
    m_userData->SetArguments({L"+Name", m_name, name});
    if (!m_userData->Call()) return false;
  }
  m_name = name;
  m_modified = true;
  return true;
}

bool CG1TTexture::SetSecondName(const std::wstring& name) {
  if (!IsInitialized() || m_fixed) return false;
  m_secondName = name;
  m_modified = true;
  return true;
}

bool CG1TTexture::SetExtraRecords(std::vector<CG1TExtraRecord> records) {
  // The limit matches kMaxTextureRecords, the most one texture header can count.
  if (!IsInitialized() || m_fixed || records.size() > 15) return false;
  m_records = std::move(records);
  m_modified = true;
  return true;
}

bool CG1TTexture::SetMipCount(std::uint32_t mipCount) {
  if (!IsInitialized() || m_fixed || mipCount == 0 || mipCount > 15) return false;
  for (CG1TSurface& s : m_surfaces) {
    // Every surface is checked before any is changed, so a refusal leaves all levels as they were.
    // For example, a 64 x 16 surface allows 1 + 6 = 7 levels.
    if (mipCount > 1 + std::max(Log2(s.width), Log2(s.height))) return false;
  }
  for (CG1TSurface& s : m_surfaces) {
    const std::size_t old = s.levels.size();
    // Shrinking drops the upper levels, and growing keeps the existing ones. New levels get their
    // shifted size but no pixels. GenerateMissingLevels fills them at write time only when every
    // level above 0 is empty.
    s.levels.resize(mipCount);
    for (std::size_t l = old; l < mipCount; ++l) {
      s.levels[l].mipIndex = std::uint32_t(l);
      s.levels[l].width = s.width >> l;
      s.levels[l].height = s.height >> l;
    }
    s.mipCount = mipCount;
  }
  m_modified = true;
  return true;
}

// ---------------------------------------------------------------------------
// CG1TFileImpl: construction, index and simple operations.

CG1TFileImpl::CG1TFileImpl() : m_renameCallback(this, &CG1TFileImpl::OnRename) { RegisterToolkitMessages(); }

// Refusing here makes CG1TTexture::SetName keep the old name. Accepting only marks the index,
// which is rebuilt on the next lookup.
bool CG1TFileImpl::OnRename(const CClassCallbackBase::Arguments&) {
  if (m_renameSuppressed) return false;
  m_indexDirty = true;
  return true;
}

bool CG1TFileImpl::RebuildIndex() {
  m_index.clear();
  m_indexDirty = false;
  for (std::size_t i = 0; i < m_textures.size(); ++i) {
    // A duplicate number leaves a partly built index and the dirty mark. PrepareWrite refuses to
    // write, while GetTexture goes on with what was built.
    if (!m_index.emplace(m_textures[i]->m_number, i).second) {
      m_indexDirty = true;
      return false;
    }
  }
  return true;
}

void CG1TFileImpl::Reset() {
  m_fileSize = m_headerSize = m_textureCount = m_extraDataSize = 0;
  m_platform = kPlatformNotSet;
  m_attributes.clear();
  m_textures.clear();
  m_index.clear();
  m_offsets.clear();
  // The version and magic text are kept, so a reset object still has the last version read or set.
  m_indexDirty = false;
}

CG1TTexture& CG1TFileImpl::GetTexture(std::int32_t number) {
  if (m_indexDirty) RebuildIndex();
  auto it = m_index.find(number);
  // A missing number never gives null. It gives the fixed placeholder, on which setters fail.
  if (it == m_index.end() || it->second >= m_textures.size()) return Placeholder();
  return *m_textures[it->second];
}

bool CG1TFileImpl::SetVersion(const std::string& version) {
  // The version must be four decimal digits, since it is written back as a four-character code.
  if (!IsDecimalVersion(version)) return false;
  m_version = version;
  return true;
}

bool CG1TFileImpl::SetPlatform(std::int32_t platform) {
  m_platform = platform;
  // The file's platform is always stored. Only values below kPlatformNotSet reach the initialized
  // textures, through their own SetPlatform.
  if (platform < kPlatformNotSet) {
    for (auto& t : m_textures)
      if (t->IsInitialized()) t->SetPlatform(platform);
  }
  return true;
}

bool CG1TFileImpl::SetPixelFormat(std::int32_t format) {
  bool ok = true;
  for (auto& t : m_textures) {
    // This applies to direct formats only. Skipped textures make the result false, but the other
    // textures still change. The palette format is cleared because a direct format has no palette.
    if (!t->IsInitialized() || t->m_fixed || format < 0 || format >= kPixelFormatCount || IsIndexedFormat(format)) {
      ok = false;
      continue;
    }
    t->m_format = format;
    t->m_paletteFormat = TQR_PIXEL_FORMAT_NONE;
    t->m_modified = true;
  }
  return ok;
}

bool CG1TFileImpl::AddTexture() {
  if (m_indexDirty) RebuildIndex();
  // Every new texture takes number 0, so a second one is refused until the first has been
  // renumbered.
  if (m_index.count(0)) return false;
  auto t = std::make_unique<CG1TTexture>();
  t->m_number = 0;
  t->m_numberAsRead = 0;
  t->m_platform = m_platform;
  t->m_userData = &m_renameCallback;
  t->m_modified = true;
  m_textures.push_back(std::move(t));
  ++m_textureCount;
  m_indexDirty = true;
  // A texture made here may be renamed; only reading holds names still.
  m_renameSuppressed = false;
  return true;
}

// ---------------------------------------------------------------------------
// Images.

bool CG1TFileImpl::GetImage(const CG1TTexture& texture, CImageBase& image) {
  // Only the first face's level 0 becomes the image, so cube faces and mipmaps are not returned.
  if (!texture.IsInitialized() || texture.IsFixed() || texture.m_surfaces.empty()) return false;
  const CG1TSurface& face = texture.m_surfaces.front();
  if (face.levels.empty()) return false;
  const CG1TLevel& level = face.levels.front();
  if (level.pixels == CG1TLevel::Pixels::kNone && level.stored.empty()) return false;
  const std::uint32_t w = level.width, h = level.height;
  if (!IsAcceptedImageSize(w, h)) return false;

  // A face with palettes always gives an indexed image. The entry count comes from the texture's
  // format when indices are held, and from the stored format otherwise.
  if (!face.palettes.empty()) {
    CIndexedData data;
    if (level.pixels == CG1TLevel::Pixels::kIndices) {
      data.indices = level.bytes;
    } else if (!DecodeToBytes(level.storedFormat, level.stored,
                              ContextFor(texture, w, h, level.storedPlatform, level.storedBigEndian), data.indices)) {
      return false;
    }
    const PixelFormatInfo* info = GetPixelFormatInfo(level.pixels == CG1TLevel::Pixels::kIndices ? face.format
                                                                                                 : level.storedFormat);
    if (!info || (info->paletteEntries != 16 && info->paletteEntries != 256)) return false;
    if (data.indices.size() != std::size_t{w} * h) return false;
    data.width = w;
    data.height = h;
    data.colorCount = info->paletteEntries;
    data.palettes = face.palettes;
    // Each palette is cut or padded with transparent black to exactly 16 or 256 entries.
    for (Palette& p : data.palettes) p.resize(data.colorCount, PaletteColor{0, 0, 0, 0});
    return image.SetIndexedData(data);
  }

  // A classic image takes 8-bit RGBA, so held floats are narrowed. Any other image takes floats.
  if (dynamic_cast<CClassicImage*>(&image)) {
    std::vector<std::uint8_t> bytes;
    if (level.pixels == CG1TLevel::Pixels::kBytes) {
      bytes = level.bytes;
    } else if (level.pixels == CG1TLevel::Pixels::kFloats) {
      bytes.resize(level.floats.size());
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = FloatToByte(level.floats[i]);
    } else if (!DecodeToBytes(level.storedFormat, level.stored,
                              ContextFor(texture, w, h, level.storedPlatform, level.storedBigEndian), bytes)) {
      return false;
    }
    if (bytes.size() != std::size_t{w} * h * 4) return false;
    return image.Create(w, h, kImageDirect) && image.SetPixels(bytes);
  }
  std::vector<float> floats;
  if (!LevelFloats(texture, level, floats) || floats.size() != std::size_t{w} * h * 4) return false;
  return image.Create(w, h, kImageDirect) && image.SetPixels(floats);
}

bool CG1TFileImpl::GetImageBytes(const CG1TTexture& texture, std::span<const std::uint8_t> buffer,
                                 std::span<std::uint8_t> out, bool blueFirst) const {
  // This works only on a level that still holds nothing but its stored form, with no palettes. It
  // decodes straight into the caller's memory without changing the texture.
  if (!texture.IsInitialized() || texture.IsFixed() || texture.m_surfaces.empty()) return false;
  const CG1TSurface& face = texture.m_surfaces.front();
  if (face.levels.empty() || !face.palettes.empty()) return false;
  const CG1TLevel& level = face.levels.front();
  if (level.pixels != CG1TLevel::Pixels::kNone) return false;
  std::span<const std::uint8_t> stored = level.stored;
  // After ReadLeavingLevels, storedAt is an absolute position in the reader's buffer. The caller
  // must pass that same buffer. The check is written as a subtraction so that storedAt +
  // storedSize cannot overflow.
  if (m_levelsLeft) {
    if (level.storedAt > buffer.size() || level.storedSize > buffer.size() - level.storedAt) return false;
    stored = buffer.subspan(level.storedAt, level.storedSize);
  }
  if (stored.empty()) return false;
  const std::uint32_t w = level.width, h = level.height;
  // out must be exactly 4 bytes per pixel. For example, 64 x 32 needs 8192 bytes.
  if (!IsAcceptedImageSize(w, h) || out.size() != std::uint64_t{w} * h * 4) return false;
  return DecodeToBytes(level.storedFormat, stored,
                       ContextFor(texture, w, h, level.storedPlatform, level.storedBigEndian), out, blueFirst);
}

bool CG1TFileImpl::SetImage(CG1TTexture& texture, const CImageBase& image) {
  if (!texture.IsInitialized() || texture.IsFixed()) return false;
  const std::uint32_t w = image.GetWidth(), h = image.GetHeight();
  // Only power-of-two sides up to kMaxImageDimension are taken. For example, 128 passes with Log2
  // 7, while 100 is refused.
  if (!std::has_single_bit(w) || !std::has_single_bit(h) || w > kMaxImageDimension || h > kMaxImageDimension)
    return false;

  CG1TSurface face;
  face.width = w;
  face.height = h;
  face.mipCount = 1;
  face.platform = texture.m_platform;
  face.format = texture.m_format;
  face.paletteFormat = texture.m_paletteFormat;
  // The old first face's attribute is kept, so the mipmap weighting chosen at write time does not
  // change.
  if (!texture.m_surfaces.empty()) face.attribute = texture.m_surfaces.front().attribute;
  CG1TLevel level;
  level.width = w;
  level.height = h;
  std::int32_t format = texture.m_format;
  if (image.IsIndexed()) {
    CIndexedData data;
    if (!image.GetIndexedData(data)) return false;
    if (data.colorCount != 16 && data.colorCount != 256) return false;
    level.pixels = CG1TLevel::Pixels::kIndices;
    level.bytes = std::move(data.indices);
    face.palettes = std::move(data.palettes);
    // An indexed image switches the texture to a tiled index format with 16 or 256 colours. The
    // palette format is left as it was.
    format = data.colorCount == 16 ? TQR_PIXEL_FORMAT_TILE_INDEX4 : TQR_PIXEL_FORMAT_TILE_INDEX8;
  } else if (dynamic_cast<const CClassicImage*>(&image)) {
    level.pixels = CG1TLevel::Pixels::kBytes;
    if (!image.GetPixels(level.bytes)) return false;
  } else {
    level.pixels = CG1TLevel::Pixels::kFloats;
    if (!image.GetPixels(level.floats)) return false;
  }
  face.format = format;
  face.levels.push_back(std::move(level));

  // All old surfaces are replaced by one face with one level. The header loses its cube and mipmap
  // state to match.
  texture.m_format = format;
  texture.m_header.SetMipCount(1);
  texture.m_header.SetCubeMap(false);
  texture.m_header.SetLog2Size(Log2(w), Log2(h));
  texture.m_surfaces.clear();
  texture.m_surfaces.push_back(std::move(face));
  texture.m_modified = true;
  return true;
}

// ---------------------------------------------------------------------------
// Validation. The checks only look; the one repair, storing what the
// platform keeps instead of an unsupported format pair, is a step of its own
// between the checks of the header and those of the contents.

namespace {

constexpr std::int32_t kPassed = 0;

std::int32_t CheckFileHeader(std::size_t textures, std::int32_t platform) {
  if (textures == 0) return MSG_NO_TEXTURES;
  if (!GetPlatformInfo(platform)) return MSG_INVALID_HEADER_PLATFORM;
  return kPassed;
}

// The texture as a whole: set up, for the file's platform, in a known format
// and large enough for a platform that needs big tiled blocks.
std::int32_t CheckTextureHeader(const CG1TTexture& t, std::int32_t filePlatform) {
  // The platform mismatch is tested before initialization, so an uninitialized texture on another
  // platform reports the mismatch.
  if (t.GetPlatform() != filePlatform) return MSG_PLATFORM_MISMATCH;
  if (!t.IsInitialized()) return MSG_NOT_INITIALIZED;
  if (t.IsFixed()) return MSG_FIXED_TYPE;
  if (t.GetSurfaces().empty()) return MSG_NO_TEXTURES;
  const PixelFormatInfo* format = GetPixelFormatInfo(t.GetPixelFormat());
  if (!format) return MSG_INVALID_PIXEL_FORMAT;
  const PlatformInfo* platform = GetPlatformInfo(t.GetPlatform());
  if (!platform) return MSG_INVALID_PLATFORM;
  const CG1TSurface& first = t.GetSurfaces().front();
  // Only formats that are both block-compressed and tiled need the platform's minimum side here.
  // PassesSurfaceCheck asks this of every tiled format.
  const bool tiledBlocks = format->block && format->tiled;
  if (tiledBlocks && (first.width < platform->minTiledSide || first.height < platform->minTiledSide))
    return MSG_XB2_TILE_DXT_TOO_SMALL;
  return kPassed;
}

// What the texture's platform stores instead of its format pair, and how
// many of the two it does not keep.
struct FormatSubstitution {
  std::int32_t format = TQR_PIXEL_FORMAT_NONE;
  std::int32_t paletteFormat = TQR_PIXEL_FORMAT_NONE;
  int unsupported = 0;
};

FormatSubstitution FindSubstitution(const CG1TTexture& t) {
  // The pixel format is kept as it is, and only the palette format is replaced by what the
  // platform keeps. Each of the two that the platform does not keep adds one to the count.
  FormatSubstitution sub{t.GetPixelFormat(), t.GetPaletteFormat(), 0};
  if (!IsFormatSupported(sub.format, t.GetPlatform())) ++sub.unsupported;
  if (sub.paletteFormat != TQR_PIXEL_FORMAT_NONE) {
    const std::int32_t kept = GetPalettePlatformFormat(t.GetPlatform(), sub.paletteFormat);
    if (kept != sub.paletteFormat) {
      ++sub.unsupported;
      sub.paletteFormat = kept;
    }
  }
  return sub;
}

// Switches the texture to the substitute pair, unless there is no substitute
// or it would leave an indexed format without a palette format or a direct
// one with it.
void ApplySubstitution(CG1TTexture& t, const FormatSubstitution& sub) {
  if (sub.unsupported == 0 || sub.format == TQR_PIXEL_FORMAT_NONE) return;
  // An example that is skipped: an indexed format whose platform turns its palette format into
  // none. Applying it would leave indices without a palette format.
  if (IsIndexedFormat(sub.format) != (sub.paletteFormat != TQR_PIXEL_FORMAT_NONE)) return;
  t.SetFormats(sub.format, sub.paletteFormat);
}

// Every face holds levels of a real size, and palettes exactly when the
// texture has a palette format.
std::int32_t CheckTextureContents(const CG1TTexture& t) {
  for (const CG1TSurface& face : t.GetSurfaces()) {
    if (face.levels.empty()) return MSG_NOT_INITIALIZED;
    if (face.width == 0 || face.height == 0) return MSG_INVALID_TEXTURE_SIZE;
  }
  // The first face alone decides whether the texture has palettes.
  const bool palettes = !t.GetSurfaces().front().palettes.empty();
  const bool paletteFormat = t.GetPaletteFormat() != TQR_PIXEL_FORMAT_NONE;
  if (!paletteFormat && palettes) return MSG_INDEXED_TO_DIRECT;
  if (paletteFormat && !palettes) return MSG_DIRECT_TO_INDEXED;
  return kPassed;
}

}  // namespace

// Each code is both kept for the caller and passed to ReportError.
void CG1TFileImpl::Report(std::int32_t code) {
  m_reportedCodes.push_back(code);
  ReportError(code);
}

bool CG1TFileImpl::Validate() {
  // m_reportedCodes lists the codes of the last run only. Validation stops at the first failing
  // check.
  m_reportedCodes.clear();
  auto fail = [this](std::int32_t code) {
    Report(code);
    return false;
  };
  if (const std::int32_t code = CheckFileHeader(m_textures.size(), m_platform); code != kPassed) return fail(code);
  for (auto& t : m_textures) {
    if (const std::int32_t code = CheckTextureHeader(*t, m_platform); code != kPassed) return fail(code);
    const FormatSubstitution sub = FindSubstitution(*t);
    // Unsupported formats are reported but do not fail validation. The substitution then runs
    // before the contents are checked.
    for (int i = 0; i < sub.unsupported; ++i) Report(MSG_UNSUPPORTED_ON_PLATFORM);
    ApplySubstitution(*t, sub);
    if (const std::int32_t code = CheckTextureContents(*t); code != kPassed) return fail(code);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading.

std::uint32_t CG1TFileImpl::Read(CBinaryReaderFromMemory& reader) { return ReadFile(reader, true); }

// Levels are only located, not copied. GetImageBytes then needs the same buffer, and Write returns
// 0.
std::uint32_t CG1TFileImpl::ReadLeavingLevels(CBinaryReaderFromMemory& reader) { return ReadFile(reader, false); }

std::uint32_t CG1TFileImpl::ReadFile(CBinaryReaderFromMemory& reader, bool copyLevels) {
  // Names cannot change while reading, because OnRename refuses.
  m_renameSuppressed = true;
  const bool callerBigEndian = reader.IsBigEndian();
  const std::uint32_t origin = reader.GetPosition();
  // Setting the origin at the file's start makes the positions "from origin" relative to the file.
  reader.SetOrigin(origin);
  Reset();
  m_levelsLeft = !copyLevels;
  const bool ok = ReadBody(reader);
  const std::uint32_t total = reader.GetPosition() - origin;
  // The caller's byte order comes back in every case, since ReadSignature changes it.
  reader.SetBigEndian(callerBigEndian);
  if (!ok) {
    // A failed read resets again, so no partial textures remain.
    Reset();
    return 0;
  }
  // Freshly read textures count as unchanged. When written, their stored bytes are reused as they
  // are.
  for (auto& t : m_textures) t->m_modified = false;
  m_indexDirty = true;
  m_renameSuppressed = false;
  return total;
}

bool CG1TFileImpl::ReadBody(CBinaryReaderFromMemory& reader) {
  const std::uint32_t origin = reader.GetOrigin();
  const std::uint32_t bufferSize = reader.GetBufferSize();
  if (origin > bufferSize || bufferSize - origin < kG1THeaderSizeNoPlatform) return false;
  const std::uint32_t available = bufferSize - origin;

  // The signature's byte order sets the reader's byte order. The reader then rewinds and reads the
  // signature again as a word.
  if (!ReadSignature(reader, "G1TG")) return false;
  const bool bigEndian = reader.IsBigEndian();
  reader.SetPositionFromOrigin(0);

  std::uint32_t signature = 0, version = 0;
  if (reader.Read(signature) != 4 || reader.Read(version) != 4 || reader.Read(m_fileSize) != 4 ||
      reader.Read(m_headerSize) != 4 || reader.Read(m_textureCount) != 4)
    return false;
  m_magic = FourCCText(signature);
  m_version = FourCCText(version);
  if (!IsDecimalVersion(m_version)) return false;
  // Both sizes are bounded by what the buffer holds after the origin. A file cannot be larger than
  // its buffer or smaller than its header.
  if (m_headerSize < kG1THeaderSizeNoPlatform || m_headerSize > available) return false;
  if (m_fileSize < m_headerSize || m_fileSize > available) return false;
  // Nothing is read past the file's own size.
  const std::uint32_t end = origin + m_fileSize;

  if (m_headerSize > kG1THeaderSizeNoPlatform) {
    if (reader.Read(m_platform) != 4) return false;
  } else {
    // A short header carries no platform, so it is chosen from the byte order alone.
    m_platform = bigEndian ? kG1TShortHeaderPlatformBigEndian : kG1TShortHeaderPlatformLittleEndian;
  }
  // The extra-data size is read only from version 50 on, and only when the header reaches that
  // far.
  if (VersionNumber(m_version) >= 50 && m_headerSize > kG1THeaderSizeNoExtra) {
    if (reader.Read(m_extraDataSize) != 4) return false;
  }
  if (m_headerSize > kG1THeaderSizeFull) {
    // The header words after the fixed part become the per-texture attributes, indexed by texture
    // number.
    const std::uint32_t words = (m_headerSize - kG1THeaderSizeFull) / 4;
    reader.SetPositionFromOrigin(kG1THeaderSizeFull);
    m_attributes.resize(words);
    if (words && reader.ReadArray(m_attributes.data(), words) != words * 4) return false;
  }
  reader.SetPositionFromOrigin(m_headerSize);

  // Every texture needs an offset and a header: a count beyond what the
  // file holds is refused before anything is allocated for it.
  const std::uint32_t afterHeader = m_fileSize - m_headerSize;
  // For example, with 1000 bytes after the header and 4 + H bytes needed per texture, at most 1000
  // / (4 + H) textures are accepted.
  if (m_textureCount > afterHeader / (4 + sizeof(G1TTextureHeader))) return false;
  m_offsets.resize(m_textureCount);
  if (m_textureCount && reader.ReadArray(m_offsets.data(), m_textureCount) != m_textureCount * 4) return false;
  if (m_extraDataSize > end - reader.GetPosition()) return false;
  std::vector<std::uint8_t> extra(m_extraDataSize);
  if (m_extraDataSize && reader.ReadArray(extra.data(), m_extraDataSize) != m_extraDataSize) return false;

  // Textures are read one after another from the current position. The offsets in m_offsets are
  // kept, not used to seek.
  for (std::uint32_t i = 0; i < m_textureCount; ++i)
    if (!ReadTexture(reader, end, std::int32_t(i))) return false;

  std::uint32_t records = 0;
  for (auto& t : m_textures) records += t->m_header.ExtraRecordCount();
  // The extra records are shared out only when some header counts any. The palette list is read
  // after the last texture only when some record carries the palette tag.
  if (records) {
    if (!ReadExtraRecords(extra, bigEndian)) return false;
    bool palettes = false;
    for (auto& t : m_textures) palettes = palettes || HasTag(t->m_records, kExtraTagPalette);
    if (palettes && !ReadPaletteList(reader, end)) return false;
  }
  return true;
}

// A texture's number is its position in the file, and it is kept twice: m_numberAsRead survives
// renumbering and goes into the palette link when the file is written.
bool CG1TFileImpl::ReadTexture(CBinaryReaderFromMemory& reader, std::uint32_t end, std::int32_t number) {
  auto t = std::make_unique<CG1TTexture>();
  const bool be = reader.IsBigEndian();
  std::uint8_t header[kG1TTextureHeaderSize];
  if (end - reader.GetPosition() < sizeof header) return false;
  if (reader.ReadArray(header, sizeof header) != sizeof header) return false;
  t->m_header = DecodeTextureHeader(header, be);
  t->m_number = t->m_numberAsRead = number;
  t->m_platform = m_platform;
  t->m_format = t->m_header.format;
  t->m_userData = &m_renameCallback;

  if (t->HasExtendedHeader()) {
    if (end - reader.GetPosition() < kG1TExtendedHeaderSize) return false;
    if (reader.Read(t->m_extended.size) != 4 || reader.Read(t->m_extended.value) != 4 ||
        reader.ReadBitField(t->m_extended.bits, kExtendedBitFields) != 4)
      return false;
    // The stated size covers the fixed part plus an opaque tail. The tail is kept raw and written
    // back as it is.
    if (t->m_extended.size < kG1TExtendedHeaderSize) return false;
    const std::uint32_t tail = t->m_extended.size - kG1TExtendedHeaderSize;
    if (tail > end - reader.GetPosition()) return false;
    t->m_extendedTail.resize(tail);
    if (tail && reader.ReadArray(t->m_extendedTail.data(), tail) != tail) return false;
  }

  const bool cube = t->IsCubeMap();
  // A cube map gets six faces, each with the same sizes and level count.
  const std::uint32_t faces = cube ? 6 : 1;
  const std::uint32_t log2w = t->m_header.Log2Width(), log2h = t->m_header.Log2Height();
  const std::uint32_t mips = t->m_header.MipCount();
  // Levels beyond the last 1-pixel level would have no pixels at all.
  if (mips > 1 + std::max(log2w, log2h)) return false;
  for (std::uint32_t f = 0; f < faces; ++f) {
    CG1TSurface s;
    s.width = 1u << log2w;
    s.height = 1u << log2h;
    s.mipCount = mips;
    s.platform = m_platform;
    s.format = t->m_format;
    // The attribute comes from the header word at the texture's number, or 0 when there are fewer
    // words than textures.
    s.attribute = std::size_t(number) < m_attributes.size() ? m_attributes[std::size_t(number)] : 0;
    s.levels.resize(mips);
    for (std::uint32_t l = 0; l < mips; ++l) {
      s.levels[l].mipIndex = l;
      s.levels[l].width = s.width >> l;
      s.levels[l].height = s.height >> l;
    }
    t->m_surfaces.push_back(std::move(s));
  }
  for (const auto& [f, l] : LevelOrder(faces, mips, cube, m_platform)) {
    CG1TLevel& level = t->m_surfaces[f].levels[l];
    // The encoded size depends only on the format and the level's size. The bound against end
    // keeps every level inside the file's own size.
    const std::uint64_t size = GetEncodedSize(level.width, level.height, t->m_format);
    if (size > end - reader.GetPosition()) return false;
    level.storedFormat = t->m_format;
    level.storedPlatform = m_platform;
    level.storedBigEndian = be;
    // storedAt is recorded in both modes. GetImageBytes needs it only when the levels stay in the
    // caller's buffer.
    level.storedAt = reader.GetPosition();
    level.storedSize = std::uint32_t(size);
    if (m_levelsLeft) {
      // Passed over as a copy would have read it: whole, or the file fails.
      if (size && (level.storedAt >= reader.GetBufferSize() || size > reader.GetBufferSize() - level.storedAt))
        return false;
      // An empty level skips the buffer check and moves by 0.
      reader.SetPosition(level.storedAt + std::uint32_t(size));
      continue;
    }
    level.stored.resize(size);
    if (size && reader.ReadArray(level.stored.data(), std::uint32_t(size)) != size) return false;
  }
  m_textures.push_back(std::move(t));
  return true;
}

// Records go to the textures in order, each taking as many as its header counts. Each record is 4
// bytes (a 2-byte tag, a 1-byte count, a reserved byte) followed by count 32-bit values. For
// example, a count of 3 takes 16 bytes.
bool CG1TFileImpl::ReadExtraRecords(const std::vector<std::uint8_t>& extra, bool bigEndian) {
  CBinaryReaderFromMemory r(extra.data(), std::uint32_t(extra.size()));
  r.SetBigEndian(bigEndian);
  for (auto& t : m_textures) {
    const std::uint32_t count = t->m_header.ExtraRecordCount();
    for (std::uint32_t k = 0; k < count; ++k) {
      CG1TExtraRecord rec;
      if (extra.size() - r.GetPosition() < 4) return false;
      if (r.Read(rec.tag) != 2 || r.Read(rec.count) != 1 || r.Read(rec.reserved) != 1) return false;
      if (std::size_t{rec.count} * 4 > extra.size() - r.GetPosition()) return false;
      rec.values.resize(rec.count);
      if (rec.count && r.ReadArray(rec.values.data(), rec.count) != std::uint32_t{rec.count} * 4) return false;
      t->m_records.push_back(std::move(rec));
    }
  }
  return true;
}

bool CG1TFileImpl::ReadPaletteList(CBinaryReaderFromMemory& reader, std::uint32_t end) {
  const std::uint32_t start = reader.GetPosition();
  if (end - start < sizeof(G1TPaletteListHeader)) return false;
  // The list's own signature sets the byte order used for the header fields and entries that
  // follow.
  if (!ReadSignature(reader, "G1TL")) return false;
  std::uint32_t version = 0, headerSize = 0;
  std::uint16_t count = 0, platform = 0;
  if (reader.Read(version) != 4 || reader.Read(headerSize) != 4 || reader.Read(count) != 2 ||
      reader.Read(platform) != 2)
    return false;
  if (headerSize < sizeof(G1TPaletteListHeader) || headerSize > end - start) return false;
  reader.SetPosition(start + headerSize);
  // Each entry is 2 bytes: the colour bits and the colour format.
  if (std::uint32_t{count} * 2 > end - reader.GetPosition()) return false;
  std::vector<G1TPaletteEntry> entries(count);
  for (G1TPaletteEntry& e : entries)
    if (reader.Read(e.colourBits) != 1 || reader.Read(e.colourFormat) != 1) return false;

  const PlatformInfo* listPlatform = GetPlatformInfo(platform);
  // Colour bytes take their byte order from the list's platform, not from the file's signature.
  const bool colourBigEndian = listPlatform && listPlatform->paletteColoursBigEndian;
  std::vector<Palette> palettes;
  palettes.reserve(count);
  for (const G1TPaletteEntry& e : entries) {
    if (e.colourBits > 16) return false;
    // Colour bits above 16 are refused before shifting. For example, 4 bits give 16 colours and 8
    // give 256.
    const std::uint32_t colours = 1u << e.colourBits;
    const std::uint64_t size = GetEncodedSize(colours, 1, e.colourFormat);
    if (size > end - reader.GetPosition()) return false;
    std::vector<std::uint8_t> data(size);
    if (size && reader.ReadArray(data.data(), std::uint32_t(size)) != size) return false;
    CConversionContext ctx;
    ctx.width = colours;
    ctx.height = 1;
    ctx.platform = platform;
    ctx.bigEndian = colourBigEndian;
    std::vector<std::uint8_t> rgba;
    if (!DecodeToBytes(e.colourFormat, data, ctx, rgba) || rgba.size() != std::size_t{colours} * 4) return false;
    Palette p(colours);
    for (std::uint32_t c = 0; c < colours; ++c) std::copy_n(&rgba[c * 4], 4, p[c].begin());
    palettes.push_back(std::move(p));
  }

  // A texture's tag 5 record names its first palette; its palettes run up to
  // the next texture's first one.
  std::vector<std::uint32_t> firsts;
  // Only the low 16 bits hold the first palette's index. The upper half keeps the texture number
  // written by ResolvedPaletteLink.
  for (auto& t : m_textures)
    for (const CG1TExtraRecord& r : t->m_records)
      if (r.tag == kExtraTagPalette && !r.values.empty()) firsts.push_back(r.values[0] & 0xFFFF);
  std::sort(firsts.begin(), firsts.end());
  for (auto& t : m_textures) {
    for (const CG1TExtraRecord& r : t->m_records) {
      if (r.tag != kExtraTagPalette || r.values.empty()) continue;
      const std::uint32_t first = r.values[0] & 0xFFFF;
      if (first >= palettes.size()) continue;
      // A texture runs up to the next larger first index, or to the list's end. For example,
      // firsts 0, 3 and 5 give the texture at 3 the palettes 3 and 4.
      auto next = std::upper_bound(firsts.begin(), firsts.end(), first);
      const std::size_t last = next == firsts.end() ? palettes.size() : std::min<std::size_t>(*next, palettes.size());
      // The palette format is the colour format of the texture's first entry. Every face of the
      // texture shares the same palettes.
      t->m_paletteFormat = entries[first].colourFormat;
      for (CG1TSurface& s : t->m_surfaces) {
        s.paletteFormat = t->m_paletteFormat;
        s.palettes.assign(palettes.begin() + std::ptrdiff_t(first), palettes.begin() + std::ptrdiff_t(last));
      }
      // Only a texture's first palette record counts.
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing.

struct CG1TFileImpl::WritePlan {
  // The plan holds everything to write, so the two passes of WritePass write the same bytes.
  struct Texture {
    CG1TTexture* texture = nullptr;
    // False when some face fails PassesSurfaceCheck. Only its offset entry is then written.
    bool written = false;
    G1TTextureHeader header = {};
    G1TExtendedHeader extended{};
    std::vector<std::vector<std::uint8_t>> levels;  // in file order
  };
  struct PaletteOut {
    G1TPaletteEntry entry{};
    std::vector<std::uint8_t> colours;
  };
  std::vector<Texture> textures;
  std::vector<CG1TExtraRecord> records;
  std::vector<PaletteOut> palettes;
  bool paletteList = false;
  // A running size estimate, used only for the check against the 32-bit limit.
  std::uint64_t dataBytes = 0;
};

namespace {

// A header holds at most this many records of its texture.
constexpr std::size_t kMaxTextureRecords = 15;

// The tag 5 value of an indexed texture before the palette list is laid out:
// the top bit marks the low 16 bits as not yet resolved.
std::uint32_t UnresolvedPaletteLink(std::int32_t numberAsRead, std::size_t paletteCount, std::int32_t paletteFormat) {
  // For example, number 2 with 16 palettes and format 0x21 gives 0x80021021. Only the low 8 bits
  // of the count and format are kept.
  return ((0x8000u | (std::uint32_t(numberAsRead) & 0x7FFF)) << 16) | ((std::uint32_t(paletteCount) & 0xFF) << 8) |
         (std::uint32_t(paletteFormat) & 0xFF);
}

// The link resolved: the texture's number and its first palette's index.
std::uint32_t ResolvedPaletteLink(std::uint32_t link, std::uint32_t firstPalette) {
  // The top bit is dropped and the low 16 bits take the first palette's index. For example,
  // 0x80021021 with first palette 7 gives 0x00020007.
  return (((link >> 16) & 0x7FFF) << 16) | (firstPalette & 0xFFFF);
}

bool EncodePalette(const Palette& palette, std::int32_t format, std::int32_t platform, std::vector<std::uint8_t>& out) {
  CConversionContext ctx;
  ctx.width = std::uint32_t(palette.size());
  ctx.height = 1;
  ctx.platform = platform;
  const PlatformInfo* info = GetPlatformInfo(platform);
  // Colours take the byte order of the file's platform. This matches ReadPaletteList, which writes
  // the list under that platform.
  ctx.bigEndian = info && info->paletteColoursBigEndian;
  std::vector<std::uint8_t> rgba(palette.size() * 4);
  for (std::size_t c = 0; c < palette.size(); ++c) std::copy_n(palette[c].begin(), 4, &rgba[c * 4]);
  return EncodeFromBytes(format, rgba, ctx, out);
}

// Levels above 0 that hold nothing are made from level 0, when level 0 holds
// converted pixels.
bool GenerateMissingLevels(const CG1TTexture& t, CG1TSurface& face) {
  // Nothing is generated when only some upper levels are filled, or when level 0 holds indices or
  // nothing. Indices cannot be averaged, and stored-only bases are written as they are.
  if (face.levels.size() < 2) return true;
  const CG1TLevel::Pixels base0 = face.levels[0].pixels;
  if (base0 == CG1TLevel::Pixels::kNone || base0 == CG1TLevel::Pixels::kIndices) return true;
  const bool restEmpty = std::all_of(face.levels.begin() + 1, face.levels.end(), [](const CG1TLevel& l) {
    return l.pixels == CG1TLevel::Pixels::kNone && l.stored.empty();
  });
  if (!restEmpty) return true;
  std::vector<float> base;
  if (!LevelFloats(t, face.levels[0], base)) return false;
  GenerateMipLevels(face, base);
  return true;
}

// One level's bytes for the face's current platform and format: encoded from
// its pixels, or taken as stored when nothing changed since reading, or
// decoded from the stored bytes and encoded anew.
bool EncodeLevel(const CG1TTexture& t, const CG1TSurface& face, const CG1TLevel& level,
                 std::vector<std::uint8_t>& data) {
  const bool be = IsBigEndianPlatform(face.platform);
  const CConversionContext ctx = ContextFor(t, level.width, level.height, face.platform, be);
  // Held pixels always win over stored bytes, so an edited level is re-encoded even when its
  // stored bytes still match.
  switch (level.pixels) {
    case CG1TLevel::Pixels::kFloats:
      return EncodeFromFloats(face.format, level.floats, ctx, data);
    case CG1TLevel::Pixels::kBytes:
      return EncodeFromFloats(face.format, BytesToFloats(level.bytes), ctx, data);
    case CG1TLevel::Pixels::kIndices:
      return EncodeFromBytes(face.format, level.bytes, ctx, data);
    case CG1TLevel::Pixels::kNone:
      break;
  }
  // The stored bytes are reused only when the format, platform and byte order all still match.
  if (level.storedFormat == face.format && level.storedPlatform == face.platform && level.storedBigEndian == be) {
    // Unchanged since reading: the stored bytes are exactly what encoding
    // anew would aim for, without a second lossy pass.
    data = level.stored;
    return true;
  }
  // Stored indices go through bytes rather than floats, so the index values stay exact.
  if (IsIndexedFormat(level.storedFormat)) {
    std::vector<std::uint8_t> indices;
    return DecodeToBytes(level.storedFormat, level.stored,
                         ContextFor(t, level.width, level.height, level.storedPlatform, level.storedBigEndian),
                         indices) &&
           EncodeFromBytes(face.format, indices, ctx, data);
  }
  std::vector<float> floats;
  return LevelFloats(t, level, floats) && EncodeFromFloats(face.format, floats, ctx, data);
}

}  // namespace

void CG1TFileImpl::PrepareChangedTexture(CG1TTexture& t, int version) {
  // Versions below 60 do not keep the second name or the extended header.
  if (version < 60) {
    t.m_secondName.clear();
    t.m_header.SetExtendedHeader(false);
  }
  // An indexed texture gets exactly one tag-5 value, left unresolved until PlanPalettes numbers
  // the palettes.
  if (IsIndexedFormat(t.m_format)) {
    const std::size_t paletteCount = t.m_surfaces.empty() ? 0 : t.m_surfaces[0].palettes.size();
    const std::uint32_t link = UnresolvedPaletteLink(t.m_numberAsRead, paletteCount, t.m_paletteFormat);
    auto it = std::find_if(t.m_records.begin(), t.m_records.end(),
                           [](const CG1TExtraRecord& r) { return r.tag == kExtraTagPalette; });
    if (it == t.m_records.end()) {
      t.m_records.push_back({kExtraTagPalette, 1, 0, {link}});
    } else {
      it->count = 1;
      it->values = {link};
    }
  }
  // The surfaces take the texture's platform and formats, so EncodeLevel encodes for them.
  for (CG1TSurface& s : t.m_surfaces) {
    s.platform = t.m_platform;
    s.format = t.m_format;
    s.paletteFormat = t.m_paletteFormat;
  }
}

bool CG1TFileImpl::PlanPalettes(CG1TTexture& t, std::uint32_t& paletteIndex, WritePlan& plan) {
  auto link = std::find_if(t.m_records.begin(), t.m_records.end(), [](const CG1TExtraRecord& r) {
    return r.tag == kExtraTagPalette && !r.values.empty();
  });
  if (link == t.m_records.end()) return true;
  // Palettes are numbered in write order, so this texture's first palette is the count written
  // before it. A leftover link with no surfaces still turns the list on.
  link->values[0] = ResolvedPaletteLink(link->values[0], paletteIndex);
  plan.paletteList = true;
  if (t.m_surfaces.empty()) return true;
  // The class-2 palette format stores each palette in two halves.
  const int copies = t.m_paletteFormat == TQR_PIXEL_FORMAT_TILE_BG8 ? 2 : 1;
  for (const Palette& p : t.m_surfaces[0].palettes) {
    for (int copy = 0; copy < copies; ++copy) {
      WritePlan::PaletteOut out;
      // The colour bits are the floor of log2 of the palette size. For example, 256 colours give
      // 8.
      out.entry.colourBits = std::uint8_t(Log2(std::uint32_t(p.size())));
      out.entry.colourFormat = std::uint8_t(t.m_paletteFormat);
      if (!EncodePalette(p, t.m_paletteFormat, m_platform, out.colours)) return false;
      plan.dataBytes += out.colours.size() + sizeof(G1TPaletteEntry);
      plan.palettes.push_back(std::move(out));
      // The index advances once per entry written. With two copies, a texture with 3 palettes
      // takes 6 indices.
      ++paletteIndex;
    }
  }
  return true;
}

void CG1TFileImpl::ApplyColourSpaceRule(CG1TTexture& t) {
  // A texture with a keep-colour-space record, or with no second name, keeps its bits as they are.
  if (HasTag(t.m_records, kExtraTagKeepColourSpace) || t.m_secondName.empty()) return;
  // Bits 24 to 31 are cleared and bit 24 is set only for an sRGB name. The lower 24 bits stay.
  t.m_extended.bits = (t.m_extended.bits & 0x00FFFFFFu) | (IsSrgbTextureName(t.m_secondName) ? 1u << 24 : 0u);
  t.m_header.SetExtendedHeader(true);
}

bool CG1TFileImpl::PlanTexture(CG1TTexture& t, WritePlan& plan) {
  WritePlan::Texture out;
  out.texture = &t;
  // A texture without surfaces is planned as not written.
  out.written = !t.m_surfaces.empty() && std::all_of(t.m_surfaces.begin(), t.m_surfaces.end(), PassesSurfaceCheck);
  if (out.written) {
    const CG1TSurface& first = t.m_surfaces[0];
    ApplyColourSpaceRule(t);
    out.header = t.m_header;
    out.header.SetMipCount(first.mipCount);
    out.header.format = std::uint8_t(first.format);
    // The header is rebuilt from the first face and the record count, so edits made through the
    // setters reach the file.
    out.header.SetLog2Size(Log2(first.width), Log2(first.height));
    out.header.SetExtraRecordCount(std::uint32_t(t.m_records.size()));
    // The extended size always follows the tail's current length.
    t.m_extended.size = kG1TExtendedHeaderSize + std::uint32_t(t.m_extendedTail.size());
    out.extended = t.m_extended;
    plan.dataBytes += kG1TTextureHeaderSize + (out.header.HasExtendedHeader() ? t.m_extended.size : 0);

    for (CG1TSurface& face : t.m_surfaces)
      if (!GenerateMissingLevels(t, face)) return false;
    // The level count comes from the first face. A face with fewer levels fails the whole write.
    for (const auto& [f, l] : LevelOrder(t.m_surfaces.size(), first.levels.size(), t.IsCubeMap(), m_platform)) {
      const CG1TSurface& face = t.m_surfaces[f];
      if (l >= face.levels.size()) return false;
      std::vector<std::uint8_t> data;
      if (!EncodeLevel(t, face, face.levels[l], data)) return false;
      plan.dataBytes += data.size();
      out.levels.push_back(std::move(data));
    }
  }
  plan.textures.push_back(std::move(out));
  return true;
}

bool CG1TFileImpl::PrepareWrite(WritePlan& plan) {
  // Duplicate texture numbers make writing impossible.
  if (!RebuildIndex()) return false;
  const int version = VersionNumber(m_version);
  // The file's tables are rebuilt from the textures, in number order, and
  // the palette list is laid out anew.
  m_attributes.clear();
  std::uint32_t paletteIndex = 0;
  for (const auto& [number, position] : m_index) {
    CG1TTexture& t = *m_textures[position];
    if (t.m_modified) PrepareChangedTexture(t, version);
    if (t.m_records.size() > kMaxTextureRecords) t.m_records.resize(kMaxTextureRecords);
    // A texture without surfaces writes attribute 1.
    m_attributes.push_back(t.m_surfaces.empty() ? 1 : t.m_surfaces[0].attribute);
    if (!PlanPalettes(t, paletteIndex, plan)) return false;
    // Records are written in texture order. ReadExtraRecords therefore gives them back by each
    // header's count.
    plan.records.insert(plan.records.end(), t.m_records.begin(), t.m_records.end());
    if (!PlanTexture(t, plan)) return false;
  }
  m_textureCount = std::uint32_t(m_textures.size());
  // Each record costs 4 bytes plus 4 per value.
  for (const CG1TExtraRecord& r : plan.records) plan.dataBytes += 4 + 4 * std::uint64_t{r.count};
  // Everything must stay addressable by the 32-bit size fields.
  return plan.dataBytes + kG1THeaderSizeFull + 8 * std::uint64_t{m_textureCount} + 16 <= 0xFFFFFFFFu;
}

bool CG1TFileImpl::WritePass(CBinaryWriterBase& w, const WritePlan& plan) {
  // Only an object of exactly this writer type counts. A derived type writes as a real pass.
  const bool counting = typeid(w) == typeid(CBinaryWriterForUpdateSize);
  const bool callerBigEndian = w.IsBigEndian();
  w.SetOrigin(w.GetPosition());
  // The file is written in its platform's byte order. The caller's order comes back at the end.
  w.SetBigEndian(IsBigEndianPlatform(m_platform));
  bool ok = true;
  // After the first short write, ok stays false while the pass goes on to its end.
  auto put = [&](std::uint32_t written, std::uint64_t expected) { ok = ok && written == expected; };
  auto putBytes = [&](const std::uint8_t* p, std::size_t n) {
    if (n) put(w.WriteArray(p, std::uint32_t(n)), n);
  };

  put(w.Write(kG1TSignature), 4);
  put(w.Write(TextFourCC(m_version)), 4);
  put(w.Write(m_fileSize), 4);
  put(w.Write(m_headerSize), 4);
  put(w.Write(m_textureCount), 4);
  // The platform and extra-data size are written for every version. On the counting pass they hold
  // the values from before.
  put(w.Write(m_platform), 4);
  put(w.Write(m_extraDataSize), 4);
  if (!m_attributes.empty()) put(w.WriteArray(m_attributes.data(), std::uint32_t(m_attributes.size())), 4 * m_attributes.size());
  if (counting) {
    m_headerSize = w.GetPositionFromOrigin();
    // The counting pass writes zero offsets so that the table has its final length. The real
    // offsets are filled in below.
    m_offsets.assign(plan.textures.size(), 0);
  }
  if (!m_offsets.empty()) put(w.WriteArray(m_offsets.data(), std::uint32_t(m_offsets.size())), 4 * m_offsets.size());

  const std::uint32_t extraStart = w.GetPositionFromOrigin();
  for (const CG1TExtraRecord& r : plan.records) {
    put(w.Write(r.tag), 2);
    put(w.Write(r.count), 1);
    put(w.Write(r.reserved), 1);
    for (std::uint32_t k = 0; k < r.count; ++k) put(w.Write(k < r.values.size() ? r.values[k] : 0u), 4);
  }
  // The counting pass records each size as it reaches it. The real pass then writes those values
  // in the header fields.
  if (counting) m_extraDataSize = w.GetPositionFromOrigin() - extraStart;

  for (std::size_t i = 0; i < plan.textures.size(); ++i) {
    const WritePlan::Texture& t = plan.textures[i];
    // Offsets are counted from the end of the header, not from the file's start.
    if (counting) m_offsets[i] = w.GetPositionFromOrigin() - m_headerSize;
    if (!t.written) continue;
    std::uint8_t header[kG1TTextureHeaderSize];
    EncodeTextureHeader(t.header, w.IsBigEndian(), header);
    putBytes(header, sizeof header);
    if (t.header.HasExtendedHeader()) {
      put(w.Write(t.extended.size), 4);
      put(w.Write(t.extended.value), 4);
      put(w.WriteBitField(t.extended.bits, kExtendedBitFields), 4);
      putBytes(t.texture->m_extendedTail.data(), t.texture->m_extendedTail.size());
    }
    for (const auto& level : t.levels) putBytes(level.data(), level.size());
  }

  if (plan.paletteList) {
    put(w.Write(kG1TPaletteSignature), 4);
    put(w.Write(kG1TPaletteVersion), 4);
    // The counting pass writes the fixed header size. The real pass writes the value the counting
    // pass stored.
    put(w.Write(counting ? std::uint32_t(sizeof(G1TPaletteListHeader)) : m_paletteHeaderSize), 4);
    put(w.Write(std::uint16_t(plan.palettes.size())), 2);
    put(w.Write(std::uint16_t(m_platform)), 2);
    for (const auto& p : plan.palettes) {
      put(w.Write(p.entry.colourBits), 1);
      put(w.Write(p.entry.colourFormat), 1);
    }
    for (const auto& p : plan.palettes) putBytes(p.colours.data(), p.colours.size());
    if (counting) m_paletteHeaderSize = sizeof(G1TPaletteListHeader);
  }
  if (counting) m_fileSize = w.GetPositionFromOrigin();
  w.SetBigEndian(callerBigEndian);
  return ok;
}

// Returns the bytes written, or 0 on any failure.
std::uint32_t CG1TFileImpl::Write(CBinaryWriterBase& writer) {
  // The levels' bytes are not here to write.
  if (m_levelsLeft) return 0;
  WritePlan plan;
  if (!PrepareWrite(plan)) return 0;
  CBinaryWriterForUpdateSize counter;
  if (!WritePass(counter, plan)) return 0;
  // The modified flags are cleared after the counting pass succeeds and before the real pass runs.
  for (auto& t : m_textures) t->m_modified = false;
  const std::uint32_t start = writer.GetPosition();
  if (!WritePass(writer, plan)) return 0;
  // The count is taken from the writer's own positions, so it covers exactly what this call wrote.
  return writer.GetPosition() - start;
}

}  // namespace zfx
