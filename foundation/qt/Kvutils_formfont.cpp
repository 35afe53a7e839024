/*
 * Gives a form the system's general font family and scales its point size by 96 over the primary
 * screen's DPI. GetScreenDpi returns -1 without an application or screen, which leaves the size
 * unchanged.
 */
#include "Kvutils_formfont.h"

#include <algorithm>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int GetScreenDpi()
{
    if (QGuiApplication::instance() == nullptr)
        return -1;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return -1;
    return static_cast<int>(screen->logicalDotsPerInchX());
}

int ScaledFormFontSize(int pointSize, int dpi)
{
    if (dpi == 96 || dpi <= 40)
        return pointSize;
    // At 120 dpi a 10 point font becomes 10 × 0.8 + 0.7 = 8.7, truncated to 8.
    return static_cast<int>(pointSize * (96.0 / dpi) + 0.7);
}

void FixFormFont(QWidget* form, int dpi)
{
    if (form == nullptr)
        return;
    QFont font = form->font();
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    const int size = font.pointSize();
    if (size > 0)
        font.setPointSize(std::max(1, ScaledFormFontSize(size, dpi)));
    form->setFont(font);
}

void ApplyStandardFormFont(QWidget* form)
{
    FixFormFont(form, GetScreenDpi());
}
