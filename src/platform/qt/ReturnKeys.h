#pragma once

class QWidget;

namespace tavlin::qt {

// One rule for Return and Enter in every sheet and dialog, and in the bars of buttons that are
// no dialog: they press the focused push or tool button; only when no button has the focus do
// they go on, in a dialog to its default button. Qt would send them to the default button
// whatever has the focus, as our buttons are not "auto default" (that makes a button the
// default one while it has the focus, and the first of them the default for good when none is).
// Installed on `scope`, for the buttons inside it.
void returnPressesFocusedButton(QWidget& scope);

} // namespace tavlin::qt
