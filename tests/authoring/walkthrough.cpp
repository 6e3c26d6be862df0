// Walks through the authoring windows on a real display (run under xvfb-run) and saves a
// screenshot of each: main window, the project window's four pages, the colour and font window,
// the preferences window, the directory picker and the about window. Makes a publication from
// the home page given, saves and compiles it, and starts qlviewer with the result when asked.
//
//   author_walkthrough HOME_PAGE OUT_FOLDER [--viewer]
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include "authoring/app/about_dialog.h"
#include "authoring/app/author_state.h"
#include "authoring/app/folder_dialog.h"
#include "authoring/app/font_dialog.h"
#include "authoring/app/main_window.h"
#include "authoring/app/preferences_dialog.h"
#include "authoring/app/prompts.h"
#include "authoring/app/project_window.h"

using namespace ql::author;

namespace {

// Answers from a list; shows nothing on screen but the windows themselves.
class Walk : public QtPrompts {
public:
    QStringList files;
    QString out;
    bool openViewer = false;
    QStringList log;

    MsgResult message(QWidget*, MsgKind, const QString& text, MsgButtons buttons) override
    {
        log << text;
        std::printf("message: %s\n", qPrintable(text));
        if (buttons == MsgButtons::YesNo)
            return openViewer ? MsgResult::Yes : MsgResult::No;
        return MsgResult::Ok;
    }
    QStringList chooseFiles(QWidget*, const FileRequest&) override
    {
        return files.isEmpty() ? QStringList() : QStringList{files.takeFirst()};
    }
    int execDialog(QDialog* dialog) override
    {
        dialog->show();
        QApplication::processEvents();
        dialog->grab().save(out + "/" + dialog->objectName() + ".png");
        dialog->hide();
        return QDialog::Accepted;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        std::printf("start: %s %s\n", qPrintable(program), qPrintable(arguments.join(' ')));
        return QtPrompts::startProgram(program, arguments);
    }
};

void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: author_walkthrough HOME_PAGE OUT_FOLDER [--viewer]\n");
        return 2;
    }
    const QString home = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir().mkpath(out);
    Walk walk;
    walk.out = out;
    walk.openViewer = argc > 3 && QByteArray(argv[3]) == "--viewer";
    setPrompts(&walk);
    resetAuthorState();

    MainWindow main(out + "/ql20.ini");
    main.resize(1024, 720);
    main.show();
    main.onStartupTimer();
    settle();
    main.grab().save(out + "/main_empty.png");

    walk.files << home;
    main.newProject();
    ProjectWindow* pub = authorState().projectWindow;
    if (!pub)
        return 1;
    pub->titleEdit->setText(QStringLiteral("Walkthrough guide"));
    settle();
    main.grab().save(out + "/main_with_project.png");
    for (int tab = 0; tab < 4; ++tab) {
        pub->tabs->setCurrentIndex(tab);
        settle();
        pub->grab().save(out + QStringLiteral("/publication_page%1.png").arg(tab + 1));
    }
    pub->tabs->setCurrentIndex(1);
    pub->chooseFontAndColors(); // saves FontForm.png
    main.editPreferences(); // saves FPRefer.png
    {
        FolderDialog picker(&main);
        picker.setWindowTitle(QStringLiteral("Select your Setup Folder"));
        picker.setSelectedFolder(out);
        picker.show();
        settle();
        picker.grab().save(out + "/Fseldir.png");
    }
    {
        AboutDialog about(authorState().versionText, &main);
        about.show();
        settle();
        about.grab().save(out + "/About.png");
    }

    walk.files << out + "/walkthrough.pub";
    main.saveButtonClicked();
    walk.files << out + "/walk through.htz";
    // Catch the progress panel once while the compile runs.
    QTimer grabber;
    grabber.setInterval(0);
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        if (pub->progressPanel->isVisible() && !pub->progressText->text().isEmpty()) {
            pub->grab().save(out + "/publication_compiling.png");
            grabber.stop();
        }
    });
    grabber.start();
    main.compileProject();
    grabber.stop();
    pub->tabs->setCurrentIndex(0);
    settle();
    main.grab().save(out + "/main_after_compile.png");
    pub->selectEntry(1);
    pub->previewSelected();
    settle();
    main.grab().save(out + "/main_preview.png");
    std::printf("caption: %s\n", qPrintable(pub->caption()));
    std::printf("archive: %s exists=%d\n", qPrintable(main.archiveFileName()),
                int(QFileInfo::exists(out + "/walk_through.htz")));
    return 0;
}
