// Connects the main window to the windows it opens on request: the start-up window, the wizard,
// the Make Setup Disk window and the help window. The program calls this once after creating
// the main window; tests that want bare commands leave it out.
#pragma once

namespace ql::author {

class MainWindow;

void connectToolWindows(MainWindow& main);

} // namespace ql::author
