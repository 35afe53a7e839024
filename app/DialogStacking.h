#pragma once

// A dialog that stays in front of its owner window. The window manager keeps a dialog
// above the native window it was told the dialog belongs to, when the dialog is shown.
// The owner can get a new native window while the dialog is up (the first web view
// of the output preview needs one of another kind), and the dialog would then sink
// behind its owner, which looks frozen while the dialog holds it disabled. The dialog
// is therefore shown again for the owner's new native window, raised and activated.

class QDialog;
class QWidget;

// Lasts as long as the dialog.
void KeepDialogOverOwner(QDialog* dialog, QWidget* owner);

// A dialog opens where it was left. Qt centres a dialog at every showing that follows
// no move, and once the window manager has framed it, Qt counts the frame into that
// place twice: from its second showing on, the dialog stood a title bar lower. When
// the dialog hides, the place it had is given back to it as its geometry, the frame
// counted as Qt counted it, so it shows there again. Lasts as long as the dialog.
void KeepDialogPlace(QDialog* dialog);
