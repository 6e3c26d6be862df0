// TFontForm: the modal colour and font window. The caller sets the five defaults (font name,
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

class TColorGrid;

// The sample text of the colour and font window and of the publication window's sample page.
QString sampleHtml();

class TFontForm : public QDialog {
    Q_OBJECT
public:
    explicit TFontForm(QWidget* parent = nullptr);

    // Selects the name in FontListBox ignoring case, else "System" (nothing when that is not
    // listed either); the sample uses the given name as it is.
    void setFontName(const QString& name);
    void setFontSize(int size);
    void setFontColor(std::uint32_t color);    // switches the text colour grid's marker off
    void setHotSpotColor(std::uint32_t color); // switches the link colour grid's marker off
    // Writes the colour as a colour text, adds it to BackListBox when not listed and selects it.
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
    void FormShow();
    void ResetButtonClick();

    ql::HtmlView* FontViewer = nullptr;
    TColorGrid* FontColorGrid = nullptr;
    TColorGrid* HotSpotColorGrid = nullptr;
    QSpinBox* FontSizeEdit = nullptr;
    QListWidget* FontListBox = nullptr;
    QListWidget* BackListBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ResetButton = nullptr;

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
