// The main window's commands driving the project window: new, save, reopen, change check,
// compile with cancel, the settings file, the Files and Search page buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCoreApplication>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include "tests/support/qt_temp_dir.h"
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "platform/qt_paths.h"
#include "authoring/app/author_state.h"
#include "strings/authoring_texts.h"
#include "authoring/app/font_dialog.h"
#include "authoring/app/main_window.h"
#include "platform/files.h"
#include "authoring/project/project.h"
#include "authoring/app/project_window.h"
#include "authoring/app/help_window.h"
#include "authoring/app/setup_disk_window.h"
#include "authoring/app/startup_window.h"
#include "authoring/app/tool_windows.h"
#include "authoring/app/wizard_steps.h"
#include "authoring/app/wizard_window.h"
#include "tests/authoring/scripted_prompts.h"
#include "tests/support/qt_files.h"

using namespace ql::author;
using ql::author::test::PromptsScope;
using ql::author::test::ScriptedPrompts;

namespace {

// Each test starts from reset author state and a Guide folder holding Index.htm (which links
// sub/page.htm and a.gif), a.gif, img/b.gif, sub/page.htm and an empty "old" folder. The settings
// file lives in a config subfolder, and exitHandler records the exit instead of ending the
// program.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAuthorState();
        ASSERT_TRUE(dir.isValid());
        guide = QDir(dir.path()).filePath(QStringLiteral("Guide"));
        ASSERT_TRUE(qltest::writeQtFile(
            guide + "/Index.htm",
            "<html><head><title>Home</title><meta name=\"keywords\" content=\"alpha, beta\">"
            "</head><body><a href=\"sub/page.htm\">page</a> <img src=\"a.gif\"></body></html>"));
        // Each GIF is the GIF89a header plus 64 filler bytes, with a different fill byte for each
        // file.
        ASSERT_TRUE(
            qltest::writeQtFile(guide + "/a.gif", QByteArray("GIF89a") + QByteArray(64, '\1')));
        ASSERT_TRUE(
            qltest::writeQtFile(guide + "/img/b.gif", QByteArray("GIF89a") + QByteArray(64, '\2')));
        ASSERT_TRUE(
            qltest::writeQtFile(guide + "/sub/page.htm", "<html><body>Second page</body></html>"));
        // The empty folder counts as a leaf, which gives the leaf count of 5 seen in later tests.
        QDir().mkpath(guide + "/old");
        settings = QDir(dir.path()).filePath(QStringLiteral("config/ql20.ini"));
        main = std::make_unique<MainWindow>(settings);
        main->exitHandler = [this] { exited = true; };
    }
    void TearDown() override
    {
        if (main) {
            // Close without questions left over.
            prompts.answers.assign(8, MsgResult::No);
            main->mdiArea->closeAllSubWindows();
            main.reset();
        }
    }

    // Queues Index.htm as the next file-dialog answer, runs New, and returns the project window
    // from shared state; that is null if New was refused.
    ProjectWindow* newPublication()
    {
        prompts.files.push_back({guide + "/Index.htm"});
        main->newProject();
        return authorState().projectWindow;
    }
    QMdiSubWindow* subOf(ProjectWindow* pub)
    {
        return qobject_cast<QMdiSubWindow*>(pub->parentWidget());
    }
    // Expected paths are compared in this drive form, and folders carry a trailing backslash.
    QString drive(const QString& native)
    {
        return ql::platform::driveFormPath(native);
    }
    // Message text by number, so prompt checks do not depend on the wording.
    QString text(int id) { return ql::authoringText(id); }

    ScriptedPrompts prompts;
    PromptsScope scope{prompts};
    qltest::QtTempDir dir;
    QString guide;
    QString settings;
    std::unique_ptr<MainWindow> main;
    bool exited = false;
};

} // namespace

TEST_F(MainWindowTest, NewPublicationFromHomePageThenToolBarSaveRunsSaveAs)
{
    ProjectWindow* pub = newPublication();
    ASSERT_NE(pub, nullptr);
    const AuthorState& state = authorState();
    EXPECT_TRUE(state.projectOpen());
    EXPECT_EQ(pub->projectFileName(), QStringLiteral("Untitled"));
    // The publication folder is the drive form of the Guide folder plus a backslash, and it is
    // also remembered as lastHomeDir.
    EXPECT_EQ(pub->publicationDir(), drive(guide) + "\\");
    EXPECT_EQ(state.lastHomeDir, pub->publicationDir());
    // Entry 1 is the home page, named "index.htm" in lower case although the file on disk is
    // Index.htm.
    EXPECT_EQ(pub->project().tree.name(1), QStringLiteral("index.htm"));
    EXPECT_EQ(pub->leafCount(), 5); // four files and the empty folder "old"
    EXPECT_TRUE(pub->caption().isEmpty());
    EXPECT_FALSE(pub->pages->isHidden());
    main->updateFileMenu();
    // An untitled project has nothing to Save into, so only Save As is enabled.
    EXPECT_FALSE(main->saveAction->isEnabled());
    EXPECT_TRUE(main->saveAsAction->isEnabled());

    // A second New is refused while the publication is open.
    main->newProject();
    // A second New shows only message 3, as information, and changes nothing else.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, text(3));
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Information);

    // Never saved: the tool bar's save asks for a name; the extension is forced.
    prompts.files.push_back({QDir(dir.path()).filePath(QStringLiteral("Book"))});
    main->saveButtonClicked();
    const QString saved = QDir(dir.path()).filePath(QStringLiteral("book.pub"));
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(pub->projectFileName(), drive(saved));
    // Once saved, the caption reads "file name | publication folder".
    EXPECT_EQ(pub->caption(), QStringLiteral("book.pub | ") + pub->publicationDir());
    main->updateFileMenu();
    EXPECT_TRUE(main->saveAction->isEnabled());
    const QByteArray file = qltest::readQtFile(saved);
    // The file begins with a [DIR] section holding the folder; lines end with CRLF, and [FILES]
    // lists the home page first.
    EXPECT_TRUE(file.startsWith("[DIR]\r\n" + pub->publicationDir().toUtf8() + "\r\n"));
    EXPECT_TRUE(file.contains("[FILES]\r\nindex.htm\r\n"));
}

TEST_F(MainWindowTest, RefusalsBeforeAPublicationExists)
{
    // A home page that is not a page.
    prompts.files.push_back({guide + "/a.gif"});
    main->newProject();
    EXPECT_EQ(prompts.texts(), QStringList{text(178)});
    EXPECT_EQ(authorState().projectWindow, nullptr);

    // Without a project, compile gives message 4 and the tool bar's save gives message 176.
    main->compileProject();
    EXPECT_EQ(prompts.last()->text, text(4));
    main->saveButtonClicked();
    EXPECT_EQ(prompts.last()->text, text(176));

    // Any child window blocks New and Open from the menu, not from the start-up window.
    main->addChild(new QWidget)->show();
    main->openProject(false);
    EXPECT_EQ(prompts.last()->text, text(148));
    const size_t before = prompts.shown.size();
    prompts.files.push_back({});
    main->openProject(true);
    EXPECT_EQ(prompts.fileRequests.back().filter, text(64));
    EXPECT_EQ(prompts.shown.size(), before);
}

TEST_F(MainWindowTest, SavedProjectReopensWithItsOptionsAndDetectsChanges)
{
    ProjectWindow* pub = newPublication();
    pub->titleEdit->setText(QStringLiteral("My Title"));
    pub->languageBox->setCurrentIndex(2);
    pub->vgaSize->setChecked(true);
    pub->bothSearches->setChecked(true);
    // Called directly after the radio change so the keyword method can be chosen under both
    // searches; after reopening it must be checked and enabled.
    pub->searchModeChanged();
    pub->keywordMethod->setChecked(true);
    pub->groupEdit->setText(QStringLiteral("Group"));
    prompts.files.push_back({guide + "/sub/page.htm"});
    pub->excludeFromFind();
    ASSERT_EQ(pub->exclusionList->count(), 1);
    // An excluded page is stored relative to the publication folder, with a backslash.
    EXPECT_EQ(pub->exclusionList->item(0)->text(), QStringLiteral("sub\\page.htm"));
    // The font dialog is answered by setting background 0x00F0F0F0 and size 16; these values must
    // come back after reopening.
    prompts.onDialog = [](QDialog* dialog) {
        auto* form = static_cast<FontDialog*>(dialog);
        form->setBackground(0x00F0F0F0);
        form->setFontSize(16);
        return int(QDialog::Accepted);
    };
    pub->chooseFontAndColors();
    pub->dropSelected(); // nothing selected: nothing dropped
    EXPECT_EQ(pub->leafCount(), 5);

    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.pub"));
    prompts.files.push_back({book});
    main->saveProjectAs();
    ASSERT_TRUE(QFileInfo(book).isFile());
    EXPECT_FALSE(pub->isModified());

    // Closing right after saving asks nothing.
    subOf(pub)->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(authorState().projectWindow, nullptr);
    EXPECT_FALSE(authorState().projectOpen());
    EXPECT_TRUE(prompts.shown.empty()) << prompts.texts().join('|').toStdString();

    prompts.files.push_back({book});
    main->openProject();
    pub = authorState().projectWindow;
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(authorState().projectWindow->projectFileName(), drive(book));
    // Opening a project remembers its folder, with a backslash, as lastProjectDir.
    EXPECT_EQ(authorState().lastProjectDir, drive(dir.path()) + "\\");
    EXPECT_EQ(pub->caption(), QStringLiteral("book.pub | ") + drive(guide) + "\\");
    EXPECT_EQ(pub->titleEdit->text(), QStringLiteral("My Title"));
    EXPECT_EQ(pub->languageBox->currentIndex(), 2);
    EXPECT_TRUE(pub->vgaSize->isChecked());
    EXPECT_TRUE(pub->bothSearches->isChecked());
    EXPECT_TRUE(pub->keywordMethod->isChecked() && pub->keywordMethod->isEnabled());
    EXPECT_EQ(pub->groupEdit->text(), QStringLiteral("Group"));
    EXPECT_EQ(pub->exclusionList->count(), 1);
    EXPECT_EQ(pub->collectOptions().backColor, 0x00F0F0F0u);
    EXPECT_EQ(pub->collectOptions().fontSize, 16u);
    EXPECT_EQ(pub->leafCount(), 5);
    EXPECT_FALSE(pub->isModified());

    // Only the case of one letter changes: a change; Yes saves it under the same name.
    pub->titleEdit->setText(QStringLiteral("my Title"));
    // The change check is case-sensitive, so "My" to "my" is enough to mark the project modified.
    EXPECT_TRUE(pub->isModified());
    prompts.answers.push_back(MsgResult::Yes);
    subOf(pub)->close();
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The question is message 185, then the project file, then "?"; Yes writes the file under the
    // same name.
    EXPECT_EQ(prompts.shown[0].text, text(185) + drive(book) + "?");
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Confirmation);
    EXPECT_TRUE(qltest::readQtFile(book).contains("[TITLE]\r\nmy Title\r\n"));
}

TEST_F(MainWindowTest, ClosingAnUntitledProjectAsksAndYesRunsSaveAs)
{
    ProjectWindow* pub = newPublication();
    prompts.answers.push_back(MsgResult::Yes);
    // The extension is replaced from the first dot, so "notes.old.txt" becomes "notes.pub".
    const QString target = QDir(dir.path()).filePath(QStringLiteral("notes.old.txt"));
    prompts.files.push_back({target});
    subOf(pub)->close();
    EXPECT_EQ(prompts.texts(), QStringList{text(185) + "Untitled?"});
    // The extension is replaced from the first dot of the file name.
    EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("notes.pub"))).isFile());
    EXPECT_EQ(authorState().projectWindow, nullptr);
}

TEST_F(MainWindowTest, SaveAsOverAnExistingFileAsksFirst)
{
    newPublication();
    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.pub"));
    ASSERT_TRUE(qltest::writeQtFile(book, "keep me"));
    // "BOOK.PUB" is expected to match the existing book.pub and raise the overwrite warning; No
    // keeps "keep me" and leaves the project untitled.
    prompts.files.push_back({QDir(dir.path()).filePath(QStringLiteral("BOOK.PUB"))});
    prompts.answers.push_back(MsgResult::No);
    main->saveProjectAs();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompts.shown[0].text,
              drive(book) + "\r\n" + text(23) + "\r" + text(24));
    EXPECT_EQ(qltest::readQtFile(book), QByteArray("keep me"));
    EXPECT_EQ(authorState().projectWindow->projectFileName(), QStringLiteral("Untitled"));
}

TEST_F(MainWindowTest, CompileWritesTheArchiveAndOffersTheViewer)
{
    newPublication();
    // "my book" becomes "my_book.htz": the space becomes an underscore, and .htz is added.
    prompts.files.push_back({QDir(dir.path()).filePath(QStringLiteral("my book"))});
    // Answers the final question, message 16, so the viewer starts.
    prompts.answers.push_back(MsgResult::Yes); // open with the viewer
    main->compileProject();
    const QString target = QDir(dir.path()).filePath(QStringLiteral("my_book.htz"));
    ASSERT_TRUE(QFileInfo(target).isFile()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(prompts.last()->text, text(16));
    EXPECT_EQ(main->archiveFileName(), drive(target));
    ASSERT_EQ(prompts.started.size(), 1u);
    // The viewer is "qlviewer" in the program folder, started with the archive path and "QL".
    EXPECT_EQ(prompts.started[0].first,
              QString::fromStdString(ql::platform::programFolder()) + "qlviewer");
    EXPECT_EQ(prompts.started[0].second, (QStringList{target, QStringLiteral("QL")}));
    EXPECT_FALSE(authorState().projectWindow->progressPanel->isVisible());

    // Compiling over it asks; No leaves the archive alone.
    const QByteArray first = qltest::readQtFile(target);
    // Compiling onto the same archive again warns, and No leaves its bytes unchanged.
    prompts.files.push_back({target});
    prompts.answers.push_back(MsgResult::No);
    main->compileProject();
    EXPECT_EQ(prompts.last()->text, drive(target) + "\r\n" + text(23) + "\r\n" + text(24));
    EXPECT_EQ(qltest::readQtFile(target), first);
}

TEST_F(MainWindowTest, CancelDuringTheSecondFileDeletesTheTarget)
{
    ProjectWindow* pub = newPublication();
    pub->show();
    // Click Cancel as soon as the status reads file 2.
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [pub] {
        if (pub->progressText->text().startsWith(QStringLiteral("File 2 of")))
            pub->cancelButton->click();
    });
    clicker.start();
    prompts.files.push_back({QDir(dir.path()).filePath(QStringLiteral("out.htz"))});
    main->compileProject();
    clicker.stop();
    // Cancelling deletes the partial archive, shows only message 7, and hides the progress panel.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("out.htz"))));
    EXPECT_EQ(prompts.texts(), QStringList{text(7)});
    EXPECT_FALSE(pub->isCompiling());
    EXPECT_TRUE(pub->progressPanel->isHidden());
}

TEST_F(MainWindowTest, EmptyPublicationIsNotCompiled)
{
    ProjectWindow* pub = newPublication();
    // Entry 1 is dropped until the tree is empty; a dropped folder takes what lies below it.
    while (pub->project().tree.entryCount() > 0) {
        pub->selectEntry(1);
        pub->dropSelected();
    }
    main->compileProject();
    // An empty publication is refused with message 149, shown as an error.
    EXPECT_EQ(prompts.texts(), QStringList{text(149)});
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Error);
}

TEST_F(MainWindowTest, SettingsWrittenOnCloseAndNotOnExit)
{
    // The bitmap editor line is empty here, so saving must keep an empty line in its place.
    ASSERT_TRUE(qltest::writeQtFile(
        settings, "[HTMLEDITOR]\r\ned\r\n[BITMAPEDITOR]\r\n\r\n[FILTER32]\r\n*.htm;*.gif\r\n"));
    main = std::make_unique<MainWindow>(settings);
    main->exitHandler = [this] { exited = true; };
    EXPECT_EQ(authorState().htmlEditor, QStringLiteral("ed"));
    EXPECT_EQ(authorState().fileFilter, QStringLiteral("*.htm;*.gif"));

    authorState().bitmapEditor = QStringLiteral("paint");
    // exitProgram calls exitHandler without writing settings, so the file stays as it was.
    main->exitProgram();
    EXPECT_TRUE(exited);
    EXPECT_EQ(qltest::readQtFile(settings),
              QByteArray("[HTMLEDITOR]\r\ned\r\n[BITMAPEDITOR]\r\n\r\n[FILTER32]\r\n*.htm;*.gif\r\n"));

    // Closing the main window writes the settings, keeping the section order and storing the new
    // bitmap editor.
    main->close();
    EXPECT_EQ(qltest::readQtFile(settings),
              QByteArray("[HTMLEDITOR]\r\ned\r\n[BITMAPEDITOR]\r\npaint\r\n[FILTER32]\r\n*.htm;*.gif\r\n"));
}

TEST_F(MainWindowTest, ClosingTheMainWindowAsksAboutAnUnsavedProject)
{
    newPublication();
    prompts.answers.push_back(MsgResult::No);
    main->close();
    // Closing the main window asks about the unsaved project, No discards it, and the settings
    // file is still written.
    EXPECT_EQ(prompts.texts(), QStringList{text(185) + "Untitled?"});
    EXPECT_TRUE(QFileInfo(settings).isFile());
}

TEST_F(MainWindowTest, FilesPageButtons)
{
    ProjectWindow* pub = newPublication();
    // Looks up an entry number by name; entries count from 1, and 0 means not found.
    const auto entryOf = [pub](const QString& name) {
        for (int e = 1; e <= pub->project().tree.entryCount(); ++e)
            if (pub->project().tree.name(e) == name)
                return e;
        return 0;
    };
    // A page in a subfolder is refused with message 19, and a folder or an image with message 22;
    // index.htm stays the home page.
    struct HomeCase {
        const char* entry;
        int message;
    } homeCases[] = {{"page.htm", 19}, {"img", 22}, {"a.gif", 22}};
    for (const HomeCase& c : homeCases) {
        pub->selectEntry(entryOf(QString::fromLatin1(c.entry)));
        pub->makeSelectedHome();
        EXPECT_EQ(prompts.last()->text, text(c.message)) << c.entry;
    }
    EXPECT_EQ(pub->project().tree.name(1), QStringLiteral("index.htm"));

    // Edit: no editor set, then an editor with an option.
    pub->selectEntry(1);
    // With no editor set, Edit gives message 21. The editor setting is split into a program and
    // its options, and the selected file's path is passed as the last argument.
    pub->editSelected();
    EXPECT_EQ(prompts.last()->text, text(21));
    authorState().htmlEditor = QStringLiteral("myedit --flag");
    pub->editSelected();
    ASSERT_EQ(prompts.started.size(), 1u);
    EXPECT_EQ(prompts.started[0].first, QStringLiteral("myedit"));
    EXPECT_EQ(prompts.started[0].second.first(), QStringLiteral("--flag"));
    EXPECT_TRUE(QFileInfo(prompts.started[0].second.last()).isFile());

    // Dropping a folder drops what is below it.
    pub->selectEntry(entryOf(QStringLiteral("img")));
    // Dropping the img folder also drops b.gif, so the leaf count goes from 5 to 4.
    pub->dropSelected();
    EXPECT_EQ(entryOf(QStringLiteral("img")), 0);
    EXPECT_EQ(entryOf(QStringLiteral("b.gif")), 0);
    EXPECT_EQ(pub->leafCount(), 4);

    // Rebuild brings it back and keeps the home page first.
    QFile::remove(guide + "/a.gif");
    // A left-button rebuild rescans the disk: b.gif returns, a.gif, deleted above, is gone, and
    // the home page stays first.
    pub->rebuildOrRelocate(Qt::LeftButton);
    EXPECT_EQ(pub->project().tree.name(1), QStringLiteral("index.htm"));
    EXPECT_NE(entryOf(QStringLiteral("b.gif")), 0);
    EXPECT_EQ(entryOf(QStringLiteral("a.gif")), 0);

    // View a page: a preview child window, tiled beside the project window.
    pub->selectEntry(1);
    const int before = int(main->mdiArea->subWindowList().size());
    // Viewing a page adds exactly one sub window.
    pub->previewSelected();
    EXPECT_EQ(int(main->mdiArea->subWindowList().size()), before + 1);
}

TEST_F(MainWindowTest, ExclusionListButtons)
{
    ProjectWindow* pub = newPublication();
    // The file dialog is asked for many files at once, and both answers are added.
    prompts.files.push_back({guide + "/Index.htm", guide + "/sub/page.htm"});
    pub->excludeFromFind();
    EXPECT_EQ(prompts.fileRequests.back().mode, FileRequest::OpenMany);
    ASSERT_EQ(pub->exclusionList->count(), 2);
    // A page already listed is reported and skipped; one outside the folder ends the command.
    ASSERT_TRUE(qltest::writeQtFile(dir.filePath(QStringLiteral("outside.htm")), "<html></html>"));
    prompts.files.push_back({guide + "/sub/page.htm", dir.filePath(QStringLiteral("outside.htm"))});
    pub->excludeFromFind();
    // A page already listed gives message 14 with its name and message 173, then is skipped; a
    // file outside the publication folder gives message 18 and ends the command, so the count
    // stays 2.
    EXPECT_EQ(prompts.texts(),
              (QStringList{text(14) + "sub\\page.htm" + text(173), text(18)}));
    EXPECT_EQ(pub->exclusionList->count(), 2);

    pub->exclusionList->item(0)->setSelected(true);
    // The first item, Index.htm, is removed, leaving only sub\page.htm.
    pub->includeInFind();
    ASSERT_EQ(pub->exclusionList->count(), 1);
    EXPECT_EQ(pub->exclusionList->item(0)->text(), QStringLiteral("sub\\page.htm"));
}

TEST_F(MainWindowTest, StartUpStepEnablesMenusAndShowsToolBar)
{
    EXPECT_FALSE(main->fileMenu->isEnabled());
    EXPECT_TRUE(main->toolBar->isHidden());
    QWidget* startup = nullptr;
    // The start-up window is replaced by a plain child widget; the tool bar stays hidden until
    // that child closes.
    main->startupWindowFactory = [&startup](MainWindow& form) {
        startup = new QWidget;
        form.addChild(startup)->show();
        return startup;
    };
    main->onStartupTimer();
    EXPECT_TRUE(main->fileMenu->isEnabled());
    EXPECT_TRUE(main->helpMenu->isEnabled());
    EXPECT_TRUE(main->toolBar->isHidden()); // until the start-up window closes
    main->closeChildren();
    // Closing children only schedules deletion, so deferred deletes are flushed before checking
    // the tool bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->toolBar->isHidden());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quillon HTML 2.3 (32 bit)"));
}

TEST_F(MainWindowTest, FileErrorsAreReportedAndLeaveTheStateAlone)
{
    // A file that is not a project: an error, and no project window is left behind.
    const QString bogus = QDir(dir.path()).filePath(QStringLiteral("bogus.pub"));
    // A file that is not a project gives an error, and its half-built window is deleted after the
    // deferred deletes run.
    ASSERT_TRUE(qltest::writeQtFile(bogus, "not a project\r\n"));
    prompts.files.push_back({bogus});
    main->openProject();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Error);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(authorState().projectWindow, nullptr);
    EXPECT_FALSE(authorState().projectOpen());
    EXPECT_TRUE(main->mdiArea->subWindowList().isEmpty());

    // Saving into a folder that does not exist: an error; the project keeps its name.
    ProjectWindow* pub = newPublication();
    ASSERT_NE(pub, nullptr);
    // Saving into a missing folder gives an error; the project stays untitled with an empty
    // caption.
    prompts.files.push_back({QDir(dir.path()).filePath(QStringLiteral("no/such/folder/book"))});
    main->saveProjectAs();
    EXPECT_EQ(prompts.last()->kind, MsgKind::Error);
    EXPECT_EQ(authorState().projectWindow->projectFileName(), QStringLiteral("Untitled"));
    EXPECT_TRUE(pub->caption().isEmpty());
}

TEST_F(MainWindowTest, MovedFolderRebuildAndRelocate)
{
    ProjectWindow* pub = newPublication();
    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.pub"));
    prompts.files.push_back({book});
    main->saveProjectAs();
    subOf(pub)->close();
    // The closed window's deletion is flushed so the reopened project becomes the shared one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The folder moves: the project opens with the tree as saved.
    const QString moved = QDir(dir.path()).filePath(QStringLiteral("Moved"));
    // After the folder is renamed, the project still opens with the tree as saved, 5 leaves.
    ASSERT_TRUE(QDir().rename(guide, moved));
    prompts.files.push_back({book});
    main->openProject();
    pub = authorState().projectWindow;
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(pub->leafCount(), 5);
    const QString oldDir = drive(guide) + "\\";

    // Rebuild: the folder is gone; No ends the command.
    prompts.answers.push_back(MsgResult::No);
    pub->rebuildOrRelocate(Qt::LeftButton);
    // The rebuild error reads message 183, the old folder, message 2, CR, then message 184; No
    // ends it with the folder unchanged.
    EXPECT_EQ(prompts.last()->text, text(183) + oldDir + text(2) + "\r" + text(184));
    EXPECT_EQ(prompts.last()->kind, MsgKind::Error);
    EXPECT_EQ(pub->publicationDir(), oldDir);

    // Yes and a home page in the new folder: the folder changes, the caption follows, and the
    // tree is rescanned there.
    ASSERT_TRUE(qltest::writeQtFile(moved + "/tune.wav", "RIFF"));
    prompts.answers.push_back(MsgResult::Yes);
    prompts.files.push_back({moved + "/Index.htm"});
    pub->rebuildOrRelocate(Qt::LeftButton);
    const QString newDir = drive(moved) + "\\";
    EXPECT_EQ(pub->publicationDir(), newDir);
    EXPECT_EQ(pub->caption(), QStringLiteral("book.pub | ") + newDir);
    EXPECT_EQ(pub->leafCount(), 6);
    EXPECT_EQ(pub->project().tree.name(1), QStringLiteral("index.htm"));
    EXPECT_EQ(authorState().projectWindow->projectFileName(), drive(book));

    // A sound cannot be previewed.
    for (int e = 1; e <= pub->project().tree.entryCount(); ++e)
        if (pub->project().tree.name(e) == QStringLiteral("tune.wav"))
            pub->selectEntry(e);
    pub->previewSelected();
    // A sound file cannot be previewed: message 17.
    EXPECT_EQ(prompts.last()->text, text(17));

    // Relocating with the right button always leaves an untitled project.
    prompts.files.push_back({moved + "/sub/page.htm"});
    pub->rebuildOrRelocate(Qt::RightButton);
    EXPECT_EQ(authorState().projectWindow->projectFileName(), QStringLiteral("Untitled"));
    EXPECT_EQ(pub->publicationDir(), newDir + "sub\\");
    EXPECT_EQ(pub->project().tree.name(1), QStringLiteral("page.htm"));
    EXPECT_TRUE(pub->caption().isEmpty());
    main->updateFileMenu();
    EXPECT_FALSE(main->saveAction->isEnabled());
}

TEST_F(MainWindowTest, SaveShortcutFollowsTheCurrentState)
{
    // The main window is shown and made active so the Ctrl+S shortcut reaches it.
    main->onStartupTimer();
    main->show();
    QApplication::setActiveWindow(main.get());
    ProjectWindow* pub = newPublication();
    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.pub"));
    prompts.files.push_back({book});
    main->saveProjectAs();
    ASSERT_TRUE(QFileInfo(book).isFile());
    // Save is refreshed by the key press itself, so Ctrl+S saves the change at once.
    pub->titleEdit->setText(QStringLiteral("Typed after saving"));
    // Save is disabled by hand to stand as an out-of-date state; the key press must refresh it
    // first, so the change is still saved.
    main->saveAction->setEnabled(false); // stale state, as if the menu had not been opened
    pub->titleEdit->setFocus();
    QTest::keyClick(pub->titleEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(qltest::readQtFile(book).contains("[TITLE]\r\nTyped after saving\r\n"));
}

TEST_F(MainWindowTest, AProjectNamedOnTheCommandLineOpensInsteadOfTheStartupWindow)
{
    main->onStartupTimer();
    newPublication();
    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.pub"));
    prompts.files.push_back({book});
    main->saveProjectAs();
    ASSERT_TRUE(QFileInfo(book).isFile());
    // Everything is closed and the shared state reset, so the next window starts as if the program
    // had been run again.
    prompts.answers.assign(8, MsgResult::No);
    main->mdiArea->closeAllSubWindows();
    main.reset();
    resetAuthorState();

    main = std::make_unique<MainWindow>(settings);
    int startupWindows = 0;
    // Counts start-up windows, which must not be made when a project was named to open.
    main->startupWindowFactory = [&startupWindows](MainWindow&) -> QWidget* {
        ++startupWindows;
        return nullptr;
    };
    main->setProjectToOpen(book);
    main->onStartupTimer();
    EXPECT_EQ(startupWindows, 0);
    ASSERT_NE(authorState().projectWindow, nullptr);
    // The project opened this way reports its file name in lower case.
    EXPECT_EQ(authorState().projectWindow->projectFileName(), drive(book).toLower());
    EXPECT_TRUE(main->toolBar->isVisibleTo(main.get()));
}

TEST_F(MainWindowTest, ToolWindowsOpenFromTheirCommands)
{
    // Tool windows are tied to the main window's real commands here, unlike in the other tests.
    connectToolWindows(*main);
    main->resize(1000, 700);
    main->show();
    main->onStartupTimer();
    ASSERT_NE(main->findChild<StartupWindow*>(), nullptr);
    EXPECT_TRUE(main->toolBar->isHidden());

    // The wizard from the start-up window, although that window is itself a child.
    main->findChild<StartupWindow*>()->wizardClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->findChild<StartupWindow*>(), nullptr);
    EXPECT_FALSE(main->toolBar->isHidden());
    QPointer<WizardWindow> wizard = main->findChild<WizardWindow*>();
    ASSERT_FALSE(wizard.isNull());

    // "new": the project window opens beside the wizard on the Files page with its markers.
    prompts.files.push_back({guide + "/Index.htm"});
    wizard->commandLink(QStringLiteral("new"));
    ProjectWindow* pub = authorState().projectWindow;
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(wizardStep(), 2);
    // On step 2 the project window shows tab 0 with marker 1 visible; the next step moves to tab 1
    // and hides it.
    EXPECT_EQ(pub->tabs->currentIndex(), 0);
    EXPECT_FALSE(pub->excludeMarker1->isHidden());
    const auto* wizardFrame = qobject_cast<QMdiSubWindow*>(wizard->parentWidget());
    ASSERT_NE(wizardFrame, nullptr);
    // The project frame opens 300 pixels to the right of the wizard's frame.
    EXPECT_EQ(subOf(pub)->pos(), wizardFrame->pos() + QPoint(300, 0));
    EXPECT_EQ(pub->project().tree.name(1), QStringLiteral("index.htm"));
    wizard->nextStep();
    EXPECT_EQ(pub->tabs->currentIndex(), 1);
    EXPECT_TRUE(pub->excludeMarker1->isHidden());

    // Closing the project window closes the wizard within half a second.
    prompts.answers.assign(2, MsgResult::No);
    subOf(pub)->close();
    QTest::qWait(700);
    EXPECT_TRUE(wizard.isNull());
    EXPECT_EQ(wizardStep(), 1);

    // Setup disks opens its own child window, and the help index runs modally on page 1.
    main->makeSetupDisk();
    EXPECT_NE(main->findChild<SetupDiskWindow*>(), nullptr);
    int helpPage = 0;
    prompts.onDialog = [&helpPage](QDialog* dialog) {
        if (auto* help = qobject_cast<HelpWindow*>(dialog))
            helpPage = help->shownPage();
        return int(QDialog::Accepted);
    };
    main->showHelpIndex();
    EXPECT_EQ(helpPage, 1);
}
