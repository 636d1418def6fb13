#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tamrack {

// The browse dialog's message box: modal, titled "Tamrack", no icon, an OK button only.
void ShowBrowseMessage(QWidget* parent, const QString& text);

// For tests: while an answerer is set, a message goes to it instead of a modal box, so a test
// reads the text without running a nested event loop. Pass an empty function to go back to the
// real box.
void SetBrowseMessageAnswerer(std::function<void(const QString& text)> answerer);

} // namespace tamrack
