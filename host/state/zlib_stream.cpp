/*
 * Writes and reads zlib streams held in memory, and works out the Adler-32 and CRC-32 checksums.
 * Compression walks the data once: MatchFinder looks for an earlier copy at each place it stops
 * at, and BitWriter packs the resulting literals and matches into the output vector. Decompression
 * runs the other way: Inflater draws bits from a BitReader, turns them into symbols through
 * Huffman tables, and rebuilds the data in its own output, which also serves as the window for
 * copies. Both directions share the length and distance tables below. Whatever the reader refuses
 * ends in corrupt(), which throws StateError.
 */
#include "host/state/zlib_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "host/state/checksums_x86.h"
#include "host/state/state_error.h"

namespace host {
namespace {

// --- the tables of RFC 1951 -------------------------------------------------------------------

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// The farthest a match may reach back. It is also the most the distance tables can express: the
// last base 24577 plus 13 extra bits gives at most 24577 + 8191 = 32768.
constexpr std::size_t kWindow = 32768;
constexpr int kEndOfBlock = 256;
// Must stay at 7 or more: a longer match has its first four and last four places entered in the
// finder, and if the two groups overlapped, a place entered twice could make its hash chain circle
// back on itself.
constexpr int kInsertWholeMatch = 32;

// Indexed by symbol - 257. A length is its base plus the value of the extra bits, whose number
// stands at the same index in kLengthExtra, so the two tables must change together.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code lengths of its code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Being noreturn, it can end a function such as Huffman::decode that has no value left to return.
[[noreturn]] void corrupt(const std::string& reason) {
    throw StateError("state is corrupt (zlib: " + reason + ")");
}

// --- writing ----------------------------------------------------------------------------------

class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // The low `count` bits of `bits`, first bit first.
    void put(std::uint32_t bits, int count) {
        // At most 7 bits wait here between calls, so even 32 new ones fit in the 64-bit buffer.
        // `bits` must have nothing set above `count`, or the surplus would be mixed into whatever
        // is put next.
        buffer_ |= static_cast<std::uint64_t>(bits) << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void put_code(std::uint32_t code, int length) {
        // put() sends the lowest bit first, so the code is mirrored beforehand: the eight-bit code
        // 0x30 (00110000) is handed on as 0x0C (00001100).
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    }
    // Pads the last byte with zero bits. Without it up to 7 bits would stay in the buffer, and
    // bytes appended straight to the output would land before them.
    void flush() {
        if (filled_ > 0) put(0, 8 - filled_);
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// The fixed literal/length code.
void put_symbol(BitWriter& bits, int symbol) {
    // The four ranges must agree with the lengths that fixed_block sets up for reading. For
    // example, 65 goes out as 0x71 in 8 bits, 144 as 0x190 in 9, and the end of a block, 256, as
    // seven zero bits.
    if (symbol < 144) {
        bits.put_code(0x30 + static_cast<std::uint32_t>(symbol), 8);
    } else if (symbol < 256) {
        bits.put_code(0x190 + static_cast<std::uint32_t>(symbol - 144), 9);
    } else if (symbol < 280) {
        bits.put_code(static_cast<std::uint32_t>(symbol - 256), 7);
    } else {
        bits.put_code(0xC0 + static_cast<std::uint32_t>(symbol - 280), 8);
    }
}

// Takes the last base not above the value and sends the rest as extra bits. Length 20 and distance
// 100 give code 12 (base 19, so symbol 269) with 1 in two extra bits, then distance code 13 (base
// 97) with 3 in five extra bits. The length must be 3 to 258 and the distance 1 to 32768.
void put_match(BitWriter& bits, int length, std::size_t distance) {
    int code = 0;
    // Searching for the last fitting base matters at 258: it gets the final code, which has no
    // extra bits, and not base 227 with 31 added.
    while (code + 1 < static_cast<int>(kLengthBase.size()) && kLengthBase[code + 1] <= length) {
        ++code;
    }
    put_symbol(bits, 257 + code);
    bits.put(static_cast<std::uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
    int dcode = 0;
    while (dcode + 1 < static_cast<int>(kDistanceBase.size()) &&
           kDistanceBase[dcode + 1] <= distance) {
        ++dcode;
    }
    bits.put_code(static_cast<std::uint32_t>(dcode), 5);
    bits.put(static_cast<std::uint32_t>(distance - kDistanceBase[dcode]), kDistanceExtra[dcode]);
}

// Greedy matching through chains of earlier places with the same three-byte hash. A match of
// kGoodEnough bytes is taken without looking further: the video memory repeats whole tile rows,
// and a longer search there buys little.
class MatchFinder {
  public:
    // Nothing is entered at the start; the caller must enter places in rising order as it passes
    // them, and search a place before entering it, or the place would find itself at distance 0.
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : data_(data), previous_(data.size(), kNone) {
        head_.fill(kNone);
    }

    struct Match {
        int length = 0;
        std::size_t distance = 0;
    };

    // Returns length 0 when there is nothing worth copying. The copy may run on past `at` into the
    // bytes it is itself producing: in a run of zeros the place one back matches up to the limit,
    // with distance 1.
    Match longest_at(std::size_t at) const {
        Match best;
        if (at + kMinMatch > data_.size()) return best;
        const std::size_t limit = std::min<std::size_t>(kMaxMatch, data_.size() - at);
        const std::uint8_t* here = data_.data() + at;
        std::uint32_t candidate = head_[hash(at)];
        for (int tries = 0; candidate != kNone && tries < kChainDepth; ++tries) {
            // Each chain runs from the newest place to the oldest, so once one is too far back the
            // rest are too.
            if (at - candidate > kWindow) break;
            const std::uint8_t* there = data_.data() + candidate;
            // A longer match must also agree at the byte past the best one so far.
            if (there[best.length] == here[best.length] || best.length == 0) {
                std::size_t length = 0;
                while (length < limit && there[length] == here[length]) ++length;
                if (static_cast<int>(length) > best.length) {
                    best = {static_cast<int>(length), at - candidate};
                    // Stopping at the limit also keeps best.length below it on later rounds, so
                    // the probe of here[best.length] stays inside the data.
                    if (length >= kGoodEnough || length == limit) break;
                }
            }
            candidate = previous_[candidate];
        }
        // Different bytes can share a hash, so a candidate may agree in just one or two bytes, and
        // no length code exists for those.
        if (best.length < kMinMatch) best = {};
        return best;
    }
    // Puts the place at the front of its chain. The last two places of the data have no three
    // bytes to hash and are left out.
    void insert(std::size_t at) {
        if (at + kMinMatch > data_.size()) return;
        const std::uint32_t h = hash(at);
        previous_[at] = head_[h];
        head_[h] = static_cast<std::uint32_t>(at);
    }

  private:
    // Marks the end of a chain. Places are kept as 32-bit numbers, so the data must be shorter
    // than this value.
    static constexpr std::uint32_t kNone = UINT32_MAX;
    static constexpr int kHashBits = 15;
    // This depth, kGoodEnough and the hash decide which matches are found. Changing them leaves
    // the streams readable but changes the bytes written for the same data.
    static constexpr int kChainDepth = 8;
    static constexpr std::size_t kGoodEnough = 64;

    // Reads three bytes, so callers check that they exist. The multiplication wraps at 32 bits and
    // its top 15 bits become the index into head_.
    std::uint32_t hash(std::size_t at) const {
        const std::uint32_t three = static_cast<std::uint32_t>(data_[at]) << 16 |
                                    static_cast<std::uint32_t>(data_[at + 1]) << 8 | data_[at + 2];
        return (three * 2654435761u) >> (32 - kHashBits);
    }

    std::span<const std::uint8_t> data_;
    std::vector<std::uint32_t> previous_;
    // 32768 entries of four bytes make 128 KiB inside the object itself, which zlib_compress keeps
    // on its stack.
    std::array<std::uint32_t, std::size_t{1} << kHashBits> head_;
};

// --- reading ----------------------------------------------------------------------------------

class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
    // The first bit read becomes the lowest. A count of 0 reads nothing and gives 0, which the
    // codes without extra bits rely on.
    std::uint32_t get(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(bit()) << i;
        return value;
    }
    // at_ moves on only after a byte's eighth bit, so it never passes the end of the input and
    // left() cannot wrap below zero.
    int bit() {
        if (at_ >= in_.size()) corrupt("ends early");
        const int value = (in_[at_] >> used_) & 1;
        if (++used_ == 8) {
            used_ = 0;
            ++at_;
        }
        return value;
    }
    void skip_to_byte() {
        if (used_ != 0) {
            used_ = 0;
            ++at_;
        }
    }
    // Ignores used_, so the reader must stand at a byte boundary: call skip_to_byte() first after
    // reading bits.
    std::uint8_t byte() {
        if (at_ >= in_.size()) corrupt("ends early");
        return in_[at_++];
    }
    // The next `count` whole bytes (after skip_to_byte), at once.
    std::span<const std::uint8_t> bytes(std::size_t count) {
        if (count > left()) corrupt("ends early");
        const std::span<const std::uint8_t> run = in_.subspan(at_, count);
        at_ += count;
        return run;
    }
    std::size_t left() const { return in_.size() - at_; }

  private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    int used_ = 0;
};

// A canonical Huffman code from its code lengths, decoded a bit at a time.
class Huffman {
  public:
    // The lengths must be 0 to 15, since they index count_ directly; 0 means that the symbol has
    // no code. A set that leaves codes unused is accepted here, and decode() refuses such a code
    // if it turns up.
    explicit Huffman(std::span<const std::uint8_t> lengths) {
        for (const std::uint8_t length : lengths) ++count_[length];
        count_[0] = 0;
        int left = 1;
        for (int length = 1; length <= kLongest; ++length) {
            // Codes still free at this length: each one left over from the length before splits in
            // two. Three symbols of length 1 give 2 - 3 = -1, more than can exist.
            left = 2 * left - count_[length];
            if (left < 0) corrupt("a code with too many symbols");
        }
        // Where each length's symbols begin in symbols_, which is sorted by length and then by
        // symbol. Lengths {2, 1, 0, 2} give offsets 0 for length 1 and 1 for length 2, and
        // symbols_ starts {1, 0, 3}.
        std::array<int, kLongest + 2> offset{};
        for (int length = 1; length <= kLongest; ++length) {
            offset[length + 1] = offset[length] + count_[length];
        }
        symbols_.resize(lengths.size());
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != 0) {
                symbols_[static_cast<std::size_t>(offset[lengths[symbol]]++)] =
                    static_cast<std::uint16_t>(symbol);
            }
        }
    }

    // `first` is the lowest code of the current length and `index` the place of its symbol. With
    // lengths {2, 1, 0, 2} and the bits 1, 1: at length 1, code 1 is not below count 1, so index
    // becomes 1, first 2 and code 2; the next bit makes code 3, and symbols_[1 + 3 - 2] is symbol
    // 3.
    int decode(BitReader& bits) const {
        int code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= kLongest; ++length) {
            code |= bits.bit();
            const int count = count_[length];
            if (code - first < count)
                return symbols_[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        corrupt("a code that stands for nothing");
    }

  private:
    static constexpr int kLongest = 15;
    std::array<int, kLongest + 1> count_{};
    std::vector<std::uint16_t> symbols_;
};

class Inflater {
  public:
    // `size` is the exact length the caller expects. It bounds the output, so a small stream
    // cannot grow past it.
    Inflater(std::span<const std::uint8_t> in, std::size_t size) : bits_(in), size_(size) {
        out_.reserve(size);
    }

    // Good for one call, since the output is moved out. It leaves the reader at the first whole
    // byte after the last block, where zlib_decompress picks up the check value through bits().
    std::vector<std::uint8_t> run() {
        bool last = false;
        while (!last) {
            last = bits_.get(1) == 1;
            switch (bits_.get(2)) {
                case 0:
                    stored_block();
                    break;
                case 1:
                    fixed_block();
                    break;
                case 2:
                    dynamic_block();
                    break;
                default:
                    corrupt("block type 3");
            }
        }
        bits_.skip_to_byte();
        return std::move(out_);
    }
    BitReader& bits() { return bits_; }

  private:
    void emit(std::uint8_t byte) {
        if (out_.size() == size_) corrupt("more data than its size");
        out_.push_back(byte);
    }

    void stored_block() {
        bits_.skip_to_byte();
        const std::uint32_t length = bits_.byte() | static_cast<std::uint32_t>(bits_.byte()) << 8;
        const std::uint32_t check = bits_.byte() | static_cast<std::uint32_t>(bits_.byte()) << 8;
        if ((length ^ 0xFFFF) != check) corrupt("a stored block's length");
        const std::span<const std::uint8_t> run = bits_.bytes(length);
        // The output never exceeds size_, so the subtraction cannot wrap. The test stands in for
        // emit()'s, as the run is appended in one piece.
        if (run.size() > size_ - out_.size()) corrupt("more data than its size");
        out_.insert(out_.end(), run.begin(), run.end());
    }

    void fixed_block() {
        // Built on the first call and kept. Symbols 286 and 287 have codes here although they
        // stand for no length; codes() refuses them.
        static const Huffman literals = [] {
            std::array<std::uint8_t, 288> lengths{};
            std::fill(lengths.begin(), lengths.begin() + 144, 8);
            std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
            std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
            std::fill(lengths.begin() + 280, lengths.end(), 8);
            return Huffman(lengths);
        }();
        static const Huffman distances = [] {
            std::array<std::uint8_t, 30> lengths{};
            lengths.fill(5);
            return Huffman(lengths);
        }();
        codes(literals, distances);
    }

    void dynamic_block() {
        const auto literal_count = static_cast<std::size_t>(bits_.get(5) + 257);
        const auto distance_count = static_cast<std::size_t>(bits_.get(5) + 1);
        const auto length_code_count = static_cast<std::size_t>(bits_.get(4) + 4);
        if (literal_count > 286 || distance_count > 30) corrupt("too many codes");
        std::array<std::uint8_t, 19> length_lengths{};
        for (std::size_t i = 0; i < length_code_count; ++i) {
            // The lengths not sent stay 0, so those symbols have no code.
            length_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits_.get(3));
        }
        const Huffman length_code(length_lengths);
        // The lengths of both codes come as one sequence, so a repeat may begin among the literals
        // and end among the distances. It is split at literal_count afterwards.
        std::vector<std::uint8_t> lengths;
        while (lengths.size() < literal_count + distance_count) {
            const int symbol = length_code.decode(bits_);
            if (symbol < 16) {
                lengths.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            std::uint8_t repeated = 0;
            std::uint32_t times = 0;
            if (symbol == 16) {
                if (lengths.empty()) corrupt("a repeat with nothing before it");
                repeated = lengths.back();
                times = 3 + bits_.get(2);
            } else if (symbol == 17) {
                // `repeated` stays 0 for symbols 17 and 18: they stand for runs of 3 to 10 and 11
                // to 138 symbols without a code.
                times = 3 + bits_.get(3);
            } else {
                times = 11 + bits_.get(7);
            }
            // Keeps the total exact, so that the part after literal_count holds distance_count
            // entries and no more.
            if (lengths.size() + times > literal_count + distance_count) corrupt("lengths overrun");
            lengths.insert(lengths.end(), times, repeated);
        }
        // literal_count is at least 257, so this entry exists. Without such a code codes() would
        // have no way to return.
        if (lengths[kEndOfBlock] == 0) corrupt("no end-of-block code");
        const std::span<const std::uint8_t> all(lengths);
        const Huffman literals(all.first(literal_count));
        const Huffman distances(all.subspan(literal_count));
        codes(literals, distances);
    }

    void codes(const Huffman& literals, const Huffman& distances) {
        for (;;) {
            const int symbol = literals.decode(bits_);
            if (symbol < 256) {
                emit(static_cast<std::uint8_t>(symbol));
                continue;
            }
            if (symbol == kEndOfBlock) return;
            const int code = symbol - 257;
            if (code >= static_cast<int>(kLengthBase.size()))
                corrupt("a length code past the table");
            // The length's extra bits come before the distance code; the reads must keep this
            // order, the one put_match writes.
            const std::size_t length = kLengthBase[code] + bits_.get(kLengthExtra[code]);
            const int dcode = distances.decode(bits_);
            if (dcode >= static_cast<int>(kDistanceBase.size()))
                corrupt("a distance code past the table");
            const std::size_t distance = kDistanceBase[dcode] + bits_.get(kDistanceExtra[dcode]);
            if (distance > out_.size()) corrupt("a distance before the start");
            // One byte at a time, because source and target may overlap: distance 1 and length 5
            // repeats the last byte five times, each copy reading the one just written.
            for (std::size_t i = 0; i < length; ++i) emit(out_[out_.size() - distance]);
        }
    }

    BitReader bits_;
    std::size_t size_;
    std::vector<std::uint8_t> out_;
};

std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // One step for each bit of the index, lowest bit first, so the register shifts right
        // throughout.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

}  // namespace

// Sixteen lanes, lane l taking bytes l, l + 16, l + 32, ...: over k chunks of sixteen, a grows
// by the sum of all the lanes' sums and b by 16 k a plus the bytes weighted by how many bytes
// follow them, which the lanes' running sums of sums give without any chain from byte to byte,
// so that the compiler can use the vector units.
// `adler` taken on over `data`.
static std::uint32_t adler32_by_lanes(std::uint32_t adler, std::span<const std::uint8_t> data) {
    constexpr std::uint32_t kModulus = 65521;
    constexpr std::size_t kLanes = 16;
    // Keeps the lanes' sums of sums within 32 bits.
    constexpr std::size_t kChunksAtOnce = 347;
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    std::size_t at = 0;
    while (data.size() - at >= kLanes) {
        const std::size_t chunks = std::min(kChunksAtOnce, (data.size() - at) / kLanes);
        std::array<std::uint32_t, kLanes> sums{};
        // Over 347 chunks a lane reaches at most 255 * 347 * 348 / 2 = 15396390, far inside 32
        // bits.
        std::array<std::uint32_t, kLanes> sums_of_sums{};
        const std::uint8_t* bytes = data.data() + at;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk, bytes += kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                sums[lane] += bytes[lane];
                sums_of_sums[lane] += sums[lane];
            }
        }
        at += chunks * kLanes;
        std::uint64_t added = 0;
        std::uint64_t weighted = 0;
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            added += sums[lane];
            // A byte in lane l with c chunks after its own counts 16 * (c + 1) - l times in b. In
            // the last chunk that is 16 for lane 0 and 1 for lane 15, the final byte.
            weighted +=
                kLanes * std::uint64_t{sums_of_sums[lane]} - lane * std::uint64_t{sums[lane]};
        }
        // b must be worked out first, as it needs `a` from before this group of chunks.
        b = (b + chunks * kLanes * a + weighted) % kModulus;
        a = (a + added) % kModulus;
    }
    // Fewer than sixteen bytes remain, so the sums can wait for the reduction in the return line.
    for (; at < data.size(); ++at) {
        a += data[at];
        b += a;
    }
    return static_cast<std::uint32_t>(b % kModulus << 16 | a % kModulus);
}

// The sum starts from 1, which is therefore also the result for empty data.
std::uint32_t adler32_by_lanes(std::span<const std::uint8_t> data) {
    return adler32_by_lanes(1, data);
}

// Thirty-two bytes at a time by the vector instructions where the processor has them, the last
// few through the lanes.
std::uint32_t adler32(std::span<const std::uint8_t> data) {
    static const bool vector = adler32_vector_available();
    std::uint32_t adler = 1;
    std::size_t summed = 0;
    if (vector) {
        // Whole groups of 32 only: of 100 bytes, 96 go to the vector code and the lanes carry its
        // result on over the last 4.
        summed = data.size() / 32 * 32;
        adler = adler32_vector(adler, data.first(summed));
    }
    return adler32_by_lanes(adler, data.subspan(summed));
}

// Table k holds the CRC of a byte followed by k zero bytes, so sixteen bytes are folded in at
// once (slicing by sixteen, several times faster than a byte at a time, the same CRC bit for bit).
using CrcTables = std::array<std::array<std::uint32_t, 256>, 16>;

CrcTables crc_tables() {
    CrcTables tables{};
    tables[0] = crc_table();
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t previous = tables[k - 1][n];
            // Takes the entry one table lower through one more zero byte, so the tables must be
            // filled in rising order.
            tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

// Four bytes as the little-endian word the tables are laid out for, on any machine.
static std::uint32_t little_word(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

// One word's four bytes through tables first to first + 3 (the byte furthest from the end of
// the sixteen through the highest table).
static std::uint32_t fold(const CrcTables& t, std::size_t first, std::uint32_t word) {
    return t[first + 3][word & 0xFF] ^ t[first + 2][(word >> 8) & 0xFF] ^
           t[first + 1][(word >> 16) & 0xFF] ^ t[first][word >> 24];
}

// The register (not inverted) taken on over `data`, sixteen bytes at a time through the tables.
static std::uint32_t crc32_by_tables(std::uint32_t c, std::span<const std::uint8_t> data) {
    static const CrcTables t = crc_tables();
    std::size_t at = 0;
    for (; at + 16 <= data.size(); at += 16) {
        const std::uint8_t* bytes = data.data() + at;
        // The register is 32 bits wide and so meets just the first four bytes. The first byte has
        // fifteen after it and goes through table 15, the last one through table 0.
        c = fold(t, 12, c ^ little_word(bytes)) ^ fold(t, 8, little_word(bytes + 4)) ^
            fold(t, 4, little_word(bytes + 8)) ^ fold(t, 0, little_word(bytes + 12));
    }
    for (; at < data.size(); ++at) c = t[0][(c ^ data[at]) & 0xFF] ^ (c >> 8);
    return c;
}

// Inverts the register before and after, which the overload above leaves to its callers. Empty
// data gives 0.
std::uint32_t crc32_by_tables(std::span<const std::uint8_t> data) {
    return crc32_by_tables(0xFFFFFFFFu, data) ^ 0xFFFFFFFFu;
}

// Folded by carry-less multiplication where the processor can, the last few bytes by the tables.
std::uint32_t crc32(std::span<const std::uint8_t> data) {
    static const bool folding = crc32_folding_available();
    constexpr std::size_t kFoldedAtLeast = 64;
    std::uint32_t c = 0xFFFFFFFFu;
    std::size_t folded = 0;
    if (folding && data.size() >= kFoldedAtLeast) {
        // crc32_fold gets whole groups of sixteen: of 100 bytes it takes 96, and the tables finish
        // the last 4 from the register it returns. Below 64 bytes the tables do it all.
        folded = data.size() / 16 * 16;
        c = crc32_fold(c, data.first(folded));
    }
    return crc32_by_tables(c, data.subspan(folded)) ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> zlib_store(std::span<const std::uint8_t> data) {
    // Stored blocks of at most 65535 bytes: a header byte (the last block's bit, type 0), the
    // length and its complement, the bytes; the stream's checksum after them.
    std::vector<std::uint8_t> out = {0x78, 0x01};
    // Five bytes of header for each block, and six for the stream's own header and checksum. The
    // block count may come out one too high, at exactly 65535 bytes for example, but never too
    // low.
    out.reserve(data.size() + (data.size() / 65535 + 1) * 5 + 6);
    std::size_t at = 0;
    // Runs at least once, so empty data still gets the last block that a reader waits for.
    do {
        const std::size_t length = std::min<std::size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(last ? 1 : 0), static_cast<std::uint8_t>(length),
                    static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(~length),
                    static_cast<std::uint8_t>(~length >> 8)});
        out.insert(out.end(), data.begin() + at, data.begin() + at + length);
        at += length;
    } while (at < data.size());
    // Taken over the data as given, not the blocks, and written highest byte first, unlike the
    // block lengths.
    const std::uint32_t check = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data) {
    // Deflate with a 32 KiB window, no dictionary; the check bits make the pair a multiple of 31.
    std::vector<std::uint8_t> out = {0x78, 0x01};
    BitWriter bits(out);
    bits.put(1, 1);  // the last block
    bits.put(1, 2);  // with the fixed codes
    MatchFinder finder(data);
    for (std::size_t at = 0; at < data.size();) {
        // Search first, enter afterwards: the finder must hold just the places before `at`.
        const MatchFinder::Match match = finder.longest_at(at);
        if (match.length == 0) {
            put_symbol(bits, data[at]);
            finder.insert(at++);
            continue;
        }
        put_match(bits, match.length, match.distance);
        // The places inside a long match are mostly the same bytes again (a run of zeros, a
        // repeated tile row): its first few and last few are enough to find it again.
        const std::size_t end = at + static_cast<std::size_t>(match.length);
        if (match.length <= kInsertWholeMatch) {
            for (; at < end; ++at) finder.insert(at);
        } else {
            // Leaves `at` four places on, and the next loop sets it to the last four and ends at
            // `end`. The places between are never entered, so no later match can start from them.
            for (const std::size_t stop = at + 4; at < stop; ++at) finder.insert(at);
            for (at = end - 4; at < end; ++at) finder.insert(at);
        }
    }
    put_symbol(bits, kEndOfBlock);
    // Has to come before the checksum, which is appended to `out` directly and not through the bit
    // buffer.
    bits.flush();
    const std::uint32_t check = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

std::vector<std::uint8_t> zlib_decompress(std::span<const std::uint8_t> stream, std::size_t size) {
    // Two header bytes and four of checksum are the least there can be; the test also makes the
    // two reads below valid.
    if (stream.size() < 6) corrupt("too short");
    const std::uint8_t method = stream[0];
    const std::uint8_t flags = stream[1];
    if ((method & 0x0F) != 8 || (method >> 4) > 7) corrupt("not deflate");
    // The pair 0x78, 0x01 that both writers use gives 30721 = 31 * 991 and passes.
    if ((method * 256 + flags) % 31 != 0) corrupt("header check");
    if ((flags & 0x20) != 0) corrupt("a preset dictionary");
    Inflater inflater(stream.subspan(2), size);
    std::vector<std::uint8_t> out = inflater.run();
    // Too much data has already been refused while inflating, so a difference here means too
    // little.
    if (out.size() != size) corrupt("less data than its size");
    std::uint32_t check = 0;
    // Read highest byte first, as the writers put it, from the byte boundary where run() stopped.
    // It has to be read before left() can tell whether anything follows the stream.
    for (int i = 0; i < 4; ++i) check = check << 8 | inflater.bits().byte();
    if (check != adler32(out)) corrupt("check value");
    if (inflater.bits().left() != 0) corrupt("bytes after the end");
    return out;
}

}  // namespace host
