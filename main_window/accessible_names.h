#pragma once

class QWidget;

namespace tamrack {

// Gives every control of the main window the name a screen reader speaks: a caption without its
// access-key "&", the prompt's text for the search box, "File path" for the path box and "Found"
// for the list of hits. Only names are set; captions, focus and behaviour stay as they are.
void NameMainWindowControls(QWidget& window);

} // namespace tamrack
