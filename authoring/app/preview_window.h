// A plain preview of one publication file in a child window of the main window: pages and text
// files as documents, images as a picture. Only one preview exists at a time; the next preview
// reuses it until it is closed.
#pragma once

#include <QWidget>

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
    // Documents and images are read from the previewed file's folder.
    ql::FrameView* viewer = nullptr;
    QString folder;
};

// Shows `file` (drive form; `native` is its resolved native path) with the sample page's
// defaults. An unsupported type reports message 17 and closes the preview. Returns the preview
// window, or null when the file was refused.
PreviewWindow* showPreview(MainWindow* mainForm, const QString& file, const QString& native,
                          const PublicationOptions& defaults);

// The preview window now open, or null.
PreviewWindow* currentPreview();

} // namespace ql::author
