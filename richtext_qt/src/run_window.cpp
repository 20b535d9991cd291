#include "richtext_qt/run_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace richtext_qt {

std::optional<QString> DroppedFile(const QMimeData* data) {
    if (!data) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

void RunWindow::OpenOnDoubleClick(QWidget* pathBox) {
    pathBox_ = pathBox;
    pathBox->installEventFilter(this);
}

bool RunWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pathBox_ && pathBox_ && event->type() == QEvent::MouseButtonDblClick) {
        if (!running_) Open();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void RunWindow::RunEnded() {
    running_ = false;
    if (!closeAfterRun_) return;
    closeAfterRun_ = false;
    close();
}

void RunWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The run is on this thread, further up the stack: stop it, and close once it has returned.
        Stop();
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    WriteSettings();
    event->accept();
}

// During a run the drop is refused: the path box keeps the path of the file being worked on.
void RunWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!running_ && DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void RunWindow::dropEvent(QDropEvent* event) {
    if (running_) return;
    const std::optional<QString> path = DroppedFile(event->mimeData());
    if (!path) return;
    SetInputFile(*path);
    event->acceptProposedAction();
}

}  // namespace richtext_qt
