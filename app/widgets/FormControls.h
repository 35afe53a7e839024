#pragma once

// Small steps every window takes when it builds its controls.

#include <limits>

#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QWidget>

// Gives a new control its component name as objectName, so other windows and tests
// find it by that name; returns the control for chaining.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A line edit cuts every text at 32,767 characters by default, without a word; a box
// that shows a stored text (a path, the threshold, a script's label or options) takes
// it whole, or the next save would write the cut text.
inline QLineEdit* TakingWholeTexts(QLineEdit* edit)
{
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

// The light-yellow (info) background and its text colour of the log views.
inline void UseInfoColours(QWidget* view)
{
    QPalette infoPalette = view->palette();
    infoPalette.setColor(QPalette::Base, infoPalette.color(QPalette::ToolTipBase));
    infoPalette.setColor(QPalette::Text, infoPalette.color(QPalette::ToolTipText));
    view->setPalette(infoPalette);
}

// A dialog's frame: its title and a close box, no minimise or maximise button. Under
// X11 a window that asks for no button at all names no function it allows, and window
// managers then give it every one; so the close box stays, and a dialog that must not
// close refuses it in reject(), as it refuses Esc.
inline Qt::WindowFlags DialogWindowFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}
