#pragma once

class QComboBox;
class QLabel;

namespace tavlin::qt {

// Names `box` by `label`, which becomes its buddy: the label's words, without a closing colon.
// On X11 Qt's own accessible combo box is named by its current item ("Open App", "None") and
// leaves what it is for to the label; ours is named as it is labelled, and its current item is
// its value. Every combo box made after the first call is read so.
void nameByLabel(QComboBox& box, QLabel& label);

} // namespace tavlin::qt
