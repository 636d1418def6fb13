#include "file_drop.h"

#include "shared/ui/path_text.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QWidget>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace tamrack {

namespace {

// Watches the window and every control that takes drops of its own (the text boxes), since a
// drag over a control reaches that control first.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QLineEdit& pathBox, QObject* parent) : QObject(parent), m_pathBox(pathBox) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        auto* const drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) {
            return false;
        }
        // Every drag that carries URLs is ours, accepted or refused: a text box would otherwise
        // paste the URL's text into itself.
        const QString path = DroppedFilePath(drop->mimeData()->urls());
        // Never a move: the source would delete the file once the path is taken.
        const Qt::DropAction action = (drop->possibleActions() & Qt::CopyAction) ? Qt::CopyAction
                                      : (drop->possibleActions() & Qt::LinkAction)
                                          ? Qt::LinkAction
                                          : Qt::IgnoreAction;
        if (path.isEmpty() || action == Qt::IgnoreAction) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(action);
        drop->accept();
        if (event->type() == QEvent::Drop) {
            m_pathBox.selectAll();
            m_pathBox.insert(path);
        }
        return true;
    }

private:
    QLineEdit& m_pathBox;
};

bool isFolder(const QString& path) {
#ifdef Q_OS_WIN
    // Names are UTF-16 at the system, as in QString.
    return QFileInfo(path).isDir();
#else
    // The name's own bytes, which QFileInfo cannot spell when they are not UTF-8.
    struct stat info {};
    return ::stat(PathToBytes(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

} // namespace

QString DroppedFilePath(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return {};
    }
    const QString path = PathFromLocalUrl(urls.first());
    // A file that has gone meanwhile is still taken: Search then reports it as missing.
    if (path.isEmpty() || isFolder(path)) {
        return {};
    }
    return QDir::toNativeSeparators(path);
}

void InstallFileDrop(QWidget& window, QLineEdit& pathBox) {
    auto* const filter = new FileDropFilter(pathBox, &window);
    window.setAcceptDrops(true);
    window.installEventFilter(filter);
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->acceptDrops()) {
            control->installEventFilter(filter);
        }
    }
}

} // namespace tamrack
