// The system's one converter between UTF-8 and the wide forms of text:
// UTF-16 (registry strings, the game's names) and wide strings (the
// toolkit's names and messages, one wchar_t per code point, or UTF-16 where
// wchar_t has 16 bits). Malformed input never fails a conversion: each byte
// that does not start a well-formed UTF-8 sequence, each unpaired surrogate
// and each value beyond U+10FFFF becomes U+FFFD.
//
// Header-only, so that the layers above the platform services (the texture
// toolkit among them) convert text without linking them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at text[i] and advances i; malformed input (bad
// lead byte, missing or bad continuation, overlong form, surrogate, beyond
// U+10FFFF) yields U+FFFD and consumes one byte. i must be below the size.
constexpr char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacementCharacter;
  }
  if (text.size() - i < len) {
    ++i;
    return kReplacementCharacter;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  constexpr char32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacementCharacter;
  }
  i += len;
  return cp;
}

// cp must be a code point (not a surrogate, at most U+10FFFF).
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point of the 16- or 32-bit unit(s) at text[i], advancing i: a
// surrogate pair of 16-bit units is one code point; an unpaired surrogate or
// a value beyond U+10FFFF is U+FFFD.
template <typename Unit>
constexpr char32_t DecodeUnit(std::basic_string_view<Unit> text, std::size_t& i) {
  const auto u = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i++]));
  if constexpr (sizeof(Unit) == 2) {
    if (u >= 0xD800 && u <= 0xDBFF && i < text.size()) {
      const auto low = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i]));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ++i;
        return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      }
    }
  }
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return kReplacementCharacter;
  return u;
}

// Appends a code point as one 32-bit unit or as UTF-16 units.
template <typename Unit>
void AppendUnit(std::basic_string<Unit>& out, char32_t cp) {
  if (sizeof(Unit) == 2 && cp >= 0x10000) {
    out += static_cast<Unit>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<Unit>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    out += static_cast<Unit>(cp);
  }
}

template <typename Unit>
std::basic_string<Unit> Utf8ToUnits(std::string_view text) {
  std::basic_string<Unit> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) AppendUnit(out, DecodeUtf8(text, i));
  return out;
}

template <typename Unit>
std::string UnitsToUtf8(std::basic_string_view<Unit> text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size();) AppendUtf8(out, DecodeUnit(text, i));
  return out;
}

inline std::u16string Utf8ToUtf16(std::string_view text) { return Utf8ToUnits<char16_t>(text); }
inline std::string Utf16ToUtf8(std::u16string_view text) { return UnitsToUtf8(text); }

inline std::wstring Utf8ToWide(std::string_view text) { return Utf8ToUnits<wchar_t>(text); }
inline std::string WideToUtf8(std::wstring_view text) { return UnitsToUtf8(text); }
// A null text gives the empty text.
inline std::string WideToUtf8(const wchar_t* text) {
  return text ? WideToUtf8(std::wstring_view(text)) : std::string();
}

}  // namespace platform
