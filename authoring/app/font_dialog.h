// FontDialog: the modal colour and font window. The caller sets the five defaults (font name,
// size, text colour, link colour, background), runs the window and on OK reads them back. A
// sample page shows the effect of every change.
//
// Colours are stored values: 0x00BBGGRR, or 0x800000NN for system colour NN.
#pragma once

#include <QDialog>

#include <cstdint>

class QListWidget;
class QPushButton;
class QSpinBox;

namespace ql {
class HtmlView;
}

namespace ql::author {

class ColorGrid;

// The sample text of the colour and font window and of the publication window's sample page.
QString sampleHtml();

class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(QWidget* parent = nullptr);

    // Selects the name in fontList ignoring case, else "System" (nothing when that is not
    // listed either); the sample uses the given name as it is.
    void setFontName(const QString& name);
    void setFontSize(int size);
    void setFontColor(std::uint32_t color);    // switches the text colour grid's marker off
    void setHotSpotColor(std::uint32_t color); // switches the link colour grid's marker off
    // Writes the colour as a colour text, adds it to backgroundList when not listed and selects it.
    void setBackground(std::uint32_t color);

    // The selected font (at most 31 characters), or "System" when none is selected.
    QString fontName() const;
    int fontSize() const { return fontSize_; }
    std::uint32_t fontColor() const { return fontColor_; }
    std::uint32_t hotSpotColor() const { return hotSpotColor_; }
    // The selected background read back as a colour; clBtnFace when none is selected or the
    // text cannot be read.
    std::uint32_t background() const;

    // Takes the copy of the five values that Reset goes back to (run on every showing).
    void showCurrentValues();
    void resetToDefaults();

    ql::HtmlView* sampleView = nullptr;
    ColorGrid* fontColorGrid = nullptr;
    ColorGrid* linkColorGrid = nullptr;
    QSpinBox* fontSizeEdit = nullptr;
    QListWidget* fontList = nullptr;
    QListWidget* backgroundList = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* resetButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString fontName_ = QStringLiteral("Times New Roman");
    int fontSize_ = 12;
    std::uint32_t fontColor_ = 0x80000012;
    std::uint32_t hotSpotColor_ = 0x00FF0000;

    struct Saved {
        QString fontName;
        int fontSize = 12;
        std::uint32_t fontColor = 0;
        std::uint32_t hotSpotColor = 0;
        std::uint32_t background = 0;
    } saved_;
};

} // namespace ql::author
