/*
 * Builds and runs the colour and font window: a sample page on the view, two colour grids, a size
 * spin box, a font list filled from the installed families and a background list of colour names.
 * Each setter stores its value and pushes it straight into the view's defaults, so the sample
 * follows every change; the widgets' signals call the same setters or set the stored colour
 * directly. The font name and background read back come from the lists' selection, not from what
 * was last passed in. On each program-driven showing FormShow copies the five values, and Reset
 * replays that copy through the setters.
 */
#include "authoring/app/font_form.h"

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

// Fallback background: used as the starting background, when nothing is selected, and when a list
// entry cannot be read back as a colour.
constexpr std::uint32_t kBtnFace = 0x8000000F;

// The label's mnemonic moves focus to `buddy`, so the & letters in the label texts reach the
// grids, the spin box and the lists.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

QString sampleHtml()
{
    return QStringLiteral(
        "<center><h1>Heading</h1></center><ul>Some normal text.<li><a href=NoWhere>HotSpot "
        "Item</a><li><b>Bold Text</b><li><i>Italicized Text</i><li><code>Code "
        "Text</code></ul> <hr>");
}

TFontForm::TFontForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FontForm"));
    setWindowTitle(QStringLiteral("Edit Default Font and Colors"));

    FontViewer = new ql::HtmlView(this);
    FontViewer->setObjectName(QStringLiteral("FontViewer"));
    // The sample shows no images, allows no selection and keeps no history.
    FontViewer->setViewImages(false);
    FontViewer->setNoSelect(true);
    FontViewer->setHistoryMaxCount(0);
    // Matches fontName_'s starting value; setFontName is not called in the constructor, so the
    // font list starts with no selection and fontName() reports "System" until a caller sets a
    // name.
    FontViewer->setDefFontName(QStringLiteral("Times New Roman"));
    FontViewer->setMinimumSize(260, 200);
    // The sample's link goes nowhere.
    FontViewer->onHotSpotClick = [](const QString&, bool& handled) { handled = true; };

    FontColorGrid = new TColorGrid(this);
    FontColorGrid->setObjectName(QStringLiteral("FontColorGrid"));
    HotSpotColorGrid = new TColorGrid(this);
    HotSpotColorGrid->setObjectName(QStringLiteral("HotSpotColorGrid"));

    FontSizeEdit = new QSpinBox(this);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setRange(6, 24);
    FontSizeEdit->setValue(12);

    FontListBox = new QListWidget(this);
    FontListBox->setObjectName(QStringLiteral("FontListBox"));
    FontListBox->setToolTip(QStringLiteral(
        "Quillon will auto-install only the font files included into the publication list"));
    // Sorted ignoring case, so names that differ only in case sit together.
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    FontListBox->addItems(families);

    BackListBox = new QListWidget(this);
    BackListBox->setObjectName(QStringLiteral("BackListBox"));
    BackListBox->setToolTip(
        QStringLiteral("The background color isn't showed when a background image is defined"));
    // The named colours offered at first; setBackground appends any other colour text it is given,
    // so the list can grow past these 17 entries.
    BackListBox->addItems({"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple",
                           "clTeal", "clGray", "clSilver", "clRed", "clLime", "clYellow", "clBlue",
                           "clFuchsia", "clAqua", "clWhite", "clNone"});

    OKBtn = new QPushButton(QStringLiteral("O&K"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    ResetButton = new QPushButton(QStringLiteral("&Reset"), this);
    ResetButton->setObjectName(QStringLiteral("ResetButton"));

    auto* grids = new QGridLayout;
    grids->addWidget(buddyLabel(QStringLiteral("&Font Color"), FontColorGrid, this), 0, 0);
    grids->addWidget(buddyLabel(QStringLiteral("&Link Color"), HotSpotColorGrid, this), 0, 1);
    grids->addWidget(FontColorGrid, 1, 0);
    grids->addWidget(HotSpotColorGrid, 1, 1);
    grids->addWidget(buddyLabel(QStringLiteral("Font &Size"), FontSizeEdit, this), 2, 0);
    grids->addWidget(FontSizeEdit, 2, 1);

    auto* lists = new QGridLayout;
    lists->addWidget(buddyLabel(QStringLiteral("Font &Name"), FontListBox, this), 0, 0);
    lists->addWidget(buddyLabel(QStringLiteral("&Background"), BackListBox, this), 0, 1);
    lists->addWidget(FontListBox, 1, 0);
    lists->addWidget(BackListBox, 1, 1);
    // The font list gets two thirds of the width, the background list one third.
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(FontViewer, 1);
    top->addLayout(grids);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(ResetButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(560, 480);

    // A chosen cell keeps its marker; only the setters called from outside switch it off.
    connect(FontColorGrid, &TColorGrid::changed, this, [this](std::uint32_t color) {
        fontColor_ = color;
        FontViewer->setDefFontColor(colorFromStored(color));
    });
    connect(HotSpotColorGrid, &TColorGrid::changed, this, [this](std::uint32_t color) {
        hotSpotColor_ = color;
        FontViewer->setDefHotSpotColor(colorFromStored(color));
    });
    // Only a mouse click on an entry updates the sample; fontName() reads whatever entry is
    // selected.
    connect(FontListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { setFontName(item->text()); });
    // The clicked text is parsed back to a colour and passed through setBackground, which finds
    // the same entry and reselects it; a text that cannot be read falls back to kBtnFace, whose
    // own colour text is then found or appended and selected.
    connect(BackListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const auto value = colorFromText(item->text());
        setBackground(value ? *value : kBtnFace);
    });
    // setFontSize blocks the box's signals while writing the value back, so this connection cannot
    // call itself again.
    connect(FontSizeEdit, &QSpinBox::valueChanged, this, [this](int size) { setFontSize(size); });
    connect(ResetButton, &QPushButton::clicked, this, &TFontForm::ResetButtonClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Run after the connections and before the sample is loaded: the setters fill the view's
    // defaults and switch both grid markers off, and setBackground appends kBtnFace's colour text
    // when that text is not already listed.
    setFontColor(fontColor_);
    setHotSpotColor(hotSpotColor_);
    setBackground(kBtnFace);
    setFontSize(fontSize_);
    FontViewer->loadFromString(sampleHtml());
}

void TFontForm::setFontName(const QString& name)
{
    fontName_ = name;
    // MatchFixedString compares the whole text ignoring case, so "arial" selects "Arial"; when
    // neither the name nor "System" is listed, row -1 leaves nothing selected.
    QList<QListWidgetItem*> found = FontListBox->findItems(name, Qt::MatchFixedString);
    if (found.isEmpty())
        found = FontListBox->findItems(QStringLiteral("System"), Qt::MatchFixedString);
    if (!found.isEmpty())
        FontListBox->setCurrentItem(found.first());
    else
        FontListBox->setCurrentRow(-1);
    // The view gets the name as passed, even when the list shows "System" instead.
    FontViewer->setDefFontName(name);
}

void TFontForm::setFontSize(int size)
{
    fontSize_ = size;
    {
        // The spin box clamps to 6..24; the stored size stays as given.
        const QSignalBlocker block(FontSizeEdit);
        FontSizeEdit->setValue(size);
    }
    // The view gets the unclamped size: setFontSize(30) stores and sends 30 while the box shows
    // 24.
    FontViewer->setDefFontSize(size);
}

void TFontForm::setFontColor(std::uint32_t color)
{
    fontColor_ = color;
    // The marker goes off because a value set from outside may match no grid cell; clicks on the
    // grid bypass this setter and keep theirs.
    FontColorGrid->setMarkerOff();
    FontViewer->setDefFontColor(colorFromStored(color));
}

void TFontForm::setHotSpotColor(std::uint32_t color)
{
    hotSpotColor_ = color;
    HotSpotColorGrid->setMarkerOff();
    FontViewer->setDefHotSpotColor(colorFromStored(color));
}

void TFontForm::setBackground(std::uint32_t color)
{
    // The colour text is cut to 80 characters and must match an entry exactly, case included,
    // unlike the font lookup.
    const QString text = QString::fromLatin1(colorToText(color)).left(80);
    QList<QListWidgetItem*> found = BackListBox->findItems(text, Qt::MatchExactly);
    QListWidgetItem* item = found.isEmpty() ? nullptr : found.first();
    if (!item) {
        BackListBox->addItem(text);
        // addItem appends, so the new entry is the last row.
        item = BackListBox->item(BackListBox->count() - 1);
    }
    BackListBox->setCurrentItem(item);
    // The view gets the stored value itself, not the text parsed back from the list.
    FontViewer->setDefBackground(colorFromStored(color));
}

QString TFontForm::fontName() const
{
    const QListWidgetItem* item = FontListBox->currentItem();
    // currentItem can remain set after its selection is cleared, so the selected flag is checked
    // as well.
    if (!item || !item->isSelected())
        return QStringLiteral("System");
    return item->text().left(31);
}

std::uint32_t TFontForm::background() const
{
    const QListWidgetItem* item = BackListBox->currentItem();
    if (!item || !item->isSelected())
        return kBtnFace;
    const auto value = colorFromText(item->text());
    return value ? *value : kBtnFace;
}

void TFontForm::FormShow()
{
    // Taken from the list, not from fontName_: a name that was set but is not listed is saved, and
    // restored by Reset, as "System".
    saved_.fontName = fontName();
    saved_.fontSize = fontSize_;
    saved_.fontColor = fontColor_;
    saved_.hotSpotColor = hotSpotColor_;
    // Also read from the selection, so an unreadable or unselected entry is saved as kBtnFace.
    saved_.background = background();
}

void TFontForm::ResetButtonClick()
{
    // Replays the copy through the public setters, so the lists, the spin box, both markers and
    // the sample all follow.
    setFontName(saved_.fontName);
    setFontSize(saved_.fontSize);
    setFontColor(saved_.fontColor);
    setHotSpotColor(saved_.hotSpotColor);
    setBackground(saved_.background);
}

void TFontForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows caused by the window system, such as restoring from minimized, are spontaneous and
    // keep the earlier copy; only shows requested by the program take a new one.
    if (!event->spontaneous())
        FormShow();
}

} // namespace ql::author
