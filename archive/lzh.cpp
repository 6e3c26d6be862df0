// LZH coder (method code 2): a sliding-window coder over a 4096-byte ring whose literals and match
// lengths share one adaptive Huffman code tree, while match positions are sent with a fixed prefix
// code for their upper six bits followed by six plain bits.
//
// The coded stream has no header, length or end marker: the decoder is told the original size.
// Every coding call keeps its whole state in one heap block owned by that call, so members can be
// coded on several threads at once.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>

#include "archive/errors.h"
#include "archive/pipe.h"

namespace ql {
namespace {

constexpr int kWindow = 4096;                             // ring size; positions are mod 4096
constexpr int kLookAhead = 60;                            // longest match
constexpr int kThreshold = 2;                             // matches of 2 or fewer go as literals
constexpr int kSymbols = 256 - kThreshold + kLookAhead;   // 314: literals, then lengths 3..60
constexpr int kNodes = 2 * kSymbols - 1;                  // 627 nodes in the code tree
constexpr int kRoot = kNodes - 1;                         // 626
constexpr unsigned kMaxFreq = 0x8000;                     // root count that triggers a rescale
constexpr int kNil = kWindow;                             // empty link in the match trees
constexpr int kFirstHead = kWindow + 1;                   // bucket heads are 4097..8192
constexpr int kStart = kWindow - kLookAhead;              // 4036: where the first text byte goes
constexpr std::uint8_t kFill = 0x20;                      // initial window content

// ---------------------------------------------------------------------------------------------
// Position code: a canonical prefix code for the upper six bits of a position value.

struct PositionCode {
    std::array<std::uint8_t, 64> code{}; // right-aligned code of u
    std::array<std::uint8_t, 64> len{};  // its length, 3..8
    std::array<std::uint8_t, 256> decodeU{};   // for a byte whose top bits hold a code: its u
    std::array<std::uint8_t, 256> decodeLen{}; // and that code's length
};

constexpr PositionCode makePositionCode() {
    PositionCode pc;
    // Code lengths: 3 for u = 0, 4 for 1..3, 5 for 4..11, 6 for 12..23, 7 for 24..47, 8 for 48..63.
    constexpr int lastOfLength[] = {0, 3, 11, 23, 47, 63};
    unsigned code = 0;
    int length = 3;
    int u = 0;
    for (int group = 0; group < 6; ++group) {
        for (; u <= lastOfLength[group]; ++u) {
            pc.code[u] = static_cast<std::uint8_t>(code);
            pc.len[u] = static_cast<std::uint8_t>(length);
            const unsigned first = code << (8 - length);
            for (unsigned b = 0; b < (1u << (8 - length)); ++b) {
                pc.decodeU[first + b] = static_cast<std::uint8_t>(u);
                pc.decodeLen[first + b] = static_cast<std::uint8_t>(length);
            }
            ++code;
        }
        code <<= 1;
        ++length;
    }
    return pc;
}

constexpr PositionCode kPositionCode = makePositionCode();
static_assert(kPositionCode.code[0] == 0b000 && kPositionCode.len[0] == 3);
static_assert(kPositionCode.code[1] == 0b0010 && kPositionCode.len[1] == 4);
static_assert(kPositionCode.code[4] == 0b01010 && kPositionCode.len[4] == 5);
static_assert(kPositionCode.code[63] == 0b11111111 && kPositionCode.len[63] == 8);

// ---------------------------------------------------------------------------------------------
// The adaptive Huffman model shared by both directions.
//
// freq[] holds node weights in non-decreasing order of node index (freq[kNodes] is a sentinel
// above every weight); son[n] is an internal node's first child (the second is son[n] + 1) or,
// for a leaf, its symbol + kNodes; prnt[n] is a node's parent and prnt[kNodes + s] the leaf of
// symbol s. A node's code bit is its index's low bit.

struct HuffmanModel {
    // Padded with sentinels so the weight scan in update() may read 8 entries at a time.
    std::uint16_t freq[kNodes + 1 + 8];
    std::uint16_t son[kNodes];
    std::uint16_t prnt[kNodes + kSymbols];

    void reset() {
        for (int s = 0; s < kSymbols; ++s) {
            freq[s] = 1;
            son[s] = static_cast<std::uint16_t>(s + kNodes);
            prnt[s + kNodes] = static_cast<std::uint16_t>(s);
        }
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
            son[j] = static_cast<std::uint16_t>(i);
            prnt[i] = prnt[i + 1] = static_cast<std::uint16_t>(j);
        }
        for (int i = kNodes; i < kNodes + 1 + 8; ++i) freq[i] = 0xFFFF;
        prnt[kRoot] = 0;
    }

    // Halves every leaf weight and rebuilds the tree from the leaves in their present order.
    void rescale() {
        int j = 0;
        for (int i = 0; i < kNodes; ++i) {
            if (son[i] >= kNodes) {
                freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
            const unsigned f = static_cast<unsigned>(freq[i]) + freq[i + 1];
            int k = n - 1;
            while (f < freq[k]) --k;
            ++k;
            const std::size_t moved = static_cast<std::size_t>(n - k) * sizeof(std::uint16_t);
            std::memmove(&freq[k + 1], &freq[k], moved);
            freq[k] = static_cast<std::uint16_t>(f);
            std::memmove(&son[k + 1], &son[k], moved);
            son[k] = static_cast<std::uint16_t>(i);
        }
        for (int k = 0; k < kNodes; ++k) {
            const int c = son[k];
            if (c >= kNodes)
                prnt[c] = static_cast<std::uint16_t>(k);
            else
                prnt[c] = prnt[c + 1] = static_cast<std::uint16_t>(k);
        }
    }

    // The highest node at or above `from` whose weight is below k, given freq[from] < k (the
    // weights are ordered and the sentinels stop the scan).
    int lastBelow(int from, unsigned k) const {
#if defined(__SSE2__)
        const __m128i limit = _mm_set1_epi16(static_cast<short>(k - 1));
        for (int m = from + 1;; m += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(freq + m));
            // Lanes whose weight exceeds k - 1 (unsigned): the saturated difference is non-zero.
            const __m128i above = _mm_subs_epu16(v, limit);
            const unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128()))) ^ 0xFFFFu;
            if (mask != 0) return m + (std::countr_zero(mask) >> 1) - 1;
        }
#else
        int l = from;
        while (k > freq[l + 1]) ++l;
        return l;
#endif
    }

    // Counts one more occurrence of symbol s, swapping nodes to keep the weights ordered.
    void update(int s) {
        if (freq[kRoot] == kMaxFreq) rescale();
        int c = prnt[s + kNodes];
        do {
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) {
                const int l = lastBelow(c + 1, k);
                freq[c] = freq[l];
                freq[l] = static_cast<std::uint16_t>(k);

                const int i = son[c];
                prnt[i] = static_cast<std::uint16_t>(l);
                if (i < kNodes) prnt[i + 1] = static_cast<std::uint16_t>(l);
                const int j = son[l];
                son[l] = static_cast<std::uint16_t>(i);
                prnt[j] = static_cast<std::uint16_t>(c);
                if (j < kNodes) prnt[j + 1] = static_cast<std::uint16_t>(c);
                son[c] = static_cast<std::uint16_t>(j);
                c = l;
            }
            c = prnt[c];
        } while (c != 0);
    }
};

// ---------------------------------------------------------------------------------------------
// Encoder.

// Bits leave most significant first; the last byte is padded with zero bits.
class BitWriter {
public:
    explicit BitWriter(CodingPipe& pipe) : pipe_(pipe) {}
    // Appends the low `count` bits of `bits` (count <= 32).
    void put(std::uint32_t bits, int count) {
        acc_ = (acc_ << count) | bits;
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> pending_);
            pipe_.put(static_cast<std::uint8_t>(word >> 24));
            pipe_.put(static_cast<std::uint8_t>(word >> 16));
            pipe_.put(static_cast<std::uint8_t>(word >> 8));
            pipe_.put(static_cast<std::uint8_t>(word));
        }
    }
    void flush() {
        while (pending_ >= 8) {
            pending_ -= 8;
            pipe_.put(static_cast<std::uint8_t>(acc_ >> pending_));
        }
        if (pending_ > 0) pipe_.put(static_cast<std::uint8_t>(acc_ << (8 - pending_)));
        pending_ = 0;
    }

private:
    CodingPipe& pipe_;
    std::uint64_t acc_ = 0; // pending bits in the low `pending_` bits
    int pending_ = 0;
};

// Index of the first differing byte of two 8-byte loads, given their XOR (8 when equal).
inline int firstDifferingByte(std::uint64_t diff) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(diff) >> 3;
    return std::countl_zero(diff) >> 3;
}

// Number of leading bytes a and b share, from `from` (known equal up to there) to kLookAhead.
// Reads up to 7 bytes past the compared range; the window is padded for that.
inline int sharedLength(const std::uint8_t* a, const std::uint8_t* b, int from) {
    int i = from;
    while (i < kLookAhead) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const std::uint64_t d = x ^ y;
        if (d != 0) {
            return std::min(i + firstDifferingByte(d), kLookAhead);
        }
        i += 8;
    }
    return kLookAhead;
}

// Byte-wise order of two 8-byte loads as an integer order.
// A bit of the last of 8 loaded bytes: or-ed into a difference, it keeps firstDifferingByte
// defined (7 at most) when the loads are equal.
constexpr std::uint64_t kLastByteBit =
    std::endian::native == std::endian::little ? std::uint64_t{1} << 63 : std::uint64_t{1};

inline std::uint64_t toBigEndian(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
}

struct Encoder {
    HuffmanModel model;
    // Window with bytes 0..58 mirrored at 4096..4154, so a 60-byte string never wraps; padded for
    // the 8-byte reads of sharedLength.
    std::uint8_t win[kWindow + kLookAhead - 1 + 16];
    // Match finder: one binary search tree per bucket, ordered by the 60-byte strings at the
    // positions. kid[n][0] and kid[n][1] are n's left and right children; root[h] is bucket h's
    // tree, and a root's up[] entry is kFirstHead + h. up[] is kNil for a position in no tree;
    // shared[n] is how many leading bytes n's string shares with its parent's (1 under a bucket
    // head: a bucket's strings all share their first byte).
    std::uint16_t kid[kWindow + 1][2];
    std::uint16_t root[kWindow];
    std::uint16_t up[kWindow + 1];
    std::uint8_t shared[kWindow + 1];

    // The match finder's work does not depend on the coding decisions: text position u (u >= 1)
    // always means that cell u - 1, the oldest, leaves its tree and takes the next input byte,
    // and then cell kStart + u is inserted (while u is in the text). The coder only reads the
    // candidates of the positions where its symbols start. So the tree work runs ahead of the
    // coder, a block of positions at a time, and keeps the candidates in a small ring.
    static constexpr std::int64_t kUnknown = INT64_MAX;
    static constexpr int kTreeBlock = 128;
    static constexpr int kFoundRing = 256; // more than a block plus a pair
    CodingPipe* input = nullptr;
    bool inputLeft = true;
    std::int64_t bytesIn = 0;        // input bytes taken so far
    std::int64_t textEnd = kUnknown; // text length, known once the input has ended
    std::int64_t treeDone = 0;       // tree work is complete for text positions 1..treeDone
    unsigned found[kFoundRing];      // best candidate of each inserted cell, by cell mod the ring

    unsigned& foundAt(int cell) { return found[cell & (kFoundRing - 1)]; }

    std::uint16_t& left(int n) { return kid[n][0]; }
    std::uint16_t& right(int n) { return kid[n][1]; }

    // Shared length of the strings at x and at its new parent y, given the shared lengths a of x
    // with some node z and b of z with y: different a and b decide it, equal ones only bound it.
    // (Under a bucket head it is 1; callers handle that.)
    int relinkShared(int x, int y, int a, int b) const {
        if (a != b) return std::min(a, b);
        return sharedLength(win + x, win + y, a);
    }

    // Bucket of the string at position p: its first byte and four bits of the next two.
    int bucketOf(int p) const {
        const unsigned x = win[p + 1] ^ win[p + 2];
        return win[p] + 256 * static_cast<int>((x ^ (x >> 4)) & 15);
    }

    // One insertion in progress: the descent of position r's string through its bucket's tree.
    // Candidates are ranked by (length << 12) | (4095 - position value): the longest wins, then
    // the nearest. Lengths up to 2 may win too; the caller sends those as a literal.
    struct Descent {
        std::size_t node;   // node being visited
        std::size_t known;  // leading bytes the key shares with node's parent
        unsigned cameRight; // side of its parent node hangs on
        unsigned best;      // best candidate so far
        int r;
    };

    // Starts inserting r. Returns false when r's bucket was empty: r is then the bucket's root and
    // the insertion is complete, with no candidate (best 0).
    bool beginInsert(Descent& d, int r) {
        const int bucket = bucketOf(r);
        kid[r][0] = kid[r][1] = kNil;
        d.r = r;
        d.best = 0;
        const int p = root[bucket];
        if (p == kNil) {
            root[bucket] = static_cast<std::uint16_t>(r);
            up[r] = static_cast<std::uint16_t>(kFirstHead + bucket);
            shared[r] = 1;
            return false;
        }
        d.node = static_cast<std::size_t>(p);
        d.known = 1;
        d.cameRight = 1;
        return true;
    }

    // Visits d's node: ranks it as a candidate, then either moves to the child on the key's side
    // (returns true) or completes the insertion (false): r hangs there as a new leaf, or takes
    // the place of a node holding the same 60 bytes.
    //
    // Descent invariant: `known` bytes of the key match the node's parent, and the node hangs on
    // the side `cameRight`. The node's shared entry then mostly decides the step without
    // comparing: fewer shared bytes than known means the key turns back, more means it goes on.
    bool stepInsert(Descent& d) {
        const std::uint8_t* const key = win + d.r;
        const std::size_t node = d.node;
        const std::size_t known = d.known;
        const std::size_t sp = shared[node];
        // Both children are fetched now, off the dependency chain of the descent.
        const std::uint16_t children[2] = {kid[node][0], kid[node][1]};
        std::uint64_t a, b;
        std::memcpy(&a, key + known, 8);
        std::memcpy(&b, win + node + known, 8);
        const std::uint64_t diff = a ^ b;
        const bool compare = sp == known;
        std::size_t length;
        unsigned goRight;
        if (compare && diff == 0) [[unlikely]] {
            length = static_cast<std::size_t>(sharedLength(key, win + node, static_cast<int>(known) + 8));
            goRight = key[length] > win[node + length];
        } else {
            // Both outcomes are computed and merged by mask, so the choice needs no jump. (With equal
            // loads compare is false here and the count selects nothing.)
            const std::size_t skipLength = std::min(sp, known);
            const unsigned skipRight = d.cameRight ^ static_cast<unsigned>(sp < known);
            const std::size_t cmpLength =
                known + static_cast<std::size_t>(firstDifferingByte(diff | kLastByteBit));
            const unsigned cmpRight = toBigEndian(a) > toBigEndian(b);
            const std::size_t m = std::size_t{0} - static_cast<std::size_t>(compare);
            length = (cmpLength & m) | (skipLength & ~m);
            goRight = static_cast<unsigned>((cmpRight & m) | (skipRight & ~m));
        }
        const unsigned value = static_cast<unsigned>(d.r - static_cast<int>(node) - 1) & (kWindow - 1);
        if (length >= kLookAhead) [[unlikely]] {
            d.best = std::max(d.best, (static_cast<unsigned>(kLookAhead) << 12) | (4095 - value));
            replace(static_cast<int>(node), d.r);
            return false;
        }
        d.best = std::max(d.best, (static_cast<unsigned>(length) << 12) | (4095 - value));
        const std::size_t next = goRight ? children[1] : children[0];
        if (next == kNil) {
            kid[node][goRight] = static_cast<std::uint16_t>(d.r);
            up[d.r] = static_cast<std::uint16_t>(node);
            shared[d.r] = static_cast<std::uint8_t>(length);
            return false;
        }
        d.known = length;
        d.cameRight = goRight;
        d.node = next;
        return true;
    }

    // Inserts position r into its bucket's tree and returns its best candidate: the longest match
    // for the string at r (ties go to the nearest position). A node holding the same 60 bytes is
    // replaced by r.
    unsigned insert(int r) {
        Descent d;
        if (beginInsert(d, r)) {
            while (stepInsert(d)) {
            }
        }
        return d.best;
    }

    // Inserts r1 and r2, which belong to different buckets, stepping both descents in turn. The
    // trees are disjoint, so this is the same as inserting one after the other; and as each
    // descent is a chain of dependent loads, two independent chains overlap in the processor.
    void insertPair(int r1, int r2, unsigned& best1, unsigned& best2) {
        Descent d1, d2;
        bool on1 = beginInsert(d1, r1);
        bool on2 = beginInsert(d2, r2);
        while (on1 && on2) {
            on1 = stepInsert(d1);
            on2 = stepInsert(d2);
        }
        while (on1) on1 = stepInsert(d1);
        while (on2) on2 = stepInsert(d2);
        best1 = d1.best;
        best2 = d2.best;
    }

    // In parent g (a position or a bucket head), child p becomes q.
    void replaceChild(int g, int p, int q) {
        if (g >= kFirstHead)
            root[g - kFirstHead] = static_cast<std::uint16_t>(q);
        else
            kid[g][kid[g][1] == p] = static_cast<std::uint16_t>(q);
    }

    // r takes p's place (same 60 bytes, so the shared entries stay valid); p leaves the tree.
    void replace(int p, int r) {
        const int g = up[p];
        up[r] = static_cast<std::uint16_t>(g);
        kid[r][0] = kid[p][0];
        kid[r][1] = kid[p][1];
        shared[r] = shared[p];
        up[kid[p][0]] = static_cast<std::uint16_t>(r);
        up[kid[p][1]] = static_cast<std::uint16_t>(r);
        replaceChild(g, p, r);
        up[p] = kNil;
    }

    // Removes position p from its tree (no-op when it is in none). A node with two children is
    // replaced by its in-order predecessor.
    void remove(int p) {
        const int g = up[p];
        if (g == kNil) return;
        const int l = left(p);
        const int rt = right(p);
        int q;
        if (l == kNil || rt == kNil) {
            q = (rt == kNil) ? l : rt;
            if (q != kNil) {
                shared[q] = static_cast<std::uint8_t>(g >= kFirstHead ? 1 : relinkShared(q, g, shared[q], shared[p]));
                up[q] = static_cast<std::uint16_t>(g);
            }
        } else {
            q = l;
            int sharedQP; // leading bytes q shares with p
            if (right(q) == kNil) {
                sharedQP = shared[q];
            } else {
                int bound = shared[q];
                do {
                    q = right(q);
                    bound = std::min<int>(bound, shared[q]);
                } while (right(q) != kNil);
                sharedQP = sharedLength(win + q, win + p, bound);
                // q's left subtree takes q's place; q adopts p's left subtree.
                const int qp = up[q];
                const int ql = left(q);
                right(qp) = static_cast<std::uint16_t>(ql);
                if (ql != kNil) {
                    shared[ql] = static_cast<std::uint8_t>(relinkShared(ql, qp, shared[ql], shared[q]));
                    up[ql] = static_cast<std::uint16_t>(qp);
                }
                left(q) = static_cast<std::uint16_t>(l);
                up[l] = static_cast<std::uint16_t>(q);
                shared[l] = static_cast<std::uint8_t>(relinkShared(l, q, shared[l], sharedQP));
            }
            right(q) = static_cast<std::uint16_t>(rt);
            up[rt] = static_cast<std::uint16_t>(q);
            shared[rt] = static_cast<std::uint8_t>(relinkShared(rt, q, shared[rt], sharedQP));
            shared[q] = static_cast<std::uint8_t>(g >= kFirstHead ? 1 : relinkShared(q, g, sharedQP, shared[p]));
            up[q] = static_cast<std::uint16_t>(g);
        }
        replaceChild(g, p, q);
        up[p] = kNil;
    }

    void encodeSymbol(BitWriter& out, int s) {
        // Walk from the leaf to the root; the bit nearest the root goes first. Codes may pass 16
        // bits but not 32: the weights keep the sibling property and the root stays below 0x10000,
        // and a leaf at depth d needs a root weight of at least Fibonacci(d + 2), so d <= 22.
        std::uint32_t code = 0;
        int length = 0;
        int k = model.prnt[s + kNodes];
        do {
            code |= static_cast<std::uint32_t>(k & 1) << length;
            ++length;
            k = model.prnt[k];
        } while (k != kRoot);
        out.put(code, length);
        model.update(s);
    }

    void encodePosition(BitWriter& out, int value) {
        const int u = value >> 6;
        out.put((static_cast<std::uint32_t>(kPositionCode.code[u]) << 6) | (value & 63),
                kPositionCode.len[u] + 6);
    }

    // Reads the next input byte into the cell the oldest position left.
    void takeByte(int cell) {
        std::uint8_t b;
        if (inputLeft && input->get(b)) {
            win[cell] = b;
            if (cell < kLookAhead - 1) win[cell + kWindow] = b;
            ++bytesIn;
        } else if (inputLeft) {
            inputLeft = false;
            textEnd = bytesIn;
        }
    }

    // Does the tree work for text positions treeDone + 1 up to at least `last`, two positions at
    // a time: when the second removal and both insertions touch different trees, the two
    // descents run side by side (insertPair). Otherwise the work keeps its plain order.
    void treeWork(std::int64_t last) {
        std::int64_t u = treeDone + 1;
        while (u <= last) {
            const int s1 = static_cast<int>((u - 1) & (kWindow - 1));
            const int r1 = static_cast<int>((kStart + u) & (kWindow - 1));
            remove(s1);
            takeByte(s1);
            if (u + 1 < textEnd) {
                const int s2 = (s1 + 1) & (kWindow - 1);
                const int r2 = (r1 + 1) & (kWindow - 1);
                unsigned& best1 = foundAt(r1);
                unsigned& best2 = foundAt(r2);
                const int bucket1 = bucketOf(r1);
                if (up[s2] != kNil && bucketOf(s2) == bucket1) {
                    // s2 leaves r1's tree, so r1 goes in first.
                    best1 = insert(r1);
                    remove(s2);
                    takeByte(s2);
                    best2 = insert(r2);
                } else {
                    remove(s2);
                    takeByte(s2);
                    if (bucketOf(r2) == bucket1) {
                        best1 = insert(r1);
                        best2 = insert(r2);
                    } else {
                        insertPair(r1, r2, best1, best2);
                    }
                }
                u += 2;
            } else {
                if (u < textEnd) foundAt(r1) = insert(r1);
                u += 1;
            }
        }
        treeDone = u - 1;
    }

    void run(CodingPipe& pipe) {
        model.reset();
        for (auto& t : root) t = kNil;
        for (int i = 0; i <= kWindow; ++i) up[i] = kNil;
        std::memset(win, kFill, kStart);
        std::memset(win + kStart, 0, sizeof win - kStart);

        input = &pipe;
        std::uint8_t b;
        int first = 0;
        while (first < kLookAhead && pipe.get(b)) win[kStart + first++] = b;
        if (first == 0) return;
        bytesIn = first;
        if (first < kLookAhead) { // the whole text is in
            inputLeft = false;
            textEnd = first;
        }

        BitWriter out(pipe);
        for (int i = 1; i <= kLookAhead; ++i) insert(kStart - i);
        foundAt(kStart) = insert(kStart);
        std::int64_t t = 0; // the coder's text position
        for (;;) {
            // Work past the end of the text would only delete strings no symbol will use.
            if (treeDone < t) treeWork(std::max(t, std::min(treeDone + kTreeBlock, textEnd)));
            if (t >= textEnd) break;
            const unsigned best = foundAt(static_cast<int>((kStart + t) & (kWindow - 1)));
            std::int64_t length = best >> 12;
            if (length > textEnd - t) length = textEnd - t;
            if (length <= kThreshold) {
                encodeSymbol(out, win[(kStart + t) & (kWindow - 1)]);
                t += 1;
            } else {
                encodeSymbol(out, static_cast<int>(length) + (256 - kThreshold - 1));
                encodePosition(out, static_cast<int>(4095 - (best & 4095)));
                t += length;
            }
        }
        out.flush();
    }
};

// ---------------------------------------------------------------------------------------------
// Decoder.

// The decoder keeps its window as the last 4096 bytes of a linear output buffer, so matches copy
// without wrapping and output leaves in large blocks. Before the text the buffer holds the
// initial window as seen from the first text position: cells 4036..4095 (zero), then 0..4035
// (spaces).
struct Decoder {
    static constexpr std::size_t kBlock = 1 << 16;
    static constexpr std::size_t kSlack = 64; // a match may copy a little past its end
    HuffmanModel model;
    std::uint8_t buf[kWindow + kBlock + kSlack];
};

} // namespace

void lzhEncode(CodingPipe& pipe) {
    auto state = std::make_unique<Encoder>();
    state->run(pipe);
}

void lzhDecode(CodingPipe& pipe, std::int32_t originalSize) {
    if (originalSize <= 0) return;
    auto state = std::make_unique<Decoder>();
    HuffmanModel& model = state->model;
    std::uint8_t* const buf = state->buf;
    model.reset();
    std::memset(buf, 0, kLookAhead);
    std::memset(buf + kLookAhead, kFill, kStart);

    // Bit input, most significant bit first; past the end of the stored bytes the input reads as
    // zero bits. A valid stream never needs more than its own bits, so once the reader has made
    // up more than kMaxPadBytes the data is damaged (or built to expand without end): stop.
    constexpr int kMaxPadBytes = 16;
    std::uint64_t bits = 0; // valid bits at the top, zeros below
    int valid = 0;
    int padBytes = 0;
    bool inputLeft = true;
    auto refill = [&] {
        while (valid <= 56) {
            std::uint8_t byte = 0;
            if (!(inputLeft && pipe.get(byte))) {
                inputLeft = false;
                byte = 0;
                if (++padBytes > kMaxPadBytes) throw BadChecksum();
            }
            bits |= static_cast<std::uint64_t>(byte) << (56 - valid);
            valid += 8;
        }
    };

    const std::size_t end = kWindow + Decoder::kBlock;
    std::size_t pos = kWindow; // next output cell in buf
    std::int64_t left = originalSize;
    while (left > 0) {
        if (pos + kLookAhead > end) {
            pipe.putBytes(buf + kWindow, pos - kWindow);
            std::memmove(buf, buf + pos - kWindow, kWindow);
            pos = kWindow;
        }
        refill();
        // No symbol code is longer than 22 bits (see encodeSymbol), so the 57 or more buffered
        // bits cover a symbol; a position needs at most 14 more.
        int c = model.son[kRoot];
        std::uint64_t b = bits;
        int used = 0;
        while (c < kNodes) {
            c = model.son[c + static_cast<int>(b >> 63)];
            b <<= 1;
            ++used;
        }
        if (used > valid) throw BadChecksum(); // cannot happen with a sound tree
        bits = b;
        valid -= used;
        c -= kNodes;
        model.update(c);
        if (c < 256) {
            buf[pos++] = static_cast<std::uint8_t>(c);
            --left;
            continue;
        }
        if (valid < 14) refill();
        const unsigned peek = static_cast<unsigned>(bits >> 56);
        const int codeLength = kPositionCode.decodeLen[peek] + 6;
        const std::size_t distance =
            ((static_cast<std::size_t>(kPositionCode.decodeU[peek]) << 6) |
             static_cast<std::size_t>((bits >> (64 - codeLength)) & 63)) + 1;
        bits <<= codeLength;
        valid -= codeLength;
        std::int64_t length = c - (256 - kThreshold - 1);
        if (length > left) length = left;
        const std::uint8_t* from = buf + pos - distance;
        std::uint8_t* to = buf + pos;
        if (distance >= 64) {
            std::memcpy(to, from, 64); // length <= 60; the slack takes the rest
        } else {
            for (std::int64_t k = 0; k < length; ++k) to[k] = from[k]; // may overlap its own output
        }
        pos += static_cast<std::size_t>(length);
        left -= length;
    }
    pipe.putBytes(buf + kWindow, pos - kWindow);
}

} // namespace ql
