/*
 * Plays the click as the application's beep, the desktop bell.
 */
#include "ClickSound.h"

#include <QApplication>

void TClickSound::Play()
{
    QApplication::beep();
}
