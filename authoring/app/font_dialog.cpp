/*
 * Builds the dialog that edits the default font name, size, colours and background, with a live
 * HTML sample that shows each change. Each value goes through one setter, which stores it and
 * updates both its control and the sample; the grids and lists take the same paths when clicked.
 * On each show started by the program, showCurrentValues takes a snapshot, and Reset restores it.
 * The caller therefore sets values through the setters before showing the dialog.
 */
#include "authoring/app/font_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "authoring/app/color_grid.h"
#include "publication/colors.h"
#include "render/colors.h"
#include "render/htmlview.h"
#include "publication/options.h"

namespace ql::author {

namespace {

// Background used when no list item is selected, or when an item's text does not parse as a
// colour.
constexpr std::uint32_t kBtnFace = 0x8000000F;

// The buddy lets the label's & mnemonic move focus to that control.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

QString sampleHtml()
{
    // Fixed sample with a heading, plain text, a link, bold, italic and code, so that each font
    // and colour change is visible.
    return QStringLiteral(
        "<center><h1>Heading</h1></center><ul>Some normal text.<li><a href=NoWhere>HotSpot "
        "Item</a><li><b>Bold Text</b><li><i>Italicized Text</i><li><code>Code "
        "Text</code></ul> <hr>");
}

FontDialog::FontDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(QStringLiteral("Edit Default Font and Colors"));

    sampleView = new ql::HtmlView(this);
    sampleView->setObjectName(QStringLiteral("sampleView"));
    sampleView->setViewImages(false);
    sampleView->setNoSelect(true);
    sampleView->setHistoryMaxCount(0);
    sampleView->setDefFontName(QStringLiteral("Times New Roman"));
    sampleView->setMinimumSize(260, 200);
    // The sample's link goes nowhere.
    sampleView->onHotSpotClick = [](const QString&, bool& handled) { handled = true; };

    fontColorGrid = new ColorGrid(this);
    fontColorGrid->setObjectName(QStringLiteral("fontColorGrid"));
    linkColorGrid = new ColorGrid(this);
    linkColorGrid->setObjectName(QStringLiteral("linkColorGrid"));

    fontSizeEdit = new QSpinBox(this);
    fontSizeEdit->setObjectName(QStringLiteral("fontSizeEdit"));
    fontSizeEdit->setRange(6, 24);
    fontSizeEdit->setValue(12);

    fontList = new QListWidget(this);
    fontList->setObjectName(QStringLiteral("fontList"));
    fontList->setToolTip(QStringLiteral(
        "Quillon will auto-install only the font files included into the publication list"));
    // Families are sorted ignoring case, so the list reads alphabetically whatever the capitals.
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    fontList->addItems(families);

    backgroundList = new QListWidget(this);
    backgroundList->setObjectName(QStringLiteral("backgroundList"));
    backgroundList->setToolTip(
        QStringLiteral("The background color isn't showed when a background image is defined"));
    // Named colours in list order; setBackground adds any value not in this list.
    backgroundList->addItems({"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple",
                           "clTeal", "clGray", "clSilver", "clRed", "clLime", "clYellow", "clBlue",
                           "clFuchsia", "clAqua", "clWhite", "clNone"});

    okButton = new QPushButton(QStringLiteral("O&K"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    resetButton = new QPushButton(QStringLiteral("&Reset"), this);
    resetButton->setObjectName(QStringLiteral("resetButton"));

    auto* grids = new QGridLayout;
    grids->addWidget(buddyLabel(QStringLiteral("&Font Color"), fontColorGrid, this), 0, 0);
    grids->addWidget(buddyLabel(QStringLiteral("&Link Color"), linkColorGrid, this), 0, 1);
    grids->addWidget(fontColorGrid, 1, 0);
    grids->addWidget(linkColorGrid, 1, 1);
    grids->addWidget(buddyLabel(QStringLiteral("Font &Size"), fontSizeEdit, this), 2, 0);
    grids->addWidget(fontSizeEdit, 2, 1);

    auto* lists = new QGridLayout;
    lists->addWidget(buddyLabel(QStringLiteral("Font &Name"), fontList, this), 0, 0);
    lists->addWidget(buddyLabel(QStringLiteral("&Background"), backgroundList, this), 0, 1);
    lists->addWidget(fontList, 1, 0);
    lists->addWidget(backgroundList, 1, 1);
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(sampleView, 1);
    top->addLayout(grids);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(resetButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(560, 480);

    // A chosen cell keeps its marker; only the setters called from outside switch it off.
    connect(fontColorGrid, &ColorGrid::changed, this, [this](std::uint32_t color) {
        fontColor_ = color;
        sampleView->setDefFontColor(colorFromStored(color));
    });
    connect(linkColorGrid, &ColorGrid::changed, this, [this](std::uint32_t color) {
        hotSpotColor_ = color;
        sampleView->setDefHotSpotColor(colorFromStored(color));
    });
    connect(fontList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { setFontName(item->text()); });
    connect(backgroundList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const auto value = colorFromText(item->text());
        // Text that colorFromText cannot turn into a value falls back to kBtnFace.
        setBackground(value ? *value : kBtnFace);
    });
    // Spin box edits take the same path as a call to setFontSize from outside.
    connect(fontSizeEdit, &QSpinBox::valueChanged, this, [this](int size) { setFontSize(size); });
    connect(resetButton, &QPushButton::clicked, this, &FontDialog::resetToDefaults);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Pushes the member defaults into the controls and the sample before the sample HTML is
    // loaded.
    setFontColor(fontColor_);
    setHotSpotColor(hotSpotColor_);
    setBackground(kBtnFace);
    setFontSize(fontSize_);
    sampleView->loadFromString(sampleHtml());
}

void FontDialog::setFontName(const QString& name)
{
    fontName_ = name;
    // MatchFixedString compares the whole text ignoring case, so "times new roman" finds "Times
    // New Roman".
    QList<QListWidgetItem*> found = fontList->findItems(name, Qt::MatchFixedString);
    if (found.isEmpty())
        found = fontList->findItems(QStringLiteral("System"), Qt::MatchFixedString);
    if (!found.isEmpty())
        fontList->setCurrentItem(found.first());
    else
        fontList->setCurrentRow(-1);
    sampleView->setDefFontName(name);
}

void FontDialog::setFontSize(int size)
{
    fontSize_ = size;
    {
        // The spin box clamps to 6..24; the stored size stays as given.
        const QSignalBlocker block(fontSizeEdit);
        fontSizeEdit->setValue(size);
    }
    sampleView->setDefFontSize(size);
}

void FontDialog::setFontColor(std::uint32_t color)
{
    fontColor_ = color;
    // A colour set from outside may match no cell, so no cell stays marked.
    fontColorGrid->setMarkerOff();
    sampleView->setDefFontColor(colorFromStored(color));
}

void FontDialog::setHotSpotColor(std::uint32_t color)
{
    hotSpotColor_ = color;
    linkColorGrid->setMarkerOff();
    sampleView->setDefHotSpotColor(colorFromStored(color));
}

void FontDialog::setBackground(std::uint32_t color)
{
    // The colour text is cut to 80 characters before the search.
    const QString text = QString::fromLatin1(colorToText(color)).left(80);
    QList<QListWidgetItem*> found = backgroundList->findItems(text, Qt::MatchExactly);
    QListWidgetItem* item = found.isEmpty() ? nullptr : found.first();
    if (!item) {
        // A value not yet listed gets its own entry, so each distinct unlisted colour adds one
        // item; the exact match keeps the same value from being added twice.
        backgroundList->addItem(text);
        item = backgroundList->item(backgroundList->count() - 1);
    }
    backgroundList->setCurrentItem(item);
    sampleView->setDefBackground(colorFromStored(color));
}

QString FontDialog::fontName() const
{
    const QListWidgetItem* item = fontList->currentItem();
    // A current item that is not selected counts as no choice and gives "System"; otherwise the
    // name is cut to 31 characters.
    if (!item || !item->isSelected())
        return QStringLiteral("System");
    return item->text().left(31);
}

std::uint32_t FontDialog::background() const
{
    const QListWidgetItem* item = backgroundList->currentItem();
    // Same rule as fontName: only a selected current item counts.
    if (!item || !item->isSelected())
        return kBtnFace;
    const auto value = colorFromText(item->text());
    return value ? *value : kBtnFace;
}

void FontDialog::showCurrentValues()
{
    // The name and background are read back from the lists, so the snapshot holds what the dialog
    // would return, not the raw values given.
    saved_.fontName = fontName();
    saved_.fontSize = fontSize_;
    saved_.fontColor = fontColor_;
    saved_.hotSpotColor = hotSpotColor_;
    saved_.background = background();
}

void FontDialog::resetToDefaults()
{
    // Goes through the setters, so the controls and the sample are updated and both grid markers
    // are cleared.
    setFontName(saved_.fontName);
    setFontSize(saved_.fontSize);
    setFontColor(saved_.fontColor);
    setHotSpotColor(saved_.hotSpotColor);
    setBackground(saved_.background);
}

void FontDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window.
    // Only a show() by the program takes a new snapshot, so such events do not move what Reset
    // returns to.
    if (!event->spontaneous())
        showCurrentValues();
}

} // namespace ql::author
