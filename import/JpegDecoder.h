// The editor's own baseline JPEG decoder.
//
// Scope: the sequential DCT process with Huffman coding (SOF0), one or three
// components, any sampling factors, restart intervals, 8-bit quantisation
// tables or 16-bit ones.  Only the first scan is decoded, and its components
// are taken in frame order.  Every other coding process (extended,
// progressive, lossless, hierarchical, arithmetic) is refused.  The picture
// comes out as three planes of red, green and blue bytes; chroma is
// upsampled by repeating samples and the inverse DCT gives the samples of
// the direct double sum over a stored cosine table, truncated toward zero.
// (Where a machine has the instructions, a block's samples are first
// formed by rows and columns, which rounds differently; they are kept only
// where an error bound shows that they truncate to the same numbers, and
// the block is summed the direct way otherwise.)
//
// Use: construct, AnalysisHeader(bytes), Decode(), take mRgbP, and
// ReleaseTables().  Both entry points return 0 on success and a negative
// number on failure; internally every failure is thrown as one of the
// exception classes of zfx/Errors.h and caught by the entry point that ran
// the step.  Nothing is read outside the caller's bytes whatever the headers
// claim, and a picture whose three planes would need more than 1 GiB is
// refused before anything is allocated.
//
// Decoding runs MCU row by MCU row: the Huffman decoding, which is
// sequential by nature, stores a row's coefficients; dequantisation, the
// inverse DCT, replication and colour conversion then finish the whole row.
// For large pictures the finishing runs on a second thread fed through a
// ring of three rows, so both cores work; the thread is joined before
// Decode or DecodeRows returns, whether they succeed or fail.  DecodeRows
// hands the finished rows to the caller instead of filling planes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "import/JpegStream.h"
#include "import/LargePages.h"

// Receives the decoded picture row by row, top row first, each row X red,
// X green and X blue bytes.  Rows are asked for and handed back in order,
// one at a time, possibly on the decoder's second thread; neither call may
// throw.
struct JpegRowTarget {
  struct Row {
    std::uint8_t* red;
    std::uint8_t* green;
    std::uint8_t* blue;
  };
  virtual ~JpegRowTarget() = default;
  // Where row y is to be written; the bytes stay the target's.
  virtual Row Place(std::int32_t y) noexcept = 0;
  // Row y is complete.
  virtual void Written(std::int32_t) noexcept {}
};

// One Huffman table as the DHT segment defines it, plus lookup aids derived
// from it that give the same symbol (or the same failure) as comparing the
// code read so far with every entry bit by bit.
struct HuffmanTable {
  static constexpr int kFastBits = 9;

  std::int32_t count = 0;  // number of codes; 0: never defined
  std::unique_ptr<std::int32_t[]> sizes;
  std::unique_ptr<std::int32_t[]> codes;
  std::unique_ptr<std::int32_t[]> values;

  std::int32_t maxLength = 0;       // longest code length that has entries
  std::int32_t minCode[17] = {};      // [length]: first code of the length
  std::int32_t maxCode[17] = {};      // [length]: largest code that fits the length, -1 none
  std::int32_t valueOffset[17] = {};  // [length]: entry index minus code
  // [next kFastBits bits]: (length << 8) | symbol, 0 when the code is longer
  // or there is none.
  std::uint16_t fast[1 << kFastBits] = {};

  // For use as an AC table: [next kRunBits bits] gives a whole symbol with
  // its magnitude bits where both fit those bits, and with it the symbol
  // after it where that fits too and stores a coefficient or is EOB.  Bits
  // 0-6: the bits both take (kRunNone when the next bits hold no such
  // symbol), bit 7 set when there is a second symbol, bits 8-11 the first
  // run, bit 12 set when the first stores a coefficient (not for EOB or
  // sixteen zeros), bit 13 set when the first is EOB, bit 14 set when the
  // second is, bits 16-31 the first coefficient, bits 32-37 the bits of the
  // first symbol alone, bits 40-43 the second run, bits 48-63 the second
  // coefficient.
  static constexpr int kRunBits = 11;
  static constexpr std::uint64_t kRunNone = 0x7F;
  static constexpr std::uint64_t kRunSecond = 1 << 7;
  static constexpr std::uint64_t kRunStores = 1 << 12;
  static constexpr std::uint64_t kRunEndOfBlock = 1 << 13;
  static constexpr std::uint64_t kRunSecondEnds = 1 << 14;
  std::uint64_t acLookup[1 << kRunBits] = {};

  HuffmanTable() { std::fill(std::begin(acLookup), std::end(acLookup), kRunNone); }
  void Release();
  // Builds the lookup aids from count, sizes, codes and values.
  void BuildLookup();
};

struct CJpegDecoder {
  // Bits of `flags`, one per kind of segment read.
  static constexpr std::uint32_t kFlagDHT = 0x01;
  static constexpr std::uint32_t kFlagDQT = 0x02;
  static constexpr std::uint32_t kFlagJFIF = 0x04;
  static constexpr std::uint32_t kFlagCOM = 0x08;
  static constexpr std::uint32_t kFlagSOS = 0x10;

  struct FrameComponent {
    std::uint8_t id = 0, H = 0, V = 0, Tq = 0;
  };
  struct ScanComponent {
    std::uint8_t selector = 0, Td = 0, Ta = 0;
  };

  CJpegDecoder() = default;
  CJpegDecoder(const CJpegDecoder&) = delete;
  CJpegDecoder& operator=(const CJpegDecoder&) = delete;

  // Reads the segments up to the first scan header (or an EOI).  0 on
  // success, -1 when memory ran out, -2 for any other failure.  `data` must
  // stay valid until Decode has returned.
  int AnalysisHeader(const std::uint8_t* data, std::size_t size);
  // Decodes the first scan into mRgbP.  0 on success; -1 for lack of memory,
  // a table index out of range or data that ends early; -2 for malformed or
  // unsupported data.  The planes are released on failure.
  int Decode();
  // Frees the Huffman tables, the comment and the reader.
  void ReleaseTables();

  // Decode without the planes: every row of the MCU grid (also those below
  // Y) goes to target as soon as it is finished, so a caller that wants
  // the picture in another layout never holds it twice.  Results as for
  // Decode; mRgbP is left alone.  On a failure some rows may already have
  // been delivered.
  int DecodeRows(JpegRowTarget& target);

  // Pictures of at least this many pixels of MCU grid have their inverse
  // transform and colour conversion done on a second thread, overlapping
  // the sequential Huffman decoding; smaller ones are not worth a thread.
  static constexpr std::int64_t kThreadFromPixels = std::int64_t{1} << 19;
  // The size from which this decoder uses the second thread; tests lower it
  // to run small pictures through the hand-over.  Either way the result is
  // the same.
  std::int64_t threadFromPixels = kThreadFromPixels;

  // The steps, public so that each can be exercised on its own.  They throw.
  // Returns the code of the next marker (0xFF for codes that are not
  // markers).
  int NextMarker();
  std::uint32_t AnalysisSegment();
  void AnalysisAPP0();
  void AnalysisJFIF();
  void AnalysisSOF();
  void AnalysisDHT(std::int32_t length);
  void AnalysisDQT(std::int32_t length);
  void AnalysisScan();
  void DecodeMCU();
  std::int32_t Decode1HuffmanCode(int c, int tableClass);
  void DecodeHuffman(int c);
  // DecodeHuffman into coef (natural order) without clearing it first:
  // only coef[0] and the entries named in the returned mask are written.
  std::uint64_t DecodeBlock(int c, std::int32_t* coef);
  void Dequantize(int c);
  void InverseDCT();
  void Disconvert(std::int32_t column, std::int32_t row);

  // Decode's steps: the frame and scan checked (a single component's
  // sampling set to 1 x 1), the MCU grid measured, the planes allocated,
  // the scan decoded MCU row by MCU row into the target (the planes), and
  // the planes' bytes past the grid cleared.  ReleasePlanes undoes a decode
  // that failed.  AllocateUnits serves the step functions only.
  struct McuGrid {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::int64_t planeBytes = 0;  // bytes of each plane
  };
  void CheckFrameAndScan();
  McuGrid MeasureMcuGrid() const;
  void AllocatePlanes(const McuGrid& grid);
  void AllocateUnits();
  void DecodeScan(const McuGrid& grid, JpegRowTarget& target);
  void ClearPastMcuGrid(const McuGrid& grid);
  void ReleasePlanes();

  // Forms of Dequantize and InverseDCT that visit only the coefficients
  // named in blockMask, which DecodeHuffman sets; the results are the same.
  // The second returns true when all 64 samples are equal.
  void DequantizeNonZero(int c);
  bool InverseDctNonZero();

  // Output planes: red, green, blue; row stride X.  Owned by whoever holds
  // them; they survive ReleaseTables.  Big planes are mapped on their own
  // (see LargePages.h), hence the deleter.
  std::unique_ptr<std::uint8_t[], largeblock::Deleter> mRgbP[3];
  std::size_t planeSize = 0;  // bytes in each plane

  // Y, Cb and Cr samples of one MCU, Hmax * 8 wide and Vmax * 8 high, of
  // the step functions DecodeMCU and Disconvert; the row decoding keeps its
  // own and leaves these empty.
  std::unique_ptr<std::int32_t[]> unit[3];

  std::int32_t dcPredictor[3] = {};
  std::int32_t block[64] = {};    // coefficients, natural order
  std::uint64_t blockMask = 0;    // bit n set: block[n] may be non-zero
  std::int32_t samples[64] = {};  // inverse DCT output, row-major
  std::uint32_t flags = 0;
  std::int32_t X = 0, Y = 0;
  std::int32_t Nf = 0;
  std::int32_t P = 0;
  std::unique_ptr<char[]> comment;  // last COM segment, NUL-terminated

  // JFIF application segment; kept, used by nothing.
  std::uint32_t jfifKind = 0;  // 0 none, 1 JFIF, 2 JFXX
  std::uint8_t jfifVersionMajor = 0, jfifVersionMinor = 0;
  std::uint32_t jfifUnits = 0;
  std::uint32_t jfifXDensity = 1, jfifYDensity = 1;
  std::uint32_t jfifThumbWidth = 0, jfifThumbHeight = 0;
  std::uint32_t jfxxExtension = 0;

  std::uint8_t Ns = 0, Ss = 0, Se = 0, Ah = 0, Al = 0;
  FrameComponent frame[3];
  ScanComponent scan[3];
  HuffmanTable huffman[2][4];  // [class: 0 DC, 1 AC][id]
  std::int32_t quant[4][64] = {};  // natural order
  std::uint32_t state = 0;         // 0 looking for SOI, 1 reading segments
  std::unique_ptr<CJpegStream> reader;
  std::int8_t Hmax = 0, Vmax = 0;
  std::int32_t restartInterval = 0;
};
