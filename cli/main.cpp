// qlpub: the command line over the publication archive and project core.
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> words(argv, argv + argc);
    ql::cli::Context ctx{std::cin, std::cout, std::cerr};
    const int status = ql::cli::runQlpub(words, ctx);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "qlpub: write error on standard output\n";
        return status == 0 ? ql::cli::kExitFailure : status;
    }
    return status;
}
