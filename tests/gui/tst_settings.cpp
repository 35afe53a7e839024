#include <QtTest>

#include <QDir>
#include <QFile>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "MainFormUnit.h"
#include "Main_clientsave.h"
#include "SafeFiles.h"
#include "TempFolder.h"

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PutFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void companionFilesKeepLongTextsWhole()
    {
        TempFolder folder;
        const QString base = QString::fromStdString(folder.file("Morvanta"));
        QString longInput;
        for (int i = 0; i < 20000; ++i)
            longInput += QStringLiteral("item number %1\n").arg(i);
        QVERIFY(longInput.size() > 200000);
        {
            TAppWindows windows;
            windows.MainForm->AdvMemoInput->setPlainText(longInput);
            windows.MainForm->AdvMemo_ScoreOverides->setPlainText(QStringLiteral("a=1\nb=2"));
            QVERIFY(windows.MainForm->WriteCompanionFiles(base));
        }
        QCOMPARE(FileBytes(base + "_scoreoverides.txt"), QByteArray("a=1\r\nb=2\r\n"));
        QVERIFY(FileBytes(base + "_inputs.txt").endsWith("item number 19999\r\n"));

        TAppWindows windows;
        QVERIFY(windows.MainForm->ReadCompanionFiles(base));
        QCOMPARE(windows.MainForm->AdvMemoInput->toPlainText() + "\n", longInput);
        QCOMPARE(windows.MainForm->AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("a=1\nb=2"));
    }

    void aMissingCompanionLeavesThePaneAlone()
    {
        TempFolder folder;
        const QString base = QString::fromStdString(folder.file("Morvanta"));
        PutFile(base + "_inputs.txt", "only input\r\n");
        TAppWindows windows;
        windows.MainForm->AdvMemo_ScoreOverides->setPlainText(QStringLiteral("typed"));
        QVERIFY(windows.MainForm->ReadCompanionFiles(base));
        QCOMPARE(windows.MainForm->AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("typed"));
        QCOMPARE(windows.MainForm->AdvMemoInput->toPlainText(), QStringLiteral("only input"));
    }

    void aCompanionThatCouldNotBeReadIsNotWrittenOver()
    {
        TempFolder folder;
        const QString base = QString::fromStdString(folder.file("Morvanta"));
        const QString inputs = base + "_inputs.txt";
        PutFile(base + "_scoreoverides.txt", "kept=5\r\n");
        // Something is there that cannot be read as a file.
        QVERIFY(QDir().mkpath(inputs));
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QVERIFY(!form.ReadCompanionFiles(base));
        QCOMPARE(form.AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("kept=5"));

        // Whatever comes to be at the path later is the user's, not the empty pane's.
        QVERIFY(QDir().rmdir(inputs));
        PutFile(inputs, "precious\r\n");
        QVERIFY(!form.WriteCompanionFiles(base));
        QCOMPARE(FileBytes(inputs), QByteArray("precious\r\n"));
        QCOMPARE(FileBytes(base + "_scoreoverides.txt"), QByteArray("kept=5\r\n"));

        // Once read, it is the pane's again.
        QVERIFY(form.ReadCompanionFiles(base));
        form.AdvMemoInput->appendPlainText(QStringLiteral("more"));
        QVERIFY(form.WriteCompanionFiles(base));
        QCOMPARE(FileBytes(inputs), QByteArray("precious\r\nmore\r\n"));
    }

    void aFailedWriteLeavesTheOldFileWhole()
    {
        TempFolder folder;
        const QString path = QString::fromStdString(folder.file("Morvanta_inputs.txt"));
        PutFile(path, "old\r\n");
        QVERIFY(QDir().mkpath(SafeWriteSidePath(path)));
        QVERIFY(!WriteFileSafely(path, "new\r\n"));
        QCOMPARE(FileBytes(path), QByteArray("old\r\n"));
        QVERIFY(QDir().rmdir(SafeWriteSidePath(path)));
        QVERIFY(WriteFileSafely(path, "new\r\n"));
        QCOMPARE(FileBytes(path), QByteArray("new\r\n"));
        QVERIFY(!QFileInfo::exists(SafeWriteSidePath(path)));
        // A folder that does not exist cannot be written to.
        QVERIFY(!WriteFileSafely(QString::fromStdString(folder.file("missing/x.ini")), "x"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
