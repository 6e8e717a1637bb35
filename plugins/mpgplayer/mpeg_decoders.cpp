// The variable-length code tables of the video layer, each decoded by one
// lookup on the next few bits of the stream.
#include <array>
#include <string_view>

#include "plugins/mpgplayer/mpeg_stream.h"

namespace {

// Pairs one code, as a string of '0' and '1' characters, with the value it decodes to; put_code
// reads the bits most significant first.
struct code_value {
  std::string_view code;
  int value;
};

// Writes `value` and the code's length into every entry whose top bits are
// the code, for a table indexed by the next `bits` bits.
template <typename Entry, typename Make>
constexpr void put_code(Entry* table, int bits, std::string_view code, Make make) {
  // The code must be no longer than `bits`, or the shift below goes negative; every table here is
  // sized so that its longest code fits.
  int len = static_cast<int>(code.size());
  int prefix = 0;
  for (char c : code) prefix = prefix * 2 + (c == '1');
  // Every index whose top `len` bits equal the code gets the entry, so one lookup on the next
  // `bits` bits finds it whatever follows. For example, bits 9 and code "111" give prefix 7 and
  // first 7 << 6 = 448, filling the 64 entries 448..511.
  int first = prefix << (bits - len);
  for (int i = 0; i < (1 << (bits - len)); i++) table[first + i] = make(len);
}

// The longest code here is 11 bits, matching the 11-bit index of mb_addr_inc_table.
constexpr code_value kAddrInc[] = {
    {"1", 1},           {"011", 2},         {"010", 3},         {"0011", 4},
    {"0010", 5},        {"00011", 6},       {"00010", 7},       {"0000111", 8},
    {"0000110", 9},     {"00001011", 10},   {"00001010", 11},   {"00001001", 12},
    {"00001000", 13},   {"00000111", 14},   {"00000110", 15},   {"0000010111", 16},
    {"0000010110", 17}, {"0000010101", 18}, {"0000010100", 19}, {"0000010011", 20},
    {"0000010010", 21}, {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24},
    {"00000100000", 25}, {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28},
    {"00000011100", 29}, {"00000011011", 30}, {"00000011010", 31}, {"00000011001", 32},
    {"00000011000", 33}, {"00000001111", 34}, {"00000001000", 35},
};

// The longest code here is 9 bits, matching the 9-bit index of cbp_table.
constexpr code_value kCbp[] = {
    {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},
    {"10011", 12},     {"10010", 48},     {"10001", 20},     {"10000", 40},     {"01111", 28},
    {"01110", 44},     {"01101", 52},     {"01100", 56},     {"01011", 1},      {"01010", 61},
    {"01001", 2},      {"01000", 62},     {"001111", 24},    {"001110", 36},    {"001101", 3},
    {"001100", 63},    {"0010111", 5},    {"0010110", 9},    {"0010101", 17},   {"0010100", 33},
    {"0010011", 6},    {"0010010", 10},   {"0010001", 18},   {"0010000", 34},   {"00011111", 7},
    {"00011110", 11},  {"00011101", 19},  {"00011100", 35},  {"00011011", 13},  {"00011010", 49},
    {"00011001", 21},  {"00011000", 41},  {"00010111", 14},  {"00010110", 50},  {"00010101", 22},
    {"00010100", 42},  {"00010011", 15},  {"00010010", 51},  {"00010001", 23},  {"00010000", 43},
    {"00001111", 25},  {"00001110", 37},  {"00001101", 26},  {"00001100", 38},  {"00001011", 29},
    {"00001010", 45},  {"00001001", 53},  {"00001000", 57},  {"00000111", 30},  {"00000110", 46},
    {"00000101", 54},  {"00000100", 58},  {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39},
};

// Motion codes by magnitude; the sign bit follows each code but 0's.
constexpr std::string_view kMotion[17] = {
    "1",          "01",         "001",        "0001",       "000011",     "0000101",
    "0000100",    "0000011",    "000001011",  "000001010",  "000001001",  "0000010001",
    "0000010000", "0000001111", "0000001110", "0000001101", "0000001100",
};

// Flags: quant, forward, backward, pattern, intra.
struct type_code {
  std::string_view code;
  // Each flag is 0 or 1; init_type_table fills unused slots with -1 in all five flags.
  int quant, forward, backward, pattern, intra;
};
// The longest code is 6 bits, so a 64-entry table decodes the P types in one lookup, and kBTypes
// likewise.
constexpr type_code kPTypes[] = {
    {"1", 0, 1, 0, 1, 0},     {"01", 0, 0, 0, 1, 0},    {"001", 0, 1, 0, 0, 0},
    {"00011", 0, 0, 0, 0, 1}, {"00010", 1, 1, 0, 1, 0}, {"00001", 1, 0, 0, 1, 0},
    {"000001", 1, 0, 0, 0, 1},
};
constexpr type_code kBTypes[] = {
    {"10", 0, 1, 1, 0, 0},     {"11", 0, 1, 1, 1, 0},     {"010", 0, 0, 1, 0, 0},
    {"011", 0, 0, 1, 1, 0},    {"0010", 0, 1, 0, 0, 0},   {"0011", 0, 1, 0, 1, 0},
    {"00011", 0, 0, 0, 0, 1},  {"00010", 1, 1, 1, 1, 0},  {"000011", 1, 1, 0, 1, 0},
    {"000010", 1, 0, 1, 1, 0}, {"000001", 1, 0, 0, 0, 1},
};

struct coeff_code {
  std::string_view code;  // without the sign bit
  int run, level;
};
// Runs above 31, the largest real run in kCoeffs, so an entry's run alone tells escape and end
// apart from coefficients.
constexpr int kEscapeRun = 61;
constexpr int kEndRun = 62;
// Each code is held once; coeff_table sorts them into the short and long tables by their leading
// bits.
constexpr coeff_code kCoeffs[] = {
    {"11", 0, 1},  // the next-coefficient form; a first coefficient is "1"
    {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"00101", 0, 3}, {"00111", 3, 1},
    {"00110", 4, 1}, {"000110", 1, 2}, {"000111", 5, 1}, {"000101", 6, 1}, {"000100", 7, 1},
    {"0000110", 0, 4}, {"0000100", 2, 2}, {"0000111", 8, 1}, {"0000101", 9, 1},
    {"00100110", 0, 5}, {"00100001", 0, 6}, {"00100101", 1, 3}, {"00100100", 3, 2},
    {"00100111", 10, 1}, {"00100011", 11, 1}, {"00100010", 12, 1}, {"00100000", 13, 1},
    {"0000001010", 0, 7}, {"0000001100", 1, 4}, {"0000001011", 2, 3}, {"0000001111", 4, 2},
    {"0000001001", 5, 2}, {"0000001110", 14, 1}, {"0000001101", 15, 1}, {"0000001000", 16, 1},
    {"000000011101", 0, 8}, {"000000011000", 0, 9}, {"000000010011", 0, 10},
    {"000000010000", 0, 11}, {"000000011011", 1, 5}, {"000000010100", 2, 4},
    {"000000011100", 3, 3}, {"000000010010", 4, 3}, {"000000011110", 6, 2},
    {"000000010101", 7, 2}, {"000000010001", 8, 2}, {"000000011111", 17, 1},
    {"000000011010", 18, 1}, {"000000011001", 19, 1}, {"000000010111", 20, 1},
    {"000000010110", 21, 1}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13},
    {"0000000011000", 0, 14}, {"0000000010111", 0, 15}, {"0000000010110", 1, 6},
    {"0000000010101", 1, 7}, {"0000000010100", 2, 5}, {"0000000010011", 3, 4},
    {"0000000010010", 5, 3}, {"0000000010001", 9, 2}, {"0000000010000", 10, 2},
    {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1},
    {"0000000011100", 25, 1}, {"0000000011011", 26, 1}, {"00000000011111", 0, 16},
    {"00000000011110", 0, 17}, {"00000000011101", 0, 18}, {"00000000011100", 0, 19},
    {"00000000011011", 0, 20}, {"00000000011010", 0, 21}, {"00000000011001", 0, 22},
    {"00000000011000", 0, 23}, {"00000000010111", 0, 24}, {"00000000010110", 0, 25},
    {"00000000010101", 0, 26}, {"00000000010100", 0, 27}, {"00000000010011", 0, 28},
    {"00000000010010", 0, 29}, {"00000000010001", 0, 30}, {"00000000010000", 0, 31},
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34},
    {"000000000010101", 0, 35}, {"000000000010100", 0, 36}, {"000000000010011", 0, 37},
    {"000000000010010", 0, 38}, {"000000000010001", 0, 39}, {"000000000010000", 0, 40},
    {"000000000011111", 1, 8}, {"000000000011110", 1, 9}, {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13},
    {"000000000011001", 1, 14}, {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17}, {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2}, {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2}, {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1}, {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1}, {"0000000000011011", 31, 1},
    {"000001", kEscapeRun, 0}, {"10", kEndRun, 0},
};

// Packs the run into bits 10 and up, the level into bits 4 to 9 and the code length minus one into
// bits 0 to 3. That allows codes up to 16 bits and levels up to 63, and the sentinel run 62 still
// fits in 16 bits. With runs at most 62, no entry can equal 0xFFFF.
constexpr uint16_t coeff_entry(int run, int level, int len) {
  return static_cast<uint16_t>((run << 10) | (level << 4) | (len - 1));
}

// One of the coefficient tables: the codes whose first `prefix_bits` bits
// equal `prefix`, indexed by the `bits` bits that follow that prefix.
template <size_t N>
constexpr std::array<uint16_t, N> coeff_table(std::string_view prefix, int bits, bool first) {
  std::array<uint16_t, N> t{};
  // 0xFFFF marks an index where no code of this table starts.
  for (auto& e : t) e = 0xFFFF;
  for (const auto& c : kCoeffs) {
    if (c.code.size() < prefix.size() || c.code.substr(0, prefix.size()) != prefix) continue;
    // Codes longer than the prefix plus `bits` belong to a table further down and are skipped
    // here. The stored length is the whole code's, prefix included, not just the part this table
    // indexes.
    if (c.code.size() > prefix.size() + bits) continue;
    auto rest = c.code.substr(prefix.size());
    uint16_t e = coeff_entry(c.run, c.level, static_cast<int>(c.code.size()));
    put_code(t.data(), bits, rest, [e](int) { return e; });
  }
  if (prefix.empty()) {
    // Indexes 0 to 3 are the bits 000000xx that begin only longer codes, which the four long
    // tables decode, so they stay marked as no code.
    for (int i = 0; i < 4; i++) t[i] = 0xFFFF;
    if (first) {
      // For a first coefficient, any index whose top bit is 1 means run 0, level 1, length 1. This
      // replaces both "11" (run 0, level 1, length 2) and the end code "10", so end of block is
      // never read there.
      for (int i = 128; i < 256; i++) t[i] = coeff_entry(0, 1, 1);
    }
  }
  return t;
}

template <size_t N>
constexpr std::array<mpeg_vlc, N> size_table(const std::string_view* codes, int first, int count,
                                             std::string_view prefix, int bits) {
  // {-1, 0} marks no code. Each filled entry holds the size, which is the index into `codes`, with
  // the full code length, prefix included.
  std::array<mpeg_vlc, N> t{};
  for (auto& e : t) e = {-1, 0};
  // Only sizes first to first + count - 1 are placed, so one code list can be split between a main
  // table and an extension table.
  for (int size = first; size < first + count; size++) {
    auto code = codes[size];
    if (code.size() < prefix.size() || code.substr(0, prefix.size()) != prefix) continue;
    if (code.size() > prefix.size() + bits) continue;
    put_code(t.data(), bits, code.substr(prefix.size()),
             [&](int) { return mpeg_vlc{size, static_cast<int>(code.size())}; });
  }
  return t;
}

constexpr std::string_view kLumSizes[12] = {"100",      "00",        "01",       "101",
                                            "110",      "1110",      "11110",    "111110",
                                            "1111110",  "11111110",  "111111110", "111111111"};
constexpr std::string_view kChromSizes[12] = {
    "00",      "01",       "10",        "110",        "1110",       "11110",
    "111110",  "1111110",  "11111110",  "111111110",  "1111111110", "1111111111"};

}  // namespace

// The extension tables are indexed by the bits after the common 11111
// prefix, so every longer code lands in them and the 5-bit ones never do.
extern const std::array<mpeg_vlc, 32> dc_size_lum_table = size_table<32>(kLumSizes, 0, 7, "", 5);
// Luminance sizes 7 to 11 are 6 to 9 bits long, so after the 5-bit prefix their remaining 1 to 4
// bits fit a 4-bit index. Chrominance sizes 6 to 11 leave 1 to 5 bits and take a 5-bit one.
extern const std::array<mpeg_vlc, 16> dc_size_lum_ext_table =
    size_table<16>(kLumSizes, 7, 5, "11111", 4);
extern const std::array<mpeg_vlc, 32> dc_size_chrom_table = size_table<32>(kChromSizes, 0, 6, "", 5);
extern const std::array<mpeg_vlc, 32> dc_size_chrom_ext_table =
    size_table<32>(kChromSizes, 6, 6, "11111", 5);

// Built once at static initialisation by the lambda, unlike the tables below that need an Init
// call.
extern const std::array<mpeg_vlc, 512> cbp_table = [] {
  std::array<mpeg_vlc, 512> t{};
  for (auto& e : t) e = {-1, 0};
  for (const auto& c : kCbp) {
    put_code(t.data(), 9, c.code, [&](int len) { return mpeg_vlc{c.value, len}; });
  }
  return t;
}();

extern const std::array<uint16_t, 256> coeff_first_table = coeff_table<256>("", 8, true);
extern const std::array<uint16_t, 256> coeff_rest_table = coeff_table<256>("", 8, false);
// Codes starting 00000000 run to 16 bits, so 8 more bits cover them. Those starting 00000001 run
// to 12 bits and need 4, and the 10-bit codes under 00000010 and 00000011 need 2.
extern const std::array<uint16_t, 256> coeff_long_table0 = coeff_table<256>("00000000", 8, false);
extern const std::array<uint16_t, 16> coeff_long_table1 = coeff_table<16>("00000001", 4, false);
extern const std::array<uint16_t, 4> coeff_long_table2 = coeff_table<4>("00000010", 2, false);
extern const std::array<uint16_t, 4> coeff_long_table3 = coeff_table<4>("00000011", 2, false);

// These four tables are filled by InitDecodeTables or the single Init functions. Until then they
// hold the zeros of static storage, so lookups must come after the matching Init call.
mpeg_vlc mb_addr_inc_table[2048];
mpeg_vlc motion_code_table[2048];
mpeg_mb_type mb_type_p_table[64];
mpeg_mb_type mb_type_b_table[64];

void InitAddrIncTable() {
  // Resetting every entry first lets the function run more than once without leaving stale
  // entries.
  for (auto& e : mb_addr_inc_table) e = {-1, 0};
  for (const auto& c : kAddrInc) {
    put_code(mb_addr_inc_table, 11, c.code, [&](int len) { return mpeg_vlc{c.value, len}; });
  }
}

namespace {
void init_type_table(mpeg_mb_type* table, const type_code* codes, int count) {
  // Unused slots get -1 in each flag and length 0.
  for (int i = 0; i < 64; i++) table[i] = {-1, -1, -1, -1, -1, 0};
  for (int k = 0; k < count; k++) {
    const auto& c = codes[k];
    put_code(table, 6, c.code, [&](int len) {
      return mpeg_mb_type{c.quant, c.forward, c.backward, c.pattern, c.intra, len};
    });
  }
}
}  // namespace

void InitPTypeTable() { init_type_table(mb_type_p_table, kPTypes, std::size(kPTypes)); }
void InitBTypeTable() { init_type_table(mb_type_b_table, kBTypes, std::size(kBTypes)); }

void InitMotionTable() {
  for (auto& e : motion_code_table) e = {-1, 0};
  // Magnitude 0 has no sign bit, and its one-bit code fills the whole upper half, indexes 1024 to
  // 2047.
  put_code(motion_code_table, 11, kMotion[0], [](int len) { return mpeg_vlc{0, len}; });
  char code[16];
  for (int v = 1; v <= 16; v++) {
    auto base = kMotion[v];
    size_t n = base.size();
    // Copied into a local buffer so the sign bit can be appended. The longest base code is 10
    // bits, so 11 characters fit in 16.
    for (size_t i = 0; i < n; i++) code[i] = base[i];
    for (int sign = 0; sign < 2; sign++) {
      // Sign bit 0 gives the positive value and 1 the negative one. For example, magnitude 1 "01"
      // becomes "010" for +1 and "011" for -1, each of length 3.
      code[n] = sign ? '1' : '0';
      put_code(motion_code_table, 11, std::string_view(code, n + 1),
               [&](int len) { return mpeg_vlc{sign ? -v : v, len}; });
    }
  }
}

void InitDecodeTables() {
  // The four tables are independent, so the calling order does not matter.
  InitAddrIncTable();
  InitPTypeTable();
  InitBTypeTable();
  InitMotionTable();
}
