/*
 * Moves bytes between a source and a destination stream for a coder. Input arrives in chunks
 * capped by a byte budget, and output collects in a buffer that flushOutput writes out. Each
 * direction keeps a running byte-sum checksum and a count. Retired buffers go into the totals, and
 * the live buffer's part is added when queried. finish must run to write the last buffered output.
 */
#include "archive/pipe.h"

#include <algorithm>
#include <cstdint>

#include "archive/errors.h"
#include "platform/files.h"

namespace ql {

std::int32_t progressPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0) return 100;
    // For totals up to 100000, done * 100 cannot overflow, so it multiplies first; larger totals
    // divide by total / 100, e.g. 5000000 of 20000000 gives 5000000 / 200000 = 25.
    std::int64_t r = total <= 100000 ? done * 100 / total : done / (total / 100);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
}

namespace {

std::uint32_t byteSum(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

} // namespace

CodingPipe::CodingPipe(Stream& source, Stream& dest, std::int64_t budget, const Progress* progress)
    : source_(source), dest_(dest), budget_(budget < 0 ? 0 : budget), progress_(progress) {}

bool CodingPipe::refill() {
    // Every byte of the current buffer has been handed out: retire it into the checksum.
    inSum_ += byteSum(in_, inLen_);
    inRetired_ += static_cast<std::int64_t>(inLen_);
    inPos_ = inLen_ = 0;
    if (stopped_ || budget_ == 0) return false;
    // The chunk only shrinks, so no read asks for bytes past the budget.
    if (budget_ < static_cast<std::int64_t>(chunk_)) chunk_ = static_cast<std::size_t>(budget_);
    std::size_t got = source_.read(in_, chunk_);
    budget_ -= static_cast<std::int64_t>(got);
    if (got == 0) {
        budget_ = 0; // the source ended before the budget: nothing more will come
        return false;
    }
    if (progress_ && *progress_) {
        bytesRead_ += static_cast<std::int64_t>(got);
        // The total is read bytes plus remaining budget, so percent reaches 100 as the budget runs
        // out.
        std::int32_t percent = progressPercent(bytesRead_, bytesRead_ + budget_);
        (*progress_)(percent);
        if (percent == -1) {
            stopped_ = true; // coding stops as at the end of input
            return false;
        }
    }
    platform::yieldProcessor();
    inLen_ = got;
    return true;
}

void CodingPipe::flushOutput() {
    if (outLen_ == 0) return;
    // A negative outputLimit_ means no limit; a write past it throws.
    if (outputLimit_ >= 0 && outCount_ + static_cast<std::int64_t>(outLen_) > outputLimit_) throw BadChecksum();
    platform::yieldProcessor();
    if (dest_.write(out_, outLen_) != outLen_) throw WriteError("Write error while coding a member");
    outSum_ += byteSum(out_, outLen_);
    outCount_ += static_cast<std::int64_t>(outLen_);
    outLen_ = 0;
}

void CodingPipe::finish() { flushOutput(); }

// Only bytes already handed out (up to inPos_) count, not bytes read ahead.
std::uint32_t CodingPipe::inputChecksum() const { return inSum_ + byteSum(in_, inPos_); }
std::uint32_t CodingPipe::outputChecksum() const { return outSum_ + byteSum(out_, outLen_); }
std::int64_t CodingPipe::outputCount() const { return outCount_ + static_cast<std::int64_t>(outLen_); }
std::int64_t CodingPipe::inputCount() const { return inRetired_ + static_cast<std::int64_t>(inPos_); }

} // namespace ql
