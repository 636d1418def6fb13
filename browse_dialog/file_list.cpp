/*
 * Shows a folder's files, filtered by a wildcard pattern, in a single-selection list view. setPath
 * reads the folder once through the source and keeps each name beside its case-folded form. Both
 * setPath and setPattern then rebuild the shown rows by matching the folded names, and reset the
 * model with the result. Selection changes and clicks become fileClicked. A mouse press records
 * the selected row, so that a click on the file already selected still reports.
 */
#include "browse_dialog/file_list.h"

#include "browse_dialog/wildcard_pattern.h"

#include <QAbstractListModel>
#include <QMouseEvent>

namespace tamrack {

class NameListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Resets the whole model, so views drop their selection and current index along with the old
    // rows.
    void setNames(QStringList names) {
        beginResetModel();
        m_names = std::move(names);
        endResetModel();
    }
    const QStringList& names() const { return m_names; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_names.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_names.size()) {
            return {};
        }
        return m_names.at(index.row());
    }

private:
    QStringList m_names;
};

FileList::FileList(FileSystemSource& source, QWidget* parent)
    : QListView(parent), m_source(source), m_model(new NameListModel(this)) {
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line of text; with uniform sizes the view lays out 100,000 rows at once.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Ignores a change that leaves nothing selected, such as the one a refilter's model reset
        // causes.
        if (listIndex() >= 0) {
            emit fileClicked();
        }
    });
    connect(this, &QAbstractItemView::clicked, this, [this] {
        // A click on the file already selected changes no selection but is a click all the same.
        if (listIndex() >= 0 && listIndex() == m_rowBeforePress) {
            emit fileClicked();
        }
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit fileDoubleClicked();
        }
    });
}

FileList::~FileList() = default;

void FileList::setPath(const QString& folder) {
    m_path = folder;
    ListingResult listing = m_source.listFolder(folder, EntryKind::Files);
    m_names = std::move(listing.names);
    // The folded names stay index-aligned with m_names, because refilter reads both lists by the
    // same i.
    m_foldedNames.clear();
    m_foldedNames.reserve(m_names.size());
    for (const QString& name : m_names) {
        m_foldedNames.push_back(name.toCaseFolded());
    }
    refilter();
}

void FileList::setPattern(const QString& pattern) {
    m_pattern = pattern;
    refilter();
}

void FileList::refilter() {
    // The pattern is built once per refilter, not once per name.
    const WildcardPattern pattern(m_pattern);
    QStringList shown;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (pattern.matchesFolded(m_foldedNames.at(i))) {
            shown.push_back(m_names.at(i));
        }
    }
    m_model->setNames(std::move(shown));
}

int FileList::listIndex() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int FileList::listCount() const {
    return m_model->rowCount();
}

QString FileList::list(int index) const {
    if (index < 0 || index >= m_model->names().size()) {
        return {};
    }
    return m_model->names().at(index);
}

void FileList::mousePressEvent(QMouseEvent* event) {
    // Taken before the base class moves the selection, so the clicked handler can tell a click on
    // the file that was already selected.
    m_rowBeforePress = listIndex();
    QListView::mousePressEvent(event);
}

} // namespace tamrack
