// Preferences, colour and font window, directory picker.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "authoring/app/author_state.h"
#include "authoring/app/color_grid.h"
#include "authoring/app/dir_picker.h"
#include "authoring/app/font_form.h"
#include "render/htmlview.h"
#include "authoring/app/main_form.h"
#include "authoring/app/preferences_form.h"
#include "tests/authoring/scripted_prompts.h"

using namespace ql::author;
using ql::author::test::PromptsScope;
using ql::author::test::ScriptedPrompts;

namespace {

// Each test starts from a reset author state, with scripted answers installed for the fixture's
// lifetime and a QTemporaryDir for files; members are built in declaration order, so prompts
// exists before scope uses it.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { resetAuthorState(); }
    ScriptedPrompts prompts;
    PromptsScope scope{prompts};
    QTemporaryDir dir;
};

} // namespace

TEST_F(FormsTest, PreferencesOkStoresFilterLowerCasedAndCancelKeepsAll)
{
    TMainForm main(dir.filePath(QStringLiteral("ql20.ini")));
    AuthorState& state = authorState();
    state.HtmlEditor = QStringLiteral("old-editor");

    // onDialog runs in place of the modal loop of TFPRefer: it checks and edits the fields, then
    // returns the dialog result.
    prompts.onDialog = [](QDialog* dialog) {
        auto* form = static_cast<TFPRefer*>(dialog);
        EXPECT_EQ(form->editor->text(), QStringLiteral("old-editor"));
        form->editor->setText(QStringLiteral("new-editor"));
        form->filter->setText(QStringLiteral("*.HTM;*.GIF"));
        return int(QDialog::Rejected);
    };
    // Preferences1Click after a Rejected result leaves HtmlEditor and FileFilter as they were
    // before the dialog.
    main.Preferences1Click();
    EXPECT_EQ(state.HtmlEditor, QStringLiteral("old-editor"));
    EXPECT_EQ(state.FileFilter, AuthorSettings::defaultFileFilter());

    prompts.onDialog = [](QDialog* dialog) {
        auto* form = static_cast<TFPRefer*>(dialog);
        form->editor->setText(QStringLiteral("/opt/Editor"));
        form->bitmap->setText(QStringLiteral("Paint"));
        form->filter->setText(QStringLiteral("*.HTM;*.GIF"));
        return int(QDialog::Accepted);
    };
    main.Preferences1Click();
    EXPECT_EQ(state.HtmlEditor, QStringLiteral("/opt/Editor")); // typed text taken as typed
    EXPECT_EQ(state.BitmapEditor, QStringLiteral("Paint"));
    // After Accepted the filter text is stored lower-cased, the editor and bitmap texts exactly as
    // typed.
    EXPECT_EQ(state.FileFilter, QStringLiteral("*.htm;*.gif"));
}

TEST_F(FormsTest, PreferencesSelectButtonFillsTheField)
{
    TFPRefer form;
    // AClick and BClick each take the next queued file list; after the empty list the bitmap field
    // is empty.
    prompts.files.push_back({QStringLiteral("/usr/bin/Some-Editor")});
    form.AClick();
    EXPECT_EQ(form.editor->text(), QStringLiteral("/usr/bin/Some-Editor"));
    prompts.files.push_back({});
    form.BClick();
    EXPECT_EQ(form.bitmap->text(), QString());
}

TEST_F(FormsTest, FontFormBackgroundListAndGetters)
{
    TFontForm form;
    // A value without an identifier is added in "$" form and selected.
    form.setBackground(0x00F0F0F0);
    // A colour missing from the list is added as "$" plus eight hex digits and becomes the current
    // item.
    EXPECT_EQ(form.BackListBox->currentItem()->text(), QStringLiteral("$00F0F0F0"));
    EXPECT_EQ(form.background(), 0x00F0F0F0u);
    const int count = form.BackListBox->count();
    // An identifier's value selects the existing entry.
    form.setBackground(0x00FFFFFF);
    EXPECT_EQ(form.BackListBox->currentItem()->text(), QStringLiteral("clWhite"));
    // 0x00FFFFFF is clWhite's value, so the existing item is selected and none is added.
    EXPECT_EQ(form.BackListBox->count(), count);
    // No selection falls back to clBtnFace.
    form.BackListBox->clearSelection();
    form.BackListBox->setCurrentRow(-1);
    // clearSelection and setCurrentRow(-1) together leave no current item, and background() falls
    // back to clBtnFace.
    EXPECT_EQ(form.background(), 0x8000000Fu);

    // A font that is not installed: the sample still asks for it, the getter says "System".
    form.setFontName(QStringLiteral("No Such Font Anywhere"));
    // FontViewer is handed the name as given, whether installed or not.
    EXPECT_EQ(form.FontViewer->defFontName(), QStringLiteral("No Such Font Anywhere"));
    const bool hasSystem = QFontDatabase::families().contains(QStringLiteral("System"));
    if (!hasSystem) {
        // Where a family named "System" exists the fallback could not be told apart, so this check
        // is skipped there.
        EXPECT_EQ(form.fontName(), QStringLiteral("System"));
    }

    // An installed font is found ignoring case and cut to 31 characters.
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    form.setFontName(families.first().toUpper());
    // The lookup ignores case and returns the installed family name cut to 31 characters.
    EXPECT_EQ(form.fontName(), families.first().left(31));

    // A size outside the spin box's range is stored as given.
    form.setFontSize(30);
    EXPECT_EQ(form.fontSize(), 30);
    // FontSizeEdit shows 24 for a set size of 30, while fontSize() still reports 30.
    EXPECT_EQ(form.FontSizeEdit->value(), 24);
}

TEST_F(FormsTest, FontFormGridsAndReset)
{
    TFontForm form;
    const QString family = QFontDatabase::families().value(0);
    form.setFontName(family);
    form.setFontSize(12);
    form.setFontColor(0x80000012);
    form.setHotSpotColor(0x00FF0000);
    form.setBackground(0x8000000F);
    // FormShow takes the values set above, and ResetButtonClick at the end returns to them.
    form.FormShow();

    // A grid cell sets its colour and stays marked; an outside setter removes the marker.
    form.FontColorGrid->chooseCell(9);
    // chooseCell(9) sets the font colour to the static cell table's colour and leaves cell 9
    // marked.
    EXPECT_EQ(form.fontColor(), TColorGrid::cellColor(9));
    EXPECT_EQ(form.FontColorGrid->markedCell(), 9);
    form.HotSpotColorGrid->chooseCell(2);
    EXPECT_EQ(form.hotSpotColor(), TColorGrid::cellColor(2));
    form.FontSizeEdit->setValue(20);
    EXPECT_EQ(form.fontSize(), 20);
    form.BackListBox->setCurrentRow(0);
    // Row 0 is made current and itemClicked emitted by hand, as a real click does; row 0 is
    // clBlack, value 0.
    emit form.BackListBox->itemClicked(form.BackListBox->item(0));
    EXPECT_EQ(form.background(), 0u); // clBlack

    form.ResetButtonClick();
    EXPECT_EQ(form.fontName(), family.left(31));
    EXPECT_EQ(form.fontSize(), 12);
    EXPECT_EQ(form.fontColor(), 0x80000012u);
    EXPECT_EQ(form.hotSpotColor(), 0x00FF0000u);
    EXPECT_EQ(form.background(), 0x8000000Fu);
    // Reset also drops the marked cell, reported as -1.
    EXPECT_EQ(form.FontColorGrid->markedCell(), -1);
}

TEST_F(FormsTest, DirPickerMakesFolderAndReportsFailure)
{
    TFseldir picker;
    EXPECT_EQ(picker.POK->text(), QStringLiteral("OK"));
    EXPECT_EQ(picker.makedirbtn->text(), QStringLiteral("Make Dir"));
    ASSERT_TRUE(picker.setSelectedFolder(dir.path()));

    prompts.inputs.push_back(QStringLiteral("disks"));
    // The queued "disks" answers the name prompt; the folder is made inside the selection and
    // selected, without any message.
    picker.makedirbtnClick();
    const QString made = QDir(dir.path()).filePath(QStringLiteral("disks"));
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(picker.selectedFolder(), made);
    EXPECT_TRUE(prompts.shown.empty());

    // The same name again: the system's error, and the selection stays.
    ASSERT_TRUE(picker.setSelectedFolder(dir.path()));
    prompts.inputs.push_back(QStringLiteral("disks"));
    picker.makedirbtnClick();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, MsgKind::Error);
    EXPECT_FALSE(prompts.shown[0].text.isEmpty());
    // The failed attempt leaves the selection on the absolute form of the parent.
    EXPECT_EQ(picker.selectedFolder(), QFileInfo(dir.path()).absoluteFilePath());

    // An empty answer or Cancel does nothing.
    prompts.inputs.push_back(QString());
    // An empty string and std::nullopt (Cancel) are each consumed by one click, and neither adds a
    // message.
    prompts.inputs.push_back(std::nullopt);
    picker.makedirbtnClick();
    picker.makedirbtnClick();
    EXPECT_EQ(prompts.shown.size(), 1u);
}
