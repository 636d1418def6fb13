#include "browse_dialog/drive_combo.h"

namespace tamrack {

DriveCombo::DriveCombo(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            emit driveChanged();
        }
    });
    // A pick from the drop-down changes the index (and reports it) before it is activated, so
    // the index must be taken when the drop-down opens.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const bool again = index == m_indexAtPopup;
        m_indexAtPopup = -1;
        if (again) {
            emit driveChosenAgain();
        }
    });
}

void DriveCombo::showPopup() {
    m_indexAtPopup = currentIndex();
    QComboBox::showPopup();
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
