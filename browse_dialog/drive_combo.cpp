#include "drive_combo.h"

namespace tamrack {

DriveCombo::DriveCombo(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            emit driveChanged();
        }
    });
}

void DriveCombo::fill(const QList<Volume>& volumes, const QString& currentRoot) {
    m_filling = true;
    clear();
    int current = 0;
    for (const Volume& volume : volumes) {
        if (volume.root == currentRoot) {
            current = count();
        }
        addItem(volume.entry);
    }
    setCurrentIndex(count() > 0 ? current : -1);
    m_filling = false;
}

} // namespace tamrack
