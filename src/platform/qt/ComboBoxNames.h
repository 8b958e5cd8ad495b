#pragma once

class QComboBox;
class QLabel;

namespace tavlin::qt {

// Names `box` by `label`, which becomes its buddy: the label's words, without a closing colon.
void nameByLabel(QComboBox& box, QLabel& label);

// On X11 Qt's own accessible combo box is named by its current item ("Open App", "None") and
// leaves what it is for to the label; ours is named by its accessible name, and its current item
// is its value. Installed once with the application: it serves every combo box whose accessible
// interface is asked for afterwards.
void readComboBoxesByTheirNames();

} // namespace tavlin::qt
