#pragma once

// A dialog that stays in front of its owner window. The window manager keeps a dialog
// above the native window it was told the dialog belongs to, when the dialog is shown.
// The owner can get a new native window while the dialog is up (the first web view
// of the output preview needs one of another kind), and the dialog would then sink
// behind its owner, which looks frozen while the dialog holds it disabled. The dialog
// is therefore shown again for the owner's new native window, raised and activated.
//
// Where a dialog opens. Qt centres a dialog at every showing that follows no move, but
// once the window manager has framed it, Qt counts the frame into that place twice:
// from its second showing on, the dialog stood a title bar lower. The dialogs here are
// placed by their client area instead (DialogPlace.h), which the window system frames
// once.

#include <QRect>

class QDialog;
class QWidget;

// Lasts as long as the dialog.
void KeepDialogOverOwner(QDialog* dialog, QWidget* owner);

// A dialog that opens centred on its owner at every showing, wherever the owner went
// meanwhile. Lasts as long as the dialog.
void CentreDialogOnOwner(QDialog* dialog);

// A dialog that opens where it was left, or where the settings placed it; until it
// has such a place, centred on its owner. When the dialog hides, the place it had is
// given back to it as its client area, so it shows there again. Lasts as long as the
// dialog.
void KeepDialogPlace(QDialog* dialog);

// The client area a window without a place of its own opens at: a dialog centred on
// its owner, a window without an owner centred on its screen's free area.
QRect OpeningPlace(const QWidget* window);
