#pragma once

// Small steps every window takes when it builds its controls.

#include <QObject>

// Gives a new control its component name as objectName, so other windows and tests
// find it by that name; returns the control for chaining.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
