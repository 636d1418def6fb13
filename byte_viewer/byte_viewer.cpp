#include "byte_viewer/byte_viewer.h"

#include "byte_viewer/byte_rows_view.h"
#include "shared/ui/path_text.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tamrack {

namespace {

QString bitsText(BitChoice bits) {
    switch (bits) {
    case BitChoice::Low:
        return QStringLiteral("low bits");
    case BitChoice::High:
        return QStringLiteral("high bits");
    case BitChoice::Whole:
        break;
    }
    return QStringLiteral("whole bytes");
}

QString fileNameOf(const std::string& filePath) {
    // On Windows both separators divide a path; on POSIX a backslash is part of a name.
    const QString path = QDir::fromNativeSeparators(PathFromBytes(filePath));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString HitDescription(const FileHit& hit) {
    return QStringLiteral("Hit at %1: %2 %3, %4 compared")
        .arg(QString::number(hit.byteOffset, 16).toUpper())
        .arg(hit.runLength)
        .arg(hit.runLength == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))
        .arg(bitsText(hit.bits));
}

ByteViewer::ByteViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("byteViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The owner's pointer is busy while it searches; this window is not.
    setCursor(Qt::ArrowCursor);

    m_view = new ByteRowsView(this);
    m_view->setObjectName(QStringLiteral("byteView"));
    m_view->setAccessibleName(QStringLiteral("Bytes"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblHit"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);
    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    connect(m_view, &ByteRowsView::stateChanged, this, &ByteViewer::updateStatus);
    setFocusProxy(m_view);
}

void ByteViewer::showHit(const FileHit& hit) {
    setWindowTitle(QStringLiteral("%1 - %2").arg(fileNameOf(hit.filePath),
                                                 QString::number(hit.byteOffset, 16).toUpper()));
    m_view->showHit(hit);
    updateStatus();
    if (!isVisible()) {
        // Sized when it opens, once the file's length is known: the offsets of a file of 4 GiB
        // or more take nine digits or more, and a row sized for eight would be cut.
        fitRows();
    }
}

void ByteViewer::fitRows() {
    // Room for whole rows, but never more than the screen holds (at scale 2 a row of bytes
    // can be wider than the screen; the view then scrolls sideways).
    QSize wanted = sizeHint();
    const QWidget* owner = parentWidget();
    if (const QScreen* screen = owner != nullptr ? owner->screen() : nullptr) {
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        wanted = wanted.boundedTo(room);
    }
    resize(wanted);
}

const FileHit& ByteViewer::hit() const {
    return m_view->hit();
}

void ByteViewer::updateStatus() {
    QString text;
    if (const auto& failure = m_view->failure()) {
        text = QString::fromStdString(ErrorReportText(*failure));
    } else {
        text = HitDescription(m_view->hit());
        if (!m_view->notice().isEmpty()) {
            text += QStringLiteral(". ") + m_view->notice();
        }
    }
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

void ByteViewer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ByteViewer* ShowHitBytes(QWidget& owner, const FileHit& hit) {
    ByteViewer* viewer = nullptr;
    for (ByteViewer* open : owner.findChildren<ByteViewer*>(Qt::FindDirectChildrenOnly)) {
        // A viewer closed a moment ago is still there until the event loop deletes it.
        if (open->isVisible() && open->hit().filePath == hit.filePath) {
            viewer = open;
            break;
        }
    }
    if (viewer == nullptr) {
        viewer = new ByteViewer(&owner);
    }
    viewer->showHit(hit);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

} // namespace tamrack
