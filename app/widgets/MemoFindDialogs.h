#pragma once

// The find and the find-and-replace dialogs of an editor pane. Both search from the
// caret towards the end (or the start) of the text without wrapping round, and say
// so when nothing more is found.

#include <functional>

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What to look for and how.
struct TMemoSearch {
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    bool backward = false;

    QTextDocument::FindFlags Flags() const;
};

// Selects the next match after (or before) the caret; false when there is none.
bool FindNextInMemo(QPlainTextEdit* memo, const TMemoSearch& search);
// Replaces the selection when it is a match, then selects the next match. False when
// nothing was replaced and no further match exists.
bool ReplaceInMemo(QPlainTextEdit* memo, const TMemoSearch& search, const QString& replacement);
// Replaces every match in the text as one undo step; returns how many.
int ReplaceAllInMemo(QPlainTextEdit* memo, const TMemoSearch& search, const QString& replacement);

class TAdvMemoFindDialogBase : public QDialog
{
    Q_OBJECT

public:
    using TMessageSink = std::function<void(const QString& message)>;

    QLineEdit* EditFindText = nullptr;
    QCheckBox* CheckBoxMatchCase = nullptr;
    QCheckBox* CheckBoxWholeWord = nullptr;
    QCheckBox* CheckBoxSearchUp = nullptr;
    QPushButton* ButtonFindNext = nullptr;
    QPushButton* ButtonCancel = nullptr;

    QPlainTextEdit* Memo() const { return m_memo; }
    // Shows the dialog for the pane, proposing the selected text.
    void Execute();
    // Where "not found" is told; a message box when unset.
    void SetMessageSink(TMessageSink sink) { m_messageSink = std::move(sink); }
    TMemoSearch CurrentSearch() const;
    void ButtonFindNextClick();

protected:
    TAdvMemoFindDialogBase(QPlainTextEdit* memo, const QString& notFoundMessage, QWidget* parent);
    void TellNotFound();
    // The search fields, the extra fields, the option boxes and a column of buttons.
    void LayOut(const QList<QPair<QString, QWidget*>>& extraFields, const QList<QPushButton*>& buttons);

    QPlainTextEdit* m_memo;
    QString m_notFoundMessage;
    TMessageSink m_messageSink;
};

class TAdvMemoFindDialog : public TAdvMemoFindDialogBase
{
    Q_OBJECT

public:
    TAdvMemoFindDialog(QPlainTextEdit* memo, QWidget* parent = nullptr);
};

class TAdvMemoFindReplaceDialog : public TAdvMemoFindDialogBase
{
    Q_OBJECT

public:
    TAdvMemoFindReplaceDialog(QPlainTextEdit* memo, QWidget* parent = nullptr);

    QLineEdit* EditReplaceText = nullptr;
    QPushButton* ButtonReplace = nullptr;
    QPushButton* ButtonReplaceAll = nullptr;

    void ButtonReplaceClick();
    void ButtonReplaceAllClick();
};
