// Runs qlpub in-process (the same path main() takes) with string streams for standard input,
// output and error, so standard input is never a terminal and questions are answered from flags.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace ql::cli::test_support {

struct Outcome {
    int status = -1;
    std::string out, err;
};

inline Outcome qlpub(std::vector<std::string> args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out, err;
    Context ctx{in, out, err};
    args.insert(args.begin(), "qlpub");
    const int status = runQlpub(args, ctx);
    return {status, out.str(), err.str()};
}

} // namespace ql::cli::test_support
