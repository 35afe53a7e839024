#pragma once

// The update notice: what the update check found, the newer entries of the
// what's-new text and buttons for the program's and the updater's web pages. It is
// no modal window: the main window stays usable while it is open, and each notice
// keeps its own texts.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TLongLineTextEdit;

class TUpdateNoticeDialog : public QDialog
{
    Q_OBJECT

public:
    // Texts come from the web: they are shown as plain text.
    TUpdateNoticeDialog(const QString& webPage, const QString& updaterWebPage, const QString& title,
                        const QString& message, const QString& whatsNew, QWidget* parent = nullptr);

    QLabel* LabelMessage = nullptr;
    QLabel* LabelWhatsNew = nullptr;
    TLongLineTextEdit* MemoWhatsNew = nullptr;
    QPushButton* ButtonProgramWebPage = nullptr;
    QPushButton* ButtonUpdaterWebPage = nullptr;
    QPushButton* ButtonClose = nullptr;

    // The result of the close button, as the notice has always given it.
    static constexpr int CloseResult = 8;

    // Opens a page with the desktop; the buttons hand it http and https pages only.
    // Tests replace the opener.
    static void (*OpenPage)(const std::string& address);

protected:
    // Escape does not close the notice; Enter closes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_webPage;
    QString m_updaterWebPage;
};

// Shows a notice beside the owner window (which stays enabled) and returns at once;
// the notice deletes itself when closed.
TUpdateNoticeDialog* ShowUpdateNotice(QWidget* owner, const QString& webPage, const QString& updaterWebPage,
                                      const QString& title, const QString& message, const QString& whatsNew);
