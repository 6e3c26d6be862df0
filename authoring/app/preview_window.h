// A plain preview of one publication file in a child window of the main window: pages and text
// files as documents, images as a picture. Only one preview exists at a time; the next preview
// reuses it until it is closed.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

#include "publication/options.h"

namespace ql {
class FrameView;
}

namespace ql::author {

class MainWindow;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // ---- handlers ----
    // The mouse moved over a link (both empty when it left one): the status line.
    void linkCovered(const QString& target, const QString& url);
    // A link was clicked: web addresses go to the status line, sounds play, programs start
    // after a question, MIDI and AVI files open in the desktop's player; anything else is shown
    // in the status line and followed by the view (handled stays false).
    void linkClicked(const QString& target, const QString& url, bool& handled);

    // Plays a wave file without waiting; tests replace it. A failure is not reported.
    std::function<void(const QString& nativeFile)> playSound;

    // Documents and images are read from the previewed file's folder.
    ql::FrameView* viewer = nullptr;
    QLabel* statusLine = nullptr;
    QString folder;

private:
    QString nativeName(const QString& name) const;
};

// Shows `file` (drive form; `native` is its resolved native path) with the sample page's
// defaults. An unsupported type reports message 17 and closes the preview. Returns the preview
// window, or null when the file was refused.
PreviewWindow* showPreview(MainWindow* mainForm, const QString& file, const QString& native,
                          const PublicationOptions& defaults);

// The preview window now open, or null.
PreviewWindow* currentPreview();

} // namespace ql::author
