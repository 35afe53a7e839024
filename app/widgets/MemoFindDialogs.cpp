/*
 * Search and replace over a QPlainTextEdit, and the modeless dialogs that drive it. TMemoSearch
 * turns the dialog's options into document find flags. The free functions work on the editor's
 * cursor and document, and each button click builds a fresh TMemoSearch from the widgets and
 * passes it to them. The base constructor creates the shared widgets and signal wiring, and each
 * derived constructor calls LayOut once its own widgets exist. A failed search is reported through
 * the message sink when one is set, otherwise in a message box.
 */
#include "MemoFindDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "FormControls.h"

// Each option adds one flag, so with all options off the search is forward, substring and
// case-insensitive.
QTextDocument::FindFlags TMemoSearch::Flags() const
{
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (backward)
        flags |= QTextDocument::FindBackward;
    return flags;
}

bool FindNextInMemo(QPlainTextEdit* memo, const TMemoSearch& search)
{
    // An empty search text returns false without touching the selection.
    if (memo == nullptr || search.text.isEmpty())
        return false;
    // QPlainTextEdit::find searches from the editor's cursor and does not wrap, so reaching the
    // end (or the start when going up) gives false.
    return memo->find(search.text, search.Flags());
}

namespace {

// Compares the whole selection with the search text, honouring only the case option; the
// whole-word and direction options play no part here.
bool SelectionMatches(const QPlainTextEdit* memo, const TMemoSearch& search)
{
    const QString selected = memo->textCursor().selectedText();
    return !selected.isEmpty()
           && selected.compare(search.text, search.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

} // namespace

bool ReplaceInMemo(QPlainTextEdit* memo, const TMemoSearch& search, const QString& replacement)
{
    if (memo == nullptr || search.text.isEmpty())
        return false;
    bool replaced = false;
    if (SelectionMatches(memo, search)) {
        memo->textCursor().insertText(replacement);
        replaced = true;
    }
    // The search runs first so the next match is selected even after a replacement; written as
    // replaced || find, it would stop short after a replacement. If a selected match is replaced
    // and no further match exists, the result is still true.
    return FindNextInMemo(memo, search) || replaced;
}

int ReplaceAllInMemo(QPlainTextEdit* memo, const TMemoSearch& search, const QString& replacement)
{
    if (memo == nullptr || search.text.isEmpty())
        return 0;
    QTextDocument::FindFlags flags = search.Flags();
    // Backward is dropped because the loop below walks forward from the document start.
    flags &= ~QTextDocument::FindFlags(QTextDocument::FindBackward);
    QTextCursor edit(memo->document());
    // Opening an edit block around every insertion makes the whole run a single undo step.
    edit.beginEditBlock();
    int count = 0;
    // Starts at position 0, so the whole document is searched whatever the caret position.
    QTextCursor found = memo->document()->find(search.text, 0, flags);
    while (!found.isNull()) {
        found.insertText(replacement);
        ++count;
        // Resumes at the end of the inserted text, so a replacement is never searched again.
        // Replacing "a" with "aa" in "aaa" counts 3 and gives "aaaaaa", not an endless loop.
        found = memo->document()->find(search.text, found.position(), flags);
    }
    edit.endEditBlock();
    return count;
}

// Widgets are created as children of the dialog but not placed; the derived constructor's LayOut
// call arranges them.
TAdvMemoFindDialogBase::TAdvMemoFindDialogBase(QPlainTextEdit* memo, const QString& notFoundMessage, QWidget* parent)
    : QDialog(parent, DialogWindowFlags())
    , m_memo(memo)
    , m_notFoundMessage(notFoundMessage)
{
    EditFindText = Named(new QLineEdit(this), "EditFindText");
    CheckBoxMatchCase = Named(new QCheckBox(QStringLiteral("Match &case"), this), "CheckBoxMatchCase");
    CheckBoxWholeWord = Named(new QCheckBox(QStringLiteral("&Whole words only"), this), "CheckBoxWholeWord");
    CheckBoxSearchUp = Named(new QCheckBox(QStringLiteral("Search &up"), this), "CheckBoxSearchUp");
    ButtonFindNext = Named(new QPushButton(QStringLiteral("&Find Next"), this), "ButtonFindNext");
    // Being the default button, Find Next also runs when Enter is pressed in the find field.
    ButtonFindNext->setDefault(true);
    ButtonCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "ButtonCancel");
    connect(ButtonFindNext, &QPushButton::clicked, this, &TAdvMemoFindDialogBase::ButtonFindNextClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds the find row and then the extra rows in the given order, with the option boxes below them
// and the buttons in a right-hand column. The stretch factor 1 gives spare width to the fields,
// and the trailing stretch keeps the buttons at the top.
void TAdvMemoFindDialogBase::LayOut(const QList<QPair<QString, QWidget*>>& extraFields,
                                    const QList<QPushButton*>& buttons)
{
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), EditFindText);
    for (const auto& [label, field] : extraFields)
        fields->addRow(label, field);
    auto* options = new QVBoxLayout;
    options->addWidget(CheckBoxMatchCase);
    options->addWidget(CheckBoxWholeWord);
    options->addWidget(CheckBoxSearchUp);
    auto* buttonColumn = new QVBoxLayout;
    for (QPushButton* button : buttons)
        buttonColumn->addWidget(button);
    buttonColumn->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttonColumn);
}

void TAdvMemoFindDialogBase::Execute()
{
    const QString selected = m_memo->textCursor().selectedText();
    // A selection spanning lines contains U+2029 and cannot go into a one-line field, so it is not
    // proposed. An empty selection keeps the previous text.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        EditFindText->setText(selected);
    // Selecting all the text lets typing replace the proposal.
    EditFindText->selectAll();
    EditFindText->setFocus();
    // show() keeps the dialog modeless; raise and activateWindow bring an already open dialog to
    // the front.
    show();
    raise();
    activateWindow();
}

// Read from the widgets on every click, so changed options take effect at once.
TMemoSearch TAdvMemoFindDialogBase::CurrentSearch() const
{
    TMemoSearch search;
    search.text = EditFindText->text();
    search.matchCase = CheckBoxMatchCase->isChecked();
    search.wholeWord = CheckBoxWholeWord->isChecked();
    search.backward = CheckBoxSearchUp->isChecked();
    return search;
}

void TAdvMemoFindDialogBase::ButtonFindNextClick()
{
    if (!FindNextInMemo(m_memo, CurrentSearch()))
        TellNotFound();
}

void TAdvMemoFindDialogBase::TellNotFound()
{
    if (m_messageSink) {
        m_messageSink(m_notFoundMessage);
        return;
    }
    QMessageBox::information(this, QCoreApplication::applicationName(), m_notFoundMessage);
}

TAdvMemoFindDialog::TAdvMemoFindDialog(QPlainTextEdit* memo, QWidget* parent)
    : TAdvMemoFindDialogBase(memo, QStringLiteral("Finished searching the document. The search item was not found."),
                             parent)
{
    setWindowTitle(QStringLiteral("Find"));
    LayOut({}, {ButtonFindNext, ButtonCancel});
}

// Unlike the find dialog, adds a replace field as an extra form row and two more buttons.
TAdvMemoFindReplaceDialog::TAdvMemoFindReplaceDialog(QPlainTextEdit* memo, QWidget* parent)
    : TAdvMemoFindDialogBase(memo, QStringLiteral("Text not found"), parent)
{
    setWindowTitle(QStringLiteral("Replace"));
    EditReplaceText = Named(new QLineEdit(this), "EditReplaceText");
    ButtonReplace = Named(new QPushButton(QStringLiteral("&Replace"), this), "ButtonReplace");
    ButtonReplaceAll = Named(new QPushButton(QStringLiteral("Replace &All"), this), "ButtonReplaceAll");
    connect(ButtonReplace, &QPushButton::clicked, this, &TAdvMemoFindReplaceDialog::ButtonReplaceClick);
    connect(ButtonReplaceAll, &QPushButton::clicked, this, &TAdvMemoFindReplaceDialog::ButtonReplaceAllClick);

    LayOut({{QStringLiteral("Re&place with:"), EditReplaceText}},
           {ButtonFindNext, ButtonReplace, ButtonReplaceAll, ButtonCancel});
}

void TAdvMemoFindReplaceDialog::ButtonReplaceClick()
{
    if (!ReplaceInMemo(m_memo, CurrentSearch(), EditReplaceText->text()))
        TellNotFound();
}

void TAdvMemoFindReplaceDialog::ButtonReplaceAllClick()
{
    // A Replace All that changed nothing is reported as not found.
    if (ReplaceAllInMemo(m_memo, CurrentSearch(), EditReplaceText->text()) == 0)
        TellNotFound();
}
