#include "browse_command.h"

namespace tamrack {

// The dialog is not built yet; until it is, Browse changes nothing.
void RunBrowseCommand(QLineEdit&) {}

} // namespace tamrack
