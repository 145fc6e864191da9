// Outside oracles of the picture tests. ImageMagick makes picture files of
// every kind and decodes them into plain 8-bit RGBA (the real program at
// /usr/bin/convert is preferred over any stand-in earlier on the path); it
// is not trusted with 16-bit PNG samples, which it reads with a colour
// transform of its own. A reference PNG decoder in Python, written from the
// PNG standard with no library but zlib, decodes every colour type and
// bit depth, 16-bit samples rounded to the nearest 8-bit value.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/Shell.h"

namespace kaocg_test {

inline std::string ImageMagickConvert() {
  std::error_code ec;
  return std::filesystem::exists("/usr/bin/convert", ec) ? "/usr/bin/convert" : "convert";
}

inline bool HaveImageMagick() {
  return std::system((ImageMagickConvert() + " -version >/dev/null 2>&1").c_str()) == 0;
}

// Runs convert with arguments (quote paths with ShellQuote); true when it
// succeeded.
inline bool RunImageMagick(const std::string& arguments) {
  return std::system((ImageMagickConvert() + " " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first, 4 bytes a pixel
  bool operator==(const RgbaPicture&) const = default;
};

// Decodes any picture file ImageMagick reads into 8-bit RGBA (16-bit samples
// rounded); scratch is a path prefix for its temporary files.
inline bool DecodeRgbaWithImageMagick(const std::string& file, const std::string& scratch, RgbaPicture& picture) {
  const std::string raw = scratch + ".rgba";
  const std::string size = scratch + ".size";
  if (!RunImageMagick(ShellQuote(file) + " -format '%w %h' -write info:" + ShellQuote(size) + " -depth 8 " +
                      ShellQuote("RGBA:" + raw)))
    return false;
  std::ifstream sizes(size);
  if (!(sizes >> picture.width >> picture.height)) return false;
  std::ifstream in(raw, std::ios::binary);
  picture.rgba.assign(std::istreambuf_iterator<char>(in), {});
  return picture.width > 0 && picture.height > 0 &&
         picture.rgba.size() == std::size_t(picture.width) * std::size_t(picture.height) * 4;
}

inline bool HavePython() { return std::system("python3 -c 'import zlib' >/dev/null 2>&1") == 0; }

// Checks every chunk's CRC, the chunk order and the zlib stream's end, then
// decodes the picture to 8-bit RGBA: grey and palette expanded, a
// transparency chunk applied, 16-bit samples rounded, Adam7 interlacing
// undone. Writes "width height\n" and the RGBA rows.
inline const char kPythonPngDecoder[] = R"PY(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
def fail(why):
    sys.stderr.write(why + '\n'); sys.exit(1)
if data[:8] != b'\x89PNG\r\n\x1a\n': fail('signature')
pos, chunks = 8, []
while pos < len(data):
    if pos + 12 > len(data): fail('truncated chunk')
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if len(body) != length or pos + 12 + length > len(data): fail('chunk length')
    crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
    if zlib.crc32(kind + body) & 0xFFFFFFFF != crc: fail('crc of ' + repr(kind))
    chunks.append((kind, body)); pos += 12 + length
    if kind == b'IEND': break
if chunks[0][0] != b'IHDR' or chunks[-1][0] != b'IEND': fail('chunk order')
w, h, depth, colour, comp, filt, inter = struct.unpack('>IIBBBBB', chunks[0][1])
channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
palette = b''.join(b for k, b in chunks if k == b'PLTE')
trns = b''.join(b for k, b in chunks if k == b'tRNS')
stream = zlib.decompressobj()
raw = stream.decompress(b''.join(b for k, b in chunks if k == b'IDAT'))
if not stream.eof or stream.unused_data: fail('zlib stream')
bits = depth * channels
bpp = max(1, bits // 8)
def unfilter(pos, pw, ph):
    stride = (pw * bits + 7) // 8
    prev, rows = bytearray(stride), []
    for y in range(ph):
        f, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 0: p = 0
            elif f == 1: p = a
            elif f == 2: p = b
            elif f == 3: p = (a + b) // 2
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else: fail('filter type')
            line[i] = (line[i] + p) & 0xFF
        rows.append(line); prev = line
    return rows, pos
def samples(line, n):
    if depth == 16: return [line[2 * i] << 8 | line[2 * i + 1] for i in range(n)]
    if depth == 8: return list(line[:n])
    per, mask = 8 // depth, (1 << depth) - 1
    return [(line[i // per] >> (8 - depth * (i % per + 1))) & mask for i in range(n)]
def to8(v):
    if depth == 16: return (v * 255 + 32767) // 65535
    return v * 255 // ((1 << depth) - 1)
def key(i): return trns[2 * i] << 8 | trns[2 * i + 1]
def pixel(s):
    if colour == 3:
        r, g, b = palette[3 * s[0]:3 * s[0] + 3]
        return [r, g, b, trns[s[0]] if s[0] < len(trns) else 255]
    if colour == 0: return [to8(s[0])] * 3 + [0 if len(trns) == 2 and s[0] == key(0) else 255]
    if colour == 4: return [to8(s[0])] * 3 + [to8(s[1])]
    if colour == 2: return [to8(v) for v in s] + [0 if len(trns) == 6 and s == [key(0), key(1), key(2)] else 255]
    return [to8(v) for v in s]
out = bytearray(w * h * 4)
def place(rows, xs, ys):
    for y, line in zip(ys, rows):
        s = samples(line, len(xs) * channels)
        for k, x in enumerate(xs):
            out[(y * w + x) * 4:(y * w + x) * 4 + 4] = bytes(pixel(s[k * channels:(k + 1) * channels]))
if inter == 0:
    rows, pos = unfilter(0, w, h); place(rows, range(w), range(h))
else:
    pos = 0
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        xs, ys = range(x0, w, dx), range(y0, h, dy)
        if len(xs) and len(ys):
            rows, pos = unfilter(pos, len(xs), len(ys)); place(rows, xs, ys)
if pos != len(raw): fail('image data size')
open(sys.argv[2], 'wb').write(b'%d %d\n' % (w, h) + bytes(out))
)PY";

// Decodes png with the Python decoder above; false on any fault it finds.
inline bool DecodeRgbaWithPython(const std::string& png, const std::string& scratch, RgbaPicture& picture) {
  const std::string script = scratch + ".py", out = scratch + ".rgba";
  std::ofstream(script) << kPythonPngDecoder;
  const std::string command = "python3 " + ShellQuote(script) + " " + ShellQuote(png) + " " + ShellQuote(out) +
                              " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(out, std::ios::binary);
  if (!(in >> picture.width >> picture.height) || in.get() != '\n') return false;
  picture.rgba.assign(std::istreambuf_iterator<char>(in), {});
  return picture.width > 0 && picture.height > 0 &&
         picture.rgba.size() == std::size_t(picture.width) * std::size_t(picture.height) * 4;
}

}  // namespace kaocg_test
