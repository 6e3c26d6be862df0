// qlpub's command table and the argument parser shared by every command.
//
// A command is a row of the table: its name, a one-line summary for `qlpub --help`, the full
// help text for `qlpub NAME --help`, the options it accepts and the function that runs it.
// The commands themselves are defined in the *_commands.cpp files, one function per group
// (commands.h), and listed together in command_table.cpp.
//
// Command line rules, the same for every command:
//   - options may stand anywhere on the line, before, between or after the positional arguments;
//   - "--name value", "--name=value" and, for one-letter options, "-C value" are all accepted;
//   - "--" ends the options: everything after it is positional;
//   - every command accepts "--help" and "--key K" (the archive lock key, default 51736284);
//   - an unknown option, a missing option value or a wrong number of positional arguments is a
//     usage error: a message on stderr and exit status 2.
// Exit status: 0 success, 1 an archive or file error (the exception's message on stderr),
// 2 wrong usage.
#pragma once

#include "publication/lock_key.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;


// Raised by the parser and by commands for a malformed command line; the dispatcher prints the
// message and a hint to --help, and exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by commands for a failure that is neither an archive error nor a usage error (a member
// that is not in the archive, a file that cannot be read); exit status 1 like archive errors.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One option a command accepts. `name` includes its dashes ("--json", "-C").
struct OptionSpec {
    std::string name;
    bool takesValue = false;
};

// The parsed command line of one command.
class Args {
public:
    std::vector<std::string> positional;
    // Every occurrence of each option seen, in order; a flag records an empty value.
    std::map<std::string, std::vector<std::string>> options;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    // The last value given for the option, or nothing when it is absent.
    std::optional<std::string> value(const std::string& name) const;
    // The archive lock key from --key (default kPublicationKey); a value that is not a signed 32-bit
    // integer is a UsageError.
    std::int32_t key() const;
    // The method code from --method: 0, 1 or 2 (default `fallback`); anything else is a UsageError.
    int method(int fallback) const;
};

// The streams a command works on: the process's own in qlpub, string streams in tests.
struct Context {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

using RunFunction = int (*)(const Args& args, Context& ctx);

struct Command {
    std::string name;
    std::string summary; // one line, no trailing period
    std::string help;    // full text printed by --help, ending with a newline
    std::vector<OptionSpec> options; // besides the common --help and --key
    RunFunction run = nullptr;
};

// Parses `argv` (the words after the command name) against the command's options plus the common
// ones. Throws UsageError for an unknown option or a missing value.
Args parseArguments(const Command& command, const std::vector<std::string>& argv);

// Throws UsageError unless `args` holds between min and max positional arguments.
void requirePositional(const Args& args, std::size_t min, std::size_t max);

// The table of every command (command_table.cpp), sorted by name.
const std::vector<Command>& commandTable();
const Command* findCommand(const std::string& name);


// Runs qlpub with its full argument vector (argv[0] is the program name) and returns the exit
// status: dispatches to the command, prints help, maps exceptions to messages and statuses.
int runQlpub(const std::vector<std::string>& argv, Context& ctx);

} // namespace ql::cli
