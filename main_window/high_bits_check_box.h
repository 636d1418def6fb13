#pragma once

#include <QCheckBox>

namespace tamrack {

// The bit choice box. It holds three states, but a click only toggles between unchecked and
// checked: the grayed state (compare whole bytes) comes only from the settings file.
class HighBitsCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {
        // From grayed, as from checked, the next state is unchecked.
        setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    }
};

} // namespace tamrack
