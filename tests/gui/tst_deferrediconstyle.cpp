/*
 * Checks TDeferredIconStyle. Its two toolbar extension icons must match the base style's icons in
 * sizes and in pixels, at scales 1 and 2, normal and disabled. Other icons must come straight from
 * the base style. Once the style is set application-wide, a menu bar's extension button must show
 * the base style's icon.
 */
#include <QtTest>

#include <QMainWindow>
#include <QMenuBar>
#include <QToolButton>

#include "DeferredIconStyle.h"

namespace {

// Converts to ARGB32, so two icons compare pixel by pixel whatever format their pixmaps were made
// in.
QImage Picture(const QIcon& icon, const QSize& size, qreal scale, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(size, scale, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The extension icons are read late, and what is read is the desktop style's own.
class TestDeferredIconStyle : public QObject
{
    Q_OBJECT

private slots:
    void extensionIconsDrawAsTheBaseStyleDrawsThem()
    {
        TDeferredIconStyle style;
        for (const QStyle::StandardPixmap which :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon deferred = style.standardIcon(which);
            const QIcon real = style.baseStyle()->standardIcon(which);
            QVERIFY(!deferred.isNull());
            // Sizes are compared before any pixmap is drawn, so they come from the deferred icon
            // itself.
            QCOMPARE(deferred.availableSizes(), real.availableSizes());
            QCOMPARE(deferred.actualSize(QSize(32, 32)), real.actualSize(QSize(32, 32)));
            for (const qreal scale : {1.0, 2.0}) {
                QCOMPARE(Picture(deferred, QSize(16, 16), scale), Picture(real, QSize(16, 16), scale));
                QCOMPARE(Picture(deferred, QSize(16, 16), scale, QIcon::Disabled),
                         Picture(real, QSize(16, 16), scale, QIcon::Disabled));
            }
        }
        // Every other icon comes straight from the base style.
        QCOMPARE(Picture(style.standardIcon(QStyle::SP_DialogOkButton), QSize(16, 16), 1.0),
                 Picture(style.baseStyle()->standardIcon(QStyle::SP_DialogOkButton), QSize(16, 16), 1.0));
        // The OK button is not one of the deferred icons.
        QVERIFY(!IsDeferredStandardIcon(QStyle::SP_DialogOkButton));
    }

    void aMenuBarsExtensionButtonShowsTheIcon()
    {
        // On the heap, since QApplication::setStyle takes ownership of the style.
        auto* style = new TDeferredIconStyle;
        QApplication::setStyle(style);
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"));
        // The menu bar's extension button is found by its object name; the test fails if none
        // exists.
        auto* extension = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(extension != nullptr);
        // Taken with the menu bar as widget, so both icons come through the same widget-aware
        // lookup.
        const QIcon real =
            style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, window.menuBar());
        QCOMPARE(Picture(extension->icon(), QSize(16, 16), 1.0), Picture(real, QSize(16, 16), 1.0));
    }
};

QTEST_MAIN(TestDeferredIconStyle)
#include "tst_deferrediconstyle.moc"
