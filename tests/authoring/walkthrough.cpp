// Walks through the authoring windows on a real display (run under xvfb-run) and saves a
// screenshot of each: the start-up window, the help window, the wizard's first steps beside the
// project window, the main window, the project window's four pages, the colour and font window,
// the preferences window, the directory picker, the about window, the preview and the Make Setup
// Disk window. Makes a publication from the home page given, saves and compiles it, writes a
// setup set of it into OUT_FOLDER/set, and starts qlviewer with the result when asked.
//
//   author_walkthrough HOME_PAGE OUT_FOLDER [--viewer]
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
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
#include "authoring/app/help_window.h"
#include "authoring/app/project_window.h"
#include "authoring/app/setup_disk_window.h"
#include "authoring/app/startup_window.h"
#include "authoring/app/tool_windows.h"
#include "authoring/app/wizard_steps.h"
#include "authoring/app/wizard_window.h"
#include "render/htmlview.h"

using namespace ql::author;

namespace {

// Answers from a list; shows nothing on screen but the windows themselves.
class Walk : public QtPrompts {
public:
    QStringList files;
    QString out;
    bool openViewer = false;
    QStringList log;
    QString setFolder; // the folder the directory picker answers with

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
        if (auto* picker = qobject_cast<FolderDialog*>(dialog); picker && !setFolder.isEmpty())
            picker->setSelectedFolder(setFolder);
        dialog->show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        dialog->grab().save(out + "/" + dialog->objectName() + ".png");
        if (auto* help = qobject_cast<HelpWindow*>(dialog)) {
            // One more page, reached by a link, and Back.
            help->followLink(QStringLiteral("04.htm#setup"));
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            help->grab().save(out + "/HelpWindow_page04.png");
            help->goBack();
        }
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
    connectToolWindows(main);
    // The set is made from the programs of the build tree's bin folder.
    main.setupDiskFactory = [](MainWindow& frame) -> QWidget* {
        auto* window = new SetupDiskWindow(frame.archiveFileName(), QStringLiteral(QL_PROGRAM_FOLDER));
        frame.addChild(window)->show();
        return window;
    };
    main.resize(1024, 720);
    main.show();
    main.onStartupTimer();
    settle();
    main.grab().save(out + "/startup.png");

    // The start-up window's three ways in: help contents, then the wizard.
    auto* startup = main.findChild<StartupWindow*>();
    if (!startup)
        return 1;
    startup->helpClicked(); // saves HelpWindow.png and HelpWindow_page04.png
    startup->wizardClicked();
    settle();
    auto* wizard = main.findChild<WizardWindow*>();
    if (!wizard)
        return 1;
    main.grab().save(out + "/wizard_step1.png");
    walk.files << home;
    wizard->commandLink(QStringLiteral("new"));
    settle();
    main.grab().save(out + "/wizard_step2.png");
    wizard->nextStep();
    settle();
    main.grab().save(out + "/wizard_step3.png");
    for (int i = 0; i < 5; ++i)
        wizard->nextStep();
    settle();
    main.grab().save(out + "/wizard_step8.png");
    main.closeChildren();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    main.grab().save(out + "/main_empty.png");

    walk.files << home;
    main.newProject();
    QPointer<ProjectWindow> pub = authorState().projectWindow;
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
    main.closeChildren();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    main.makeSetupDisk();
    settle();
    if (auto* builder = main.findChild<SetupDiskWindow*>()) {
        builder->severalDisks->click();
        builder->diskSize->setEditText(QStringLiteral("20000000 bytes"));
        builder->recalculate();
        settle();
        main.grab().save(out + "/setup_disk.png");
        walk.setFolder = out + "/set";
        QDir(walk.setFolder).removeRecursively();
        QDir().mkpath(walk.setFolder);
        builder->saveSet();
    }
    std::printf("set: %s\n", qPrintable(QDir(out + "/set").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
    std::printf("caption: %s\n", qPrintable(pub ? pub->caption() : QString()));
    std::printf("archive: %s exists=%d\n", qPrintable(main.archiveFileName()),
                int(QFileInfo::exists(out + "/walk_through.htz")));
    return 0;
}
