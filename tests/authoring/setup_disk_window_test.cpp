// The Make Setup Disk window: option rules on its buttons, size lines, and a run with the
// folder picker, progress steps and Cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include "tests/support/qt_temp_dir.h"
#include <QTimer>

#include "authoring/setup/setup_builder.h"
#include "authoring/app/folder_dialog.h"
#include "platform/paths.h"
#include "tests/authoring/scripted_prompts.h"
#include "tests/support/qt_files.h"
#include "authoring/app/setup_disk_window.h"

using namespace ql::author;
using ql::author::test::PromptsScope;
using ql::author::test::ScriptedPrompts;

namespace {

// Each test gets a temporary programs folder holding a 1900-byte qlviewer and a 500-byte setup,
// plus a 3000-byte publication that is not a real archive, with scripted prompts installed.
class SetupDiskWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared builder state is reset so nothing from an earlier test leaks into this one.
        ql::setup::builderState() = ql::setup::BuilderState();
        programs = dir.filePath(QStringLiteral("programs"));
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(programs);
        QDir().mkpath(out);
        ASSERT_TRUE(qltest::writeQtFile(programs + "/qlviewer", QByteArray(1900, 'v')));
        ASSERT_TRUE(qltest::writeQtFile(programs + "/setup", QByteArray(500, 's')));
        // Not an archive: the window warns that it has no setup information.
        archive = dir.filePath(QStringLiteral("Guide.htz"));
        ASSERT_TRUE(qltest::writeQtFile(archive, QByteArray(3000, 'p')));
    }
    // Converts a native path to the drive form the window takes and reports, so expectations
    // compare like with like.
    QString driveForm(const QString& native) const
    {
        return QString::fromStdString(ql::platform::toDriveForm(native.toStdString(), true));
    }
    // The directory picker answers with the output folder.
    void answerPicker()
    {
        // During a save, the modal folder picker is checked for its type and title, pointed at
        // out, and accepted.
        prompts.onDialog = [this](QDialog* dialog) {
            auto* picker = qobject_cast<FolderDialog*>(dialog);
            EXPECT_NE(picker, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select your Setup Folder"));
            if (picker)
                picker->setSelectedFolder(out);
            return int(QDialog::Accepted);
        };
    }

    qltest::QtTempDir dir;
    QString programs, out, archive;
    ScriptedPrompts prompts;
    // Declared after prompts, so the scope is built after it and torn down before it.
    PromptsScope scope{prompts};
};

} // namespace

TEST_F(SetupDiskWindowTest, OpensWithTheLastArchiveAndTheFirstDiskSize)
{
    SetupDiskWindow window(driveForm(archive), programs);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Make Setup Disk"));
    EXPECT_EQ(window.publications(), QStringList({driveForm(archive)}));
    EXPECT_TRUE(window.includeSetup->isChecked());
    EXPECT_TRUE(window.compressViewer->isChecked());
    EXPECT_TRUE(window.singleDisk->isChecked());
    EXPECT_EQ(window.diskSize->currentText(), QStringLiteral("1457664 bytes 3.5\""));
    EXPECT_TRUE(window.publicationSize->text().isEmpty()); // until something changes
    // The fake archive causes exactly one warning on opening, and it names the file in lower case,
    // guide.htz.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("The publication file guide.htz doesn't have the "
                                                    "necessary setup information (the setup "
                                                    "information is set in Setup tab of Publication "
                                                    "Window)"));

    // A last archive that no longer exists is not listed.
    SetupDiskWindow empty(driveForm(dir.filePath("gone.htz")), programs);
    // gone.htz does not exist, so the window starts with an empty list.
    EXPECT_TRUE(empty.publications().isEmpty());
}

TEST_F(SetupDiskWindowTest, ButtonsFollowTheRulesAndSizesShow)
{
    SetupDiskWindow window(QString(), programs);
    // The file dialog returns the same archive twice, and both rows are kept; two 3000-byte copies
    // give the 6.000 publication size.
    prompts.files.push_back({archive, archive});
    window.addPublications();
    EXPECT_EQ(window.publicationList->count(), 2); // the same archive twice
    EXPECT_EQ(window.publicationSize->text(), QStringLiteral("Size of your publication/s: 6.000"));
    EXPECT_EQ(window.totalSize->text(), QStringLiteral("Total size: 7.500"));

    // Several disks keeps setup and compression checked, locks the viewer form and adds a disk
    // count to the total.
    window.severalDisks->click();
    EXPECT_TRUE(window.includeSetup->isChecked());
    EXPECT_TRUE(window.compressViewer->isChecked());
    EXPECT_FALSE(window.viewerForm->isEnabled());
    EXPECT_EQ(window.totalSize->text(), QStringLiteral("Total size: 7.500. Disquettes: 1"));
    // A typed disk size takes effect only when Recalculate is pressed.
    window.diskSize->setEditText(QStringLiteral("4500"));
    window.recalculateButton->click();
    EXPECT_EQ(window.totalSize->text(), QStringLiteral("Total size: 7.500. Disquettes: 3"));

    // Viewer only switches back to a single disk with an uncompressed viewer and changes the
    // total.
    window.viewerOnly->click();
    EXPECT_TRUE(window.singleDisk->isChecked());
    EXPECT_TRUE(window.uncompressedViewer->isChecked());
    EXPECT_FALSE(window.viewerForm->isEnabled());
    EXPECT_EQ(window.totalSize->text(), QStringLiteral("Total size: 7.900"));
    // Clicking includeSetup toggles it, which enables the viewer form again.
    window.includeSetup->click();
    EXPECT_TRUE(window.viewerForm->isEnabled());

    // Excluding the selected row removes one copy, halving the publication size to 3.000.
    window.publicationList->item(0)->setSelected(true);
    window.excludeButton->click();
    EXPECT_EQ(window.publicationList->count(), 1);
    EXPECT_EQ(window.publicationSize->text(), QStringLiteral("Size of your publication/s: 3.000"));
}

TEST_F(SetupDiskWindowTest, SaveChecksThenWritesIntoTheChosenFolder)
{
    SetupDiskWindow window(QString(), programs);
    window.saveButton->click();
    EXPECT_EQ(prompts.last()->text, QStringLiteral("Your publication list is empty."));

    prompts.files.push_back({archive});
    window.addPublications();
    window.severalDisks->click();
    // "abc" is not a disk size, so the save stops with that message alone; shown is cleared first
    // so texts holds only it.
    window.diskSize->setEditText(QStringLiteral("abc"));
    prompts.shown.clear();
    window.saveButton->click();
    EXPECT_EQ(prompts.texts(), QStringList({"Invalid disk size"}));

    window.singleDisk->click();
    window.diskSize->setCurrentIndex(0);
    answerPicker();
    prompts.shown.clear();
    QStringList steps;
    // A zero-interval timer fires while the save runs and records each distinct progress step
    // while the panel is visible, which relies on the save processing events between steps.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window.progressPanel->isHidden() && !steps.contains(window.progressStep->text()))
            steps << window.progressStep->text();
    });
    watch.start(0);
    window.saveButton->click();
    EXPECT_EQ(prompts.texts(), QStringList({"The process successfully completed!"}));
    EXPECT_TRUE(window.progressPanel->isHidden());
    // The steps must appear in this order, and the compressed viewer ends up as QLVIEWER.dat in
    // the chosen folder.
    EXPECT_EQ(steps, QStringList({"Copying setup", "Compressing qlviewer", "Copying guide.htz"}));
    EXPECT_TRUE(QFileInfo::exists(out + "/setup"));
    EXPECT_TRUE(QFileInfo::exists(out + "/QLVIEWER.dat"));
    EXPECT_TRUE(QFileInfo::exists(out + "/guide.htz"));
    EXPECT_EQ(window.publicationList->count(), 1); // the list stays

    // Cancel while the viewer is being compressed.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    prompts.shown.clear();
    // The step recorder is disconnected so only the cancelling handler runs.
    QObject::disconnect(&watch, nullptr, nullptr, nullptr);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Cancel is clicked as soon as the first step appears; the run must end with "Cancelled
        // process!" alone, the panel hidden and the window no longer running.
        if (window.progressStep->text().startsWith(QStringLiteral("Copying setup")))
            window.cancelButton->click();
    });
    window.saveButton->click();
    EXPECT_EQ(prompts.texts(), QStringList({"Cancelled process!"}));
    EXPECT_TRUE(window.progressPanel->isHidden());
    EXPECT_FALSE(window.running());
}
