#pragma once

class QWidget;

namespace tamrack {

// Makes the access keys (Alt and the underlined letter) of the buttons and check boxes inside
// `window` act the moment they arrive. Qt shows such a button pressed for about 100 ms and only
// then clicks it, so a key typed right after the access key acted first: Alt+C then Enter
// searched and then cleared the new hits, and Alt+H then Enter searched with the old bit choice
// and flipped the box during the scan. The pressed look is left out: it could only be shown by
// holding the click back. A letter that two controls share still moves the focus between them,
// as before. Covers the buttons that exist at the call.
void MakeAccessKeysImmediate(QWidget& window);

} // namespace tamrack
