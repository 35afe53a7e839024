// A window that gets a new native window while shown keeps its place: the window
// manager's placing of the new native window elsewhere is undone, a later move stays.

#include <QtTest>

#include <QWidget>

#include "NativeWindowPlace.h"

class TestNativeWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void theWindowManagersPlacingOfANewNativeWindowIsUndone()
    {
        QWidget window;
        KeepPlaceAcrossNativeWindows(&window);
        window.setGeometry(300, 200, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect place = window.geometry();

        // A new native window, which the window manager puts in the corner.
        QEvent newNativeWindow(QEvent::WinIdChange);
        QCoreApplication::sendEvent(&window, &newNativeWindow);
        window.move(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), place, 30000);

        // A move of its own afterwards stays.
        window.move(50, 60);
        QCoreApplication::processEvents();
        QCOMPARE(window.pos(), QPoint(50, 60));
    }
};

QTEST_MAIN(TestNativeWindowPlace)
#include "tst_nativewindowplace.moc"
