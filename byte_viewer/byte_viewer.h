#pragma once

#include "byte_viewer/file_hit.h"

#include <QWidget>

class QLabel;

namespace tamrack {

class ByteRowsView;

// A window showing the bytes of one file around a hit: the bytes themselves (ByteRowsView) and a
// line below them saying which hit is marked, or why the file cannot be shown. It is titled
// with the file's name and the hit's offset, can be resized, and closes with Escape. Its size
// and place are not kept anywhere.
class ByteViewer : public QWidget {
    Q_OBJECT

public:
    // A window of its own, over `owner`, which destroys it when it goes.
    explicit ByteViewer(QWidget* owner);

    // Marks `hit` and centres its row; the title and the line below follow.
    void showHit(const FileHit& hit);
    const FileHit& hit() const;
    ByteRowsView& view() { return *m_view; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateStatus();
    void fitRows();

    ByteRowsView* m_view = nullptr;
    QLabel* m_status = nullptr;
};

// Shows `hit` in the viewer of its file among `owner`'s open viewers, moving that viewer to the
// hit, or opens a new viewer when the file has none. Returns the viewer.
ByteViewer* ShowHitBytes(QWidget& owner, const FileHit& hit);

// "Hit at 1F0: 3 bytes, low bits compared"
QString HitDescription(const FileHit& hit);

} // namespace tamrack
