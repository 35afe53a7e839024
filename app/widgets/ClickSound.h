#pragma once

// The short click the main window plays when it opens a result. There is no sound
// file to play on Linux desktops in general: the desktop's own bell stands in.

#include <QObject>

class TClickSound : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void Play();
};
