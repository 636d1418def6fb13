#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tamrack {

// The program's message boxes, for both windows: modal, titled "Tamrack", without an icon. A
// carriage return in the text starts a new line in every style (the box holds it as a line
// feed).

// A message with an OK button.
void ShowMessage(QWidget* parent, const QString& text);

// A question with Yes and No; Yes is the default button and the only ways out are the two
// buttons (Escape and the close box do nothing). True for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

// For tests: while an answerer is set, every box, fully built (title, text, icon, buttons and
// default button) but not yet shown, goes to it in place of its modal loop. The answerer returns
// the button the user pressed, or std::nullopt to let the box run modally as it would without
// an answerer (for a test that must meet the real modal box). Returns the answerer set before,
// so that answerers can nest; an empty function goes back to the real boxes.
using MessageBoxAnswerer =
    std::function<std::optional<QMessageBox::StandardButton>(QMessageBox& box)>;
MessageBoxAnswerer SetMessageBoxAnswererForTesting(MessageBoxAnswerer answerer);

} // namespace tamrack
