// qlauthor: the authoring tool. Builds the shared state and the main window, then runs.
#include <QApplication>

#include "app_logic.h"
#include "author_state.h"
#include "font_form.h"
#include "main_form.h"
#include "prompts.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qlauthor"));
    QApplication::setWindowIcon(ql::author::appIcon());
    ql::author::resetAuthorState();

    ql::author::TMainForm mainForm(ql::author::settingsFilePath());
    // One colour and font window exists from the start and stays hidden.
    ql::author::TFontForm hiddenFontForm(&mainForm);
    hiddenFontForm.hide();
    mainForm.show();
    return app.exec();
}
