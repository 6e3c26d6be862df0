// The lock key every publication archive is written and read with. Defined here once, without
// any Qt, so the archive tests, the compiler, the viewer and qlpub all take the same value.
#pragma once

#include <cstdint>

namespace ql {

inline constexpr std::int32_t kPublicationKey = 51736284;

} // namespace ql
