/*
 * Turns qlpub's argument vector into a call of one command's run function, then turns that
 * function's result or exception into an exit status. runQlpub picks the table row by name and
 * answers help requests itself. parseArguments then matches the remaining words against the row's
 * options plus the common ones and fills an Args, which the command reads through
 * requirePositional, value, key and method. A UsageError thrown while parsing or running becomes
 * status 2 with a pointer to the command's help, and any other std::exception becomes status 1.
 */
#include "cli/command.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <istream>
#include <ostream>

namespace ql::cli {
namespace {

// Built once and shared. findOption searches it after the command's own options, so a command that
// declares one of these names shadows the common entry.
const std::vector<OptionSpec>& commonOptions() {
    static const std::vector<OptionSpec> options = {{"--help", false}, {"-h", false}, {"--key", true}};
    return options;
}

const char* const kCommonHelp =
    "\nCommon options (accepted by every command, anywhere on the line):\n"
    "  --key K   archive lock key, a signed 32-bit integer (default 51736284; 0 for none)\n"
    "  --help    show this text\n"
    "Exit status: 0 success, 1 archive or file error, 2 wrong usage.\n";

const OptionSpec* findOption(const Command& command, const std::string& name) {
    for (const auto* list : {&command.options, &commonOptions()})
        for (const auto& option : *list)
            if (option.name == name) return &option;
    return nullptr;
}

// Runs before parsing, so --help works even on a line that would be a usage error, such as one
// with an unknown option. Words after "--" do not count.
bool wantsHelp(const std::vector<std::string>& argv) {
    for (const auto& word : argv) {
        if (word == "--") return false;
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}

void printProgramHelp(std::ostream& out) {
    out << "Usage: qlpub COMMAND [ARGUMENTS...] [OPTIONS...]\n"
           "Works on compressed HTML publications (.htz archives).\n\nCommands:\n";
    // Summaries start two spaces past the longest name, never narrower than four. With a longest
    // name of 10 characters, "cat" gets 9 spaces.
    std::size_t width = 4;
    for (const auto& command : commandTable()) width = std::max(width, command.name.size());
    for (const auto& command : commandTable())
        out << "  " << command.name << std::string(width - command.name.size() + 2, ' ') << command.summary
            << "\n";
    out << "\nRun 'qlpub COMMAND --help' for the arguments and options of a command.\n" << kCommonHelp;
}

void printCommandHelp(const Command& command, std::ostream& out) {
    out << command.help << kCommonHelp;
}

} // namespace

std::optional<std::string> Args::value(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

namespace {
// Accepts only a whole decimal number with an optional sign. "+7" and "-7" pass. "", "+", "7x" and
// "0x10" fail, because from_chars errors or stops before the end.
bool parseInt64(const std::string& text, std::int64_t& result) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first; // from_chars does not take a plus sign
    auto [ptr, ec] = std::from_chars(first, last, result);
    return ec == std::errc() && ptr == last;
}
} // namespace

// Parsed as 64 bits so that an out-of-range value is rejected instead of wrapping. "2147483648"
// parses but exceeds INT32_MAX and raises UsageError, while "-2147483648" is accepted.
std::int32_t Args::key() const {
    auto text = value("--key");
    if (!text) return kPublicationKey;
    std::int64_t k = 0;
    if (!parseInt64(*text, k) || k < INT32_MIN || k > INT32_MAX)
        throw UsageError("--key needs a signed 32-bit integer, not '" + *text + "'");
    return static_cast<std::int32_t>(k);
}

int Args::method(int fallback) const {
    auto text = value("--method");
    if (!text) return fallback;
    if (*text == "0" || *text == "1" || *text == "2") return (*text)[0] - '0';
    throw UsageError("--method must be 0 (stored), 1 (RLE) or 2 (LZH), not '" + *text + "'");
}

Args parseArguments(const Command& command, const std::vector<std::string>& argv) {
    Args args;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        // A negative number such as "-5" is therefore read as an option and rejected as unknown,
        // unless it follows "--" or is the value of an option that takes one.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            args.positional.push_back(word); // includes "-" on its own
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> attached;
        if (word.rfind("--", 0) == 0) {
            auto eq = word.find('=');
            if (eq != std::string::npos) {
                name = word.substr(0, eq);
                attached = word.substr(eq + 1);
            }
        } else if (word.size() > 2) {
            name = word.substr(0, 2); // "-Cdir"
            attached = word.substr(2);
        }
        const OptionSpec* optionSpec = findOption(command, name);
        if (!optionSpec) throw UsageError("unknown option '" + name + "'");
        if (optionSpec->takesValue) {
            if (!attached) {
                // The next word becomes the value even when it starts with '-', so "--key -5"
                // works. The ++i keeps that word out of the positional list.
                if (i + 1 >= argv.size()) throw UsageError("option '" + name + "' needs a value");
                attached = argv[++i];
            }
            args.options[optionSpec->name].push_back(*attached);
        } else {
            if (attached) throw UsageError("option '" + name + "' takes no value");
            args.options[optionSpec->name].push_back(std::string());
        }
    }
    return args;
}

// With min = max = 2 and three positional words, the error names positional[2], the first word
// beyond the limit.
void requirePositional(const Args& args, std::size_t min, std::size_t max) {
    const std::size_t n = args.positional.size();
    if (n < min) throw UsageError(n == 0 ? "missing arguments" : "too few arguments");
    if (n > max) throw UsageError("unexpected argument '" + args.positional[max] + "'");
}

const Command* findCommand(const std::string& name) {
    for (const auto& command : commandTable())
        if (command.name == name) return &command;
    return nullptr;
}

int runQlpub(const std::vector<std::string>& argv, Context& ctx) {
    if (argv.size() < 2) {
        printProgramHelp(ctx.err);
        return kExitUsage;
    }
    const std::string& name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        if (name == "help" && argv.size() > 2) {
            if (const Command* command = findCommand(argv[2])) {
                printCommandHelp(*command, ctx.out);
                return kExitOk;
            }
            ctx.err << "qlpub: unknown command '" << argv[2] << "'\n";
            return kExitUsage;
        }
        printProgramHelp(ctx.out);
        return kExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) {
        ctx.err << "qlpub: unknown command '" << name << "'\nRun 'qlpub --help' for the list of commands.\n";
        return kExitUsage;
    }
    std::vector<std::string> rest(argv.begin() + 2, argv.end());
    if (wantsHelp(rest)) {
        printCommandHelp(*command, ctx.out);
        return kExitOk;
    }
    // The UsageError handler must stay first. UsageError derives from std::runtime_error, so
    // otherwise it would be reported with status 1.
    try {
        Args args = parseArguments(*command, rest);
        return command->run(args, ctx);
    } catch (const UsageError& e) {
        // Flushing what the command already wrote keeps that output ahead of the error message
        // when both streams share a terminal or file.
        ctx.out.flush();
        ctx.err << "qlpub " << command->name << ": " << e.what() << "\nRun 'qlpub " << command->name
                << " --help' for its usage.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        ctx.out.flush();
        ctx.err << "qlpub " << command->name << ": " << e.what() << "\n";
        return kExitFailure;
    }
}

} // namespace ql::cli
