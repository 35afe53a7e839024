#include <QtTest>

#include "MainFormUnit.h"

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheProductTitle()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
