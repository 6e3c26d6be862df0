// The groups of qlpub commands. Each *_commands.cpp file defines one group; command_table.cpp
// lists every group, so the whole set of commands is visible in one place.
#pragma once

#include "cli/command.h"

#include <vector>

namespace ql::cli {

std::vector<Command> archiveCommands();  // list, verify, cat, extract, add, add-stream
std::vector<Command> projectCommands();  // new, compile, config
std::vector<Command> searchCommands();   // search
std::vector<Command> setupCommands();    // setup

} // namespace ql::cli
