#pragma once

#include <QString>

class QWidget;

namespace tamrack {

// The program's message boxes: modal, titled "Tamrack", without an icon. A carriage return in
// the text starts a new line in every style (the box holds it as a line feed).

// A message with an OK button.
void ShowMessage(QWidget* parent, const QString& text);

// A question with Yes and No; Yes is the default button and the only ways out are the two
// buttons (Escape and the close box do nothing). True for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

} // namespace tamrack
