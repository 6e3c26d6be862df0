// Preferences, colour and font window, directory picker.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include "tests/support/qt_temp_dir.h"

#include "authoring/app/author_state.h"
#include "authoring/app/color_grid.h"
#include "authoring/app/folder_dialog.h"
#include "authoring/app/font_dialog.h"
#include "render/htmlview.h"
#include "authoring/app/main_window.h"
#include "authoring/app/preferences_dialog.h"
#include "tests/authoring/scripted_prompts.h"

using namespace ql::author;
using ql::author::test::PromptsScope;
using ql::author::test::ScriptedPrompts;

namespace {

// SetUp clears the shared author state before each test; prompts is declared before scope, so it
// is built first and outlives the PromptsScope that installs it, and each test gets its own
// temporary folder.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { resetAuthorState(); }
    ScriptedPrompts prompts;
    PromptsScope scope{prompts};
    qltest::QtTempDir dir;
};

} // namespace

TEST_F(DialogsTest, PreferencesOkStoresFilterLowerCasedAndCancelKeepsAll)
{
    MainWindow main(dir.filePath(QStringLiteral("ql20.ini")));
    AuthorState& state = authorState();
    state.htmlEditor = QStringLiteral("old-editor");

    // onDialog replaces the modal run: it receives the dialog, edits its fields as a user would
    // and returns the result code that editPreferences acts on.
    prompts.onDialog = [](QDialog* dialog) {
        auto* form = static_cast<PreferencesDialog*>(dialog);
        EXPECT_EQ(form->editorEdit->text(), QStringLiteral("old-editor"));
        form->editorEdit->setText(QStringLiteral("new-editor"));
        form->filterEdit->setText(QStringLiteral("*.HTM;*.GIF"));
        return int(QDialog::Rejected);
    };
    main.editPreferences();
    // After Rejected none of the typed edits reach the state, and the filter stays the default.
    EXPECT_EQ(state.htmlEditor, QStringLiteral("old-editor"));
    EXPECT_EQ(state.fileFilter, AuthorSettings::defaultFileFilter());

    prompts.onDialog = [](QDialog* dialog) {
        auto* form = static_cast<PreferencesDialog*>(dialog);
        form->editorEdit->setText(QStringLiteral("/opt/Editor"));
        form->bitmapEditorEdit->setText(QStringLiteral("Paint"));
        form->filterEdit->setText(QStringLiteral("*.HTM;*.GIF"));
        return int(QDialog::Accepted);
    };
    main.editPreferences();
    EXPECT_EQ(state.htmlEditor, QStringLiteral("/opt/Editor")); // typed text taken as typed
    EXPECT_EQ(state.bitmapEditor, QStringLiteral("Paint"));
    // On Accepted only the filter is lower-cased; both editor fields are stored as typed.
    EXPECT_EQ(state.fileFilter, QStringLiteral("*.htm;*.gif"));
}

TEST_F(DialogsTest, PreferencesSelectButtonFillsTheField)
{
    PreferencesDialog form;
    // Each entry in prompts.files answers one file dialog in order; the empty entry queued next
    // stands for no file chosen, after which the bitmap field is empty.
    prompts.files.push_back({QStringLiteral("/usr/bin/Some-Editor")});
    form.chooseEditor();
    EXPECT_EQ(form.editorEdit->text(), QStringLiteral("/usr/bin/Some-Editor"));
    prompts.files.push_back({});
    form.chooseBitmapEditor();
    EXPECT_EQ(form.bitmapEditorEdit->text(), QString());
}

TEST_F(DialogsTest, FontFormBackgroundListAndGetters)
{
    FontDialog form;
    // A value without an identifier is added in "$" form and selected.
    form.setBackground(0x00F0F0F0);
    // A colour with no named entry gets a new item written as "$" and eight upper-case hex digits,
    // and it becomes current.
    EXPECT_EQ(form.backgroundList->currentItem()->text(), QStringLiteral("$00F0F0F0"));
    EXPECT_EQ(form.background(), 0x00F0F0F0u);
    const int count = form.backgroundList->count();
    // An identifier's value selects the existing entry.
    form.setBackground(0x00FFFFFF);
    EXPECT_EQ(form.backgroundList->currentItem()->text(), QStringLiteral("clWhite"));
    // Selecting a named colour reuses its entry, so the list does not grow.
    EXPECT_EQ(form.backgroundList->count(), count);
    // No selection falls back to clBtnFace.
    form.backgroundList->clearSelection();
    form.backgroundList->setCurrentRow(-1);
    // With no current row the getter returns the clBtnFace value.
    EXPECT_EQ(form.background(), 0x8000000Fu);

    // A font that is not installed: the sample still asks for it, the getter says "System".
    form.setFontName(QStringLiteral("No Such Font Anywhere"));
    EXPECT_EQ(form.sampleView->defFontName(), QStringLiteral("No Such Font Anywhere"));
    const bool hasSystem = QFontDatabase::families().contains(QStringLiteral("System"));
    // Skipped where a family named "System" is installed, since the fallback could not then be
    // told apart from a real match.
    if (!hasSystem) {
        EXPECT_EQ(form.fontName(), QStringLiteral("System"));
    }

    // An installed font is found ignoring case and cut to 31 characters.
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // Upper-casing the first family checks the case-insensitive lookup; the getter returns the
    // installed spelling cut to 31 characters.
    form.setFontName(families.first().toUpper());
    EXPECT_EQ(form.fontName(), families.first().left(31));

    // A size outside the spin box's range is stored as given.
    form.setFontSize(30);
    EXPECT_EQ(form.fontSize(), 30);
    // The spin box shows 24 while the stored size keeps the 30 that was set.
    EXPECT_EQ(form.fontSizeEdit->value(), 24);
}

TEST_F(DialogsTest, FontFormGridsAndReset)
{
    FontDialog form;
    const QString family = QFontDatabase::families().value(0);
    form.setFontName(family);
    form.setFontSize(12);
    form.setFontColor(0x80000012);
    form.setHotSpotColor(0x00FF0000);
    form.setBackground(0x8000000F);
    // The values set before showCurrentValues are the ones resetToDefaults brings back at the end.
    form.showCurrentValues();

    // A grid cell sets its colour and stays marked; an outside setter removes the marker.
    form.fontColorGrid->chooseCell(9);
    EXPECT_EQ(form.fontColor(), ColorGrid::cellColor(9));
    EXPECT_EQ(form.fontColorGrid->markedCell(), 9);
    form.linkColorGrid->chooseCell(2);
    EXPECT_EQ(form.hotSpotColor(), ColorGrid::cellColor(2));
    form.fontSizeEdit->setValue(20);
    EXPECT_EQ(form.fontSize(), 20);
    form.backgroundList->setCurrentRow(0);
    // The click signal is emitted by hand after moving to row 0, as a mouse click would do; row 0
    // holds clBlack, value 0.
    emit form.backgroundList->itemClicked(form.backgroundList->item(0));
    EXPECT_EQ(form.background(), 0u); // clBlack

    form.resetToDefaults();
    EXPECT_EQ(form.fontName(), family.left(31));
    EXPECT_EQ(form.fontSize(), 12);
    EXPECT_EQ(form.fontColor(), 0x80000012u);
    EXPECT_EQ(form.hotSpotColor(), 0x00FF0000u);
    EXPECT_EQ(form.background(), 0x8000000Fu);
    // Reset also clears the grid marker, reported as -1.
    EXPECT_EQ(form.fontColorGrid->markedCell(), -1);
}

TEST_F(DialogsTest, DirPickerMakesFolderAndReportsFailure)
{
    FolderDialog picker;
    EXPECT_EQ(picker.okButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(picker.makeFolderButton->text(), QStringLiteral("Make Dir"));
    ASSERT_TRUE(picker.setSelectedFolder(dir.path()));

    // prompts.inputs answers the folder-name prompt, one entry per call; on success the new folder
    // becomes the selection and no message is shown.
    prompts.inputs.push_back(QStringLiteral("disks"));
    picker.makeFolder();
    const QString made = QDir(dir.path()).filePath(QStringLiteral("disks"));
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(picker.selectedFolder(), made);
    EXPECT_TRUE(prompts.shown.empty());

    // The same name again: the system's error, and the selection stays.
    ASSERT_TRUE(picker.setSelectedFolder(dir.path()));
    prompts.inputs.push_back(QStringLiteral("disks"));
    picker.makeFolder();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Error);
    EXPECT_FALSE(prompts.shown[0].text.isEmpty());
    // The kept selection is compared in absolute form, as the picker reports it.
    EXPECT_EQ(picker.selectedFolder(), QFileInfo(dir.path()).absoluteFilePath());

    // An empty answer or Cancel does nothing.
    prompts.inputs.push_back(QString());
    // std::nullopt answers the prompt as Cancel, while the empty string is an answer with no name;
    // each call takes one entry.
    prompts.inputs.push_back(std::nullopt);
    picker.makeFolder();
    picker.makeFolder();
    EXPECT_EQ(prompts.shown.size(), 1u);
}
