// TFrameView: an HTML view that also shows frame sets.
//
// A document whose content is a <frameset rows=... cols=...> becomes splitters of named frames
// (nested sets too; sizes in pixels, percent and "*" weights), each frame a THtmlView of its own.
// A frame whose document is itself a frame set becomes a nested set in place of that frame, and
// OnFrameSetLoaded is raised. Any other document is shown in one THtmlView filling the view.
//
// The events, defaults and properties are those of THtmlView; they apply to every frame. All frames
// ask for documents and images through this view's OnStreamRequest / OnImageRequest.
//
// Link targets when a link is clicked in a frame (after OnHotSpotTargetClick / OnHotSpotClick left
// it unhandled): no target or "_self" -> the same frame; a frame name -> that frame; "_parent" ->
// the frame holding the clicked frame's set (the whole view for the outermost set); "_top" and
// unknown names -> the whole view. LoadTargetFromFile(name, target) loads into the frame named
// `target`; "", "_top", "_parent", "_self" and names of no frame load into the whole view.
//
// Defaults as THtmlView (no history until HistoryMaxCount is set).
//
// History: one list for the whole view. Each navigation (whole view or a single frame, anchors
// included) records the state of all frames (document and scroll position); going back restores it.
// HistoryIndex() 0 is the newest. Each frame also keeps its own history, used by its context menu
// ("Back in Frame", "Forward in Frame").
#pragma once

#include "htmlview.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QPrinter;

namespace ql {

// Called when a frame's document turned out to be a frame set (a nested set was built).
using TFrameSetLoadedEvent = std::function<void(const QString& frameName, const QString& name)>;

class TFrameView : public QWidget, public THtmlViewEvents {
    Q_OBJECT
public:
    explicit TFrameView(QWidget* parent = nullptr);
    ~TFrameView() override;

    // Events: those of THtmlViewEvents, and:
    TFrameSetLoadedEvent OnFrameSetLoaded;

    // --- Properties (applied to every frame) ---
    bool ViewImages() const;
    void setViewImages(bool on);
    int HistoryMaxCount() const;
    void setHistoryMaxCount(int count);
    QString DefFontName() const;
    void setDefFontName(const QString& name);
    QString DefPreFontName() const;
    void setDefPreFontName(const QString& name);
    int DefFontSize() const;
    void setDefFontSize(int points);
    QColor DefFontColor() const;
    void setDefFontColor(const QColor& color);
    QColor DefHotSpotColor() const;
    void setDefHotSpotColor(const QColor& color);
    QColor DefBackground() const;
    void setDefBackground(const QColor& color);
    bool NoSelect() const;
    void setNoSelect(bool on);
    QString BaseFolder() const;
    void setBaseFolder(const QString& folder);

    // --- Loading ---
    void LoadFromFile(const QString& name);                         // into the whole view
    void LoadTargetFromFile(const QString& name, const QString& target);
    // Shows a text (or document bytes) in the whole view; recorded in the history, going back to
    // it shows the same text again.
    void LoadFromString(const QString& html, const QString& name = QString());
    void LoadFromBuffer(const QByteArray& data, const QString& name = QString());
    // Asks for every shown document again, keeping the frame layout and scroll positions.
    void Reload();

    QString CurrentFile() const;   // the whole view's document (the frame-set document for a set)
    QString DocumentTitle() const; // its <title>
    bool IsFrameSet() const;

    // The view a command works on: the frame last clicked or focused; without frames the single
    // view. nullptr when a frame set is shown and no frame has been clicked yet.
    THtmlView* ActiveViewer() const;
    // The frame named `name` (ASCII case ignored), or nullptr.
    THtmlView* FrameViewer(const QString& name) const;
    QStringList FrameNames() const; // in document order, nested sets included
    // The single view when no frame set is shown, else nullptr.
    THtmlView* MainViewer() const;

    // --- Commands on ActiveViewer() (do nothing / return 0 or false without one) ---
    int Position() const;
    void setPosition(int value);
    int SelLength() const;
    QString SelText() const;
    int CopyToClipboard(int maxLength = -1);
    void SelectAll();
    bool FindNext(const QString& text, bool matchCase);
    void Print(QPrinter* printer, int fromPage, int toPage);

    // --- History of the whole view ---
    int HistoryIndex() const;
    void setHistoryIndex(int index);
    int HistoryCount() const;
    bool GoBack();
    bool GoForward();
    void ClearHistory();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ql
