// qlpub's commands: every group, in one list. A new group is a new *_commands.cpp file, its
// function in commands.h, a line here and a line in CMakeLists.txt.
#include "cli/commands.h"

#include <algorithm>

namespace ql::cli {

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = [] {
        std::vector<Command> all;
        for (auto group : {archiveCommands, projectCommands, searchCommands, setupCommands})
            for (Command& command : group()) all.push_back(std::move(command));
        std::sort(all.begin(), all.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
        return all;
    }();
    return table;
}

} // namespace ql::cli
