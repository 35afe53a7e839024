/*
 * Builds the window that shows an update's message and its what's-new text, with buttons for the
 * two web pages, and opens it without blocking its caller. The button clicks pass through
 * OpenIfWebPage, which hands only the addresses that IsWebAddress accepts to the replaceable
 * OpenPage pointer, so a test can see what would be opened. The two addresses are kept as members
 * because the click handlers read them after construction.
 */
#include "UpdateNoticeDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DesktopOpener.h"
#include "FormControls.h"
#include "Kvutils_commandparse.h"
#include "LongLineTextEdit.h"
#include "QzuDownloader.h"

namespace {

// Addresses may come from the remote version file: only web pages are opened.
void OpenIfWebPage(const QString& address)
{
    const std::string page = address.toStdString();
    // An address that fails the test opens nothing, and its button stays as it was.
    if (IsWebAddress(page))
        TUpdateNoticeDialog::OpenPage(page);
}

// The texts carry CR LF line ends; a text view wants plain line feeds.
QString ForDisplay(QString text)
{
    // Every CR is removed, so "a\r\nb" becomes "a\nb", and a lone CR disappears rather than
    // becoming a line break.
    return text.remove(QLatin1Char('\r'));
}

QPushButton* NewPageButton(const char* name, const QString& caption, const QString& address)
{
    auto* button = Named(new QPushButton(caption), name);
    button->setAutoDefault(false);
    // A page that the check supplies empty hides its button.
    button->setVisible(!address.isEmpty());
    return button;
}

} // namespace

// Opens on the desktop unless a test points it somewhere else before a click.
void (*TUpdateNoticeDialog::OpenPage)(const std::string& address) = OpenOnDesktop;

TUpdateNoticeDialog::TUpdateNoticeDialog(const QString& webPage, const QString& updaterWebPage, const QString& title,
                                         const QString& message, const QString& whatsNew, QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_webPage(webPage)
    , m_updaterWebPage(updaterWebPage)
{
    setObjectName(QStringLiteral("UpdateNotice"));
    setWindowTitle(title);
    resize(520, 420);

    LabelMessage = Named(new QLabel(ForDisplay(message)), "LabelMessage");
    // Plain text shows any markup in the remote message as it is written.
    LabelMessage->setTextFormat(Qt::PlainText);
    LabelMessage->setWordWrap(true);
    LabelMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelWhatsNew = Named(new QLabel(QStringLiteral("WHAT'S NEW:")), "LabelWhatsNew");
    LabelWhatsNew->setTextFormat(Qt::PlainText);
    MemoWhatsNew = Named(new TLongLineTextEdit, "MemoWhatsNew");
    MemoWhatsNew->setReadOnly(true);
    MemoWhatsNew->ShowText(ForDisplay(whatsNew));

    ButtonProgramWebPage = NewPageButton("ButtonProgramWebPage", QStringLiteral("Visit program web page"), webPage);
    ButtonUpdaterWebPage = NewPageButton("ButtonUpdaterWebPage", QStringLiteral("Get QzUpdater"), updaterWebPage);
    ButtonClose = Named(new QPushButton(QStringLiteral("Close")), "ButtonClose");
    // With auto-default off, a focused button does not take Return, so it reaches keyPressEvent.
    ButtonClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonProgramWebPage);
    buttons->addWidget(ButtonUpdaterWebPage);
    buttons->addStretch();
    buttons->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessage);
    layout->addWidget(LabelWhatsNew);
    // Stretch factor 1 gives the what's-new text the height the window gains when it grows.
    layout->addWidget(MemoWhatsNew, 1);
    layout->addLayout(buttons);

    connect(ButtonProgramWebPage, &QPushButton::clicked, this, [this]() { OpenIfWebPage(m_webPage); });
    connect(ButtonUpdaterWebPage, &QPushButton::clicked, this, [this]() { OpenIfWebPage(m_updaterWebPage); });
    connect(ButtonClose, &QPushButton::clicked, this, [this]() { done(CloseResult); });
}

void TUpdateNoticeDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Swallowed, because QDialog would otherwise reject and close the notice on Escape.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return ends the notice with Accepted, while the Close button ends it with CloseResult.
        done(QDialog::Accepted);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

TUpdateNoticeDialog* ShowUpdateNotice(QWidget* owner, const QString& webPage, const QString& updaterWebPage,
                                      const QString& title, const QString& message, const QString& whatsNew)
{
    auto* notice = new TUpdateNoticeDialog(webPage, updaterWebPage, title, message, whatsNew, owner);
    // show rather than exec, so the caller returns at once; the notice deletes itself when closed,
    // so the returned pointer must not be kept past that.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
    return notice;
}
