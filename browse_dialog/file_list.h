#pragma once

#include "browse_dialog/file_system_source.h"

#include <QListView>

namespace tamrack {

class NameListModel;

// The file list: the files of its folder whose names match its pattern, hidden files included,
// one selectable at a time. Rows carry the file's name as DisplayRole. The folder is read once
// when it is set; a new pattern only filters the names already read, so typing a pattern stays
// quick on a large folder.
class FileList : public QListView {
    Q_OBJECT
public:
    explicit FileList(FileSystemSource& source, QWidget* parent = nullptr);
    ~FileList() override;

    QString path() const { return m_path; }
    // Shows the files of `folder`. A folder that cannot be read shows no files; the list still
    // takes it as its folder.
    void setPath(const QString& folder);

    QString pattern() const { return m_pattern; }
    // Filters the folder's files anew; the text is taken as it is (see WildcardPattern).
    void setPattern(const QString& pattern);

    // The selected entry's row, -1 when no file is selected.
    int listIndex() const;
    int listCount() const;
    // The name (without folder) of the entry at `index`; empty outside the list.
    QString list(int index) const;
    // The selected file's name, empty when no file is selected.
    QString fileName() const { return list(listIndex()); }

signals:
    // A file was clicked, or the selection moved to another file.
    void fileClicked();
    void fileDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refilter();

    FileSystemSource& m_source;
    NameListModel* m_model;
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    QStringList m_names;       // every file of the folder, sorted
    QStringList m_foldedNames; // the same, case-folded once for matching
    int m_rowBeforePress = -1;
};

} // namespace tamrack
