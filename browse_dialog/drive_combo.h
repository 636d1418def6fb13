#pragma once

#include "browse_dialog/file_system_source.h"

#include <QComboBox>

namespace tamrack {

// The drive box: a drop-down list of the volumes. It reports a change of drive, whether the
// user picked it with the mouse or the keyboard; filling it reports nothing. Picking from the
// drop-down the drive already shown changes nothing, and is reported apart.
class DriveCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DriveCombo(QWidget* parent = nullptr);

    // Offers `volumes` and shows the one whose root is `currentRoot` (the first when none is).
    void fill(const QList<Volume>& volumes, const QString& currentRoot);

    // The text of the entry shown.
    QString currentEntry() const { return currentText(); }

    void showPopup() override;

signals:
    void driveChanged();
    void driveChosenAgain();

private:
    bool m_filling = false;
    int m_indexAtPopup = -1;
};

} // namespace tamrack
