// qlauthor: the authoring tool. Builds the shared state and the main window, then runs.
//   qlauthor [PROJECT.pub]   (a project named here opens in place of the start-up window)
#include <QApplication>

#include "authoring/app/app_logic.h"
#include "authoring/app/author_state.h"
#include "authoring/app/font_dialog.h"
#include "authoring/app/main_window.h"
#include "authoring/app/prompts.h"
#include "authoring/app/tool_windows.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qlauthor"));
    QApplication::setWindowIcon(ql::author::appIcon());
    ql::author::resetAuthorState();

    ql::author::MainWindow mainForm(ql::author::settingsFilePath());
    ql::author::connectToolWindows(mainForm);
    // One colour and font window exists from the start and stays hidden.
    ql::author::FontDialog hiddenFontForm(&mainForm);
    hiddenFontForm.hide();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) mainForm.setProjectToOpen(args.at(1));
    mainForm.show();
    return app.exec();
}
