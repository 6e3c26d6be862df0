// The coding pipe: the buffered byte source and sink a coder runs on for one member.
//
// A coder (LZH or RLE, in either direction) pulls input bytes with get() until it reports the end
// and pushes output bytes with put(). The pipe reads its source in chunks of at most 8192 bytes,
// never more than the byte budget it was given (the source's remaining size when compressing, the
// member's stored size when expanding), sums every byte taken and every byte given, and writes
// its output in 8192-byte blocks. All state lives in the pipe object: coders keep theirs on the
// stack or in a per-call workspace, so several members can be coded at once on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "archive/stream.h"

namespace ql {

// done * 100 / total for totals up to 100000, else done / (total / 100), truncating; the split keeps
// the product small. 100 for a total of 0 or less.
std::int32_t progressPercent(std::int64_t done, std::int64_t total);

class CodingPipe {
public:
    static constexpr std::size_t kBufferSize = 8192;
    // Progress callback: receives the percentage done; setting it to -1 stops the coding as if
    // the input had ended.
    using Progress = std::function<void(std::int32_t& percentageDone)>;

    CodingPipe(Stream& source, Stream& dest, std::int64_t budget, const Progress* progress = nullptr);

    // Next input byte, or false at the end of input (budget spent, source exhausted, or the
    // progress callback asked to stop).
    bool get(std::uint8_t& byte) {
        if (inPos_ == inLen_ && !refill()) return false;
        byte = in_[inPos_++];
        return true;
    }
    void put(std::uint8_t byte) {
        if (outLen_ == kBufferSize) flushOutput();
        out_[outLen_++] = byte;
    }
    // Appends n bytes, exactly as n calls of put(byte) would (same blocks, sums and counts).
    void putBytes(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            if (outLen_ == kBufferSize) flushOutput();
            std::size_t room = kBufferSize - outLen_;
            if (room > n) room = n;
            std::memcpy(out_ + outLen_, bytes, room);
            outLen_ += room;
            bytes += room;
            n -= room;
        }
    }

    // Writes what remains buffered. Call once after the coder returns.
    void finish();

    std::uint32_t inputChecksum() const;  // sum of every byte handed out by get()
    std::uint32_t outputChecksum() const; // sum of every byte taken by put()
    std::int64_t outputCount() const;     // bytes taken by put()
    std::int64_t inputCount() const;      // bytes handed out by get()

    // Caps the output: a block that would take the output past `limit` bytes is not written and
    // BadChecksum is thrown instead (damaged data expanding beyond the member's original size).
    // Checked once per 8192-byte block and by finish(); put() stays a plain store.
    void setOutputLimit(std::int64_t limit) { outputLimit_ = limit; }

private:
    bool refill();
    void flushOutput();

    Stream& source_;
    Stream& dest_;
    std::int64_t budget_;
    std::size_t chunk_ = kBufferSize;
    const Progress* progress_;
    std::int64_t bytesRead_ = 0;
    bool stopped_ = false;
    std::size_t inPos_ = 0, inLen_ = 0;
    std::size_t outLen_ = 0;
    std::uint32_t inSum_ = 0, outSum_ = 0; // sums of buffers already retired
    std::int64_t outCount_ = 0;     // bytes already written to dest
    std::int64_t inRetired_ = 0;    // bytes of input buffers already used up
    std::int64_t outputLimit_ = -1; // negative: no limit
    std::uint8_t in_[kBufferSize];
    std::uint8_t out_[kBufferSize];
};

// The coders. Each runs one member through the pipe and keeps all of its state for this call.
// lzhDecode produces exactly originalSize bytes on valid data and never more on damaged data; it
// throws BadChecksum once it has read well past the member's stored bytes (damaged or hostile
// data), so a few stored bytes cannot expand into unbounded garbage.
void lzhEncode(CodingPipe& pipe);
void lzhDecode(CodingPipe& pipe, std::int32_t originalSize);
void rleEncode(CodingPipe& pipe);
void rleDecode(CodingPipe& pipe);

} // namespace ql
