/*
 * Shows a folder as the chain of folders from its volume root down to it, each row indented by its
 * depth and marked with an open-folder icon, followed by its subfolders one level deeper. setPath
 * accepts a path or a volume designation. It opens a matching volume through the source and lists
 * the subfolders before touching any row, so a failure returns early and leaves the list and
 * m_path as they were. A double-click reopens the list on the clicked row's path. Typed characters
 * are reported, and Enter is kept from reaching the dialog.
 */
#include "browse_dialog/folder_list.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace tamrack {

namespace {

// A custom role that carries a row's depth to the delegate, placed above Qt's built-in roles.
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPixels = 7;

QString joinPath(const QString& folder, const QString& name) {
    // Avoids a doubled separator at a root: ("C:/", "x") gives "C:/x", while ("C:/a", "x") gives
    // "C:/a/x".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Indents each row by its depth, so the chain reads as a path and the subfolders hang below it.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        // At depth 2 the row starts 14 pixels to the right.
        shifted.rect.setLeft(option.rect.left() + IndentPixels * index.data(DepthRole).toInt());
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Widened by the same indent, so that a deep row's reported width includes its shift.
        size.rwidth() += IndentPixels * index.data(DepthRole).toInt();
        return size;
    }
};

} // namespace

struct FolderRow {
    QString text;
    QString path;
    int depth = 0;
    bool open = false; // on the chain down to the open folder
};

class FolderRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<FolderRow> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<FolderRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) {
            return {};
        }
        const FolderRow& row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return row.text;
        case Qt::DecorationRole:
            return QApplication::style()->standardIcon(row.open ? QStyle::SP_DirOpenIcon
                                                                : QStyle::SP_DirClosedIcon);
        case DepthRole:
            return row.depth;
        default:
            return {};
        }
    }

private:
    QList<FolderRow> m_rows;
};

FolderList::FolderList(FileSystemSource& source, QWidget* parent)
    : QListView(parent), m_source(source), m_model(new FolderRowsModel(this)) {
    setModel(m_model);
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A folder that cannot be opened any more (removed meanwhile) is simply not opened.
        setPath(list(index.row()));
    });
}

FolderList::~FolderList() = default;

std::optional<Failure> FolderList::setPath(const QString& folderOrDesignation) {
    // Cleaned first, so "C:/a/../b/" becomes "C:/b". FindVolume matches the raw argument, and a
    // volume it finds replaces this with the opened root.
    QString folder = QDir::cleanPath(folderOrDesignation);
    if (const Volume* volume = FindVolume(m_volumes, folderOrDesignation)) {
        FolderResult opened = m_source.openVolume(*volume);
        if (opened.failure) {
            return opened.failure;
        }
        folder = opened.folder;
    }
    ListingResult listing = m_source.listFolder(folder, EntryKind::Folders);
    if (listing.failure) {
        return listing.failure;
    }

    QList<FolderRow> rows;
    // Example: with root "/" and folder "/usr/lib", the rows are "/" at depth 0, "usr" at 1 and
    // "lib" at 2, then each subfolder at depth 3 with path "/usr/lib/<name>".
    const QString root = VolumeRootOf(m_volumes, folder);
    // The root is shown as the system writes it: "C:\" on Windows.
    rows.push_back(FolderRow{QDir::toNativeSeparators(root), root, 0, true});
    // For root "/", mid drops the leading slash, and SkipEmptyParts discards empty pieces, so only
    // folder names remain.
    const QStringList below = folder.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString chain = root;
    for (const QString& name : below) {
        chain = joinPath(chain, name);
        rows.push_back(FolderRow{name, chain, static_cast<int>(rows.size()), true});
    }
    // The last chain row is the open folder itself. It is at least 0 because the root row is
    // always added, and it is made current and scrolled into view.
    const int openRow = static_cast<int>(rows.size()) - 1;
    const int subfolderDepth = static_cast<int>(rows.size());
    for (const QString& name : listing.names) {
        rows.push_back(FolderRow{name, joinPath(folder, name), subfolderDepth, false});
    }
    m_model->setRows(std::move(rows));
    setCurrentIndex(m_model->index(openRow));
    scrollTo(currentIndex());

    // Compared before assigning, so reopening the same folder, for instance by double-clicking the
    // open row, emits no folderChanged.
    const bool changed = folder != m_path;
    m_path = folder;
    if (changed) {
        emit folderChanged();
    }
    return std::nullopt;
}

int FolderList::listIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int FolderList::listCount() const {
    return m_model->rowCount();
}

QString FolderList::list(int index) const {
    // -1 means no current row and returns the open folder, so list(listIndex()) still yields
    // m_path when nothing is current.
    if (index == -1) {
        return m_path;
    }
    if (index < 0 || index >= m_model->rows().size()) {
        return {};
    }
    return m_model->rows().at(index).path;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty()) {
        // Only the first character of the key's text is reported, as its UTF-16 code unit.
        emit characterTyped(text.at(0).unicode());
    }
    // Enter belongs to this list (its handler opens the highlighted folder); handing it on as
    // well would press OK and close the dialog on the folder just opened.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace tamrack
