/*
 * The progress dialog of a script run: a header, a styled log that can follow its end, a caption
 * above a percentage bar, and Ok/Abort buttons. A phase runs ProgressBegin, then any mix of
 * ProgressSetSteps, ProgressSetPosition and ProgressAddLine, then ProgressEnd; ProgressError and
 * Abort emit abortRequested. Bar and caption updates are rate-limited: each new step is stored in
 * m_position and m_waitingText with the m_barWaiting and m_textWaiting flags, and is painted at
 * once or, when the last paint is too recent, by a single-shot timer.
 */
#include "ProgressFormUnit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "FormControls.h"
#include "LongLineTextEdit.h"
#include "ProgressRules.h"

namespace {

// Scroll units the view may stand above its bottom and still count as "at the end".
constexpr int kFollowEndSlack = 4;
// Size of the log's headings and links; the plain styles are smaller.
constexpr int kHeadingPointSize = 10;
constexpr int kPlainPointSize = 8;

// Every style starts as 8-point Arial. Headings, subheadings, keywords and both jump styles grow
// to 10 points with their own weight, italic or underline and colour, and the jump styles are
// anchors. Error, reference and highlight change only the colour, reference taking the palette's
// Highlight colour. Any other number stays plain.
QTextCharFormat LogStyleFormat(int style, const QPalette& palette)
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    format.setFontPointSize(kPlainPointSize);
    switch (style) {
    case TProgressForm::StyleHeading:
        format.setFontPointSize(kHeadingPointSize);
        format.setFontWeight(QFont::Bold);
        format.setForeground(QColor(Qt::blue));
        break;
    case TProgressForm::StyleSubheading:
        format.setFontPointSize(kHeadingPointSize);
        format.setFontWeight(QFont::Bold);
        format.setForeground(QColor(0x00, 0x00, 0x80));
        break;
    case TProgressForm::StyleKeywords:
        format.setFontPointSize(kHeadingPointSize);
        format.setFontItalic(true);
        format.setForeground(QColor(0x80, 0x00, 0x00));
        break;
    case TProgressForm::StyleJump1:
    case TProgressForm::StyleJump2:
        format.setFontPointSize(kHeadingPointSize);
        format.setFontUnderline(true);
        format.setForeground(QColor(0x00, 0x80, 0x00));
        format.setAnchor(true);
        break;
    case TProgressForm::StyleError:
        format.setForeground(QColor(Qt::red));
        break;
    case TProgressForm::StyleReference:
        format.setForeground(palette.color(QPalette::Highlight));
        break;
    case TProgressForm::StyleHighlight:
        format.setForeground(QColor(0x00, 0x80, 0x00));
        break;
    default:
        break;
    }
    return format;
}

} // namespace

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, DialogWindowFlags())
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Script Execution Progress.."));
    BuildControls();
    resize(400, 320);
    setMinimumSize(400, 320);
    // The timer runs only while a step paint is held back; its timeout paints whatever step is
    // waiting.
    m_stepPaintRelease = new QTimer(this);
    m_stepPaintRelease->setSingleShot(true);
    connect(m_stepPaintRelease, &QTimer::timeout, this, &TProgressForm::ReleaseStepPaint);
}

void TProgressForm::BuildControls()
{
    LabelProgressHeader = Named(new QLabel(this), "LabelProgressHeader");
    LabelProgressHeader->setWordWrap(true);
    LabelProgressHeader->setMinimumHeight(34);
    LabelProgressHeader->setTextFormat(Qt::PlainText);

    // A plain-text view lays out only the paragraphs it shows, and shows a very long
    // line (a failing script's output) in pieces; the styles are character formats.
    RichView = Named(new TLongLineTextEdit(this), "RichView");
    RichView->setReadOnly(true);
    UseInfoColours(RichView);
    // RichView's key presses go through eventFilter to RichViewKeyDown.
    RichView->installEventFilter(this);
    // Every scroll, by the user or by ScrollLogToEndIfFollowing, decides again whether new lines
    // keep the view at the end.
    connect(RichView->verticalScrollBar(), &QScrollBar::valueChanged, this, &TProgressForm::RichViewVScrolled);

    FrameAboveProgress = Named(new QFrame(this), "FrameAboveProgress");
    FrameAboveProgress->setFrameShape(QFrame::StyledPanel);
    FrameAboveProgress->setFrameShadow(QFrame::Sunken);
    LabelAboveProgress = Named(new QLabel(FrameAboveProgress), "LabelAboveProgress");
    LabelAboveProgress->setAlignment(Qt::AlignCenter);
    LabelAboveProgress->setWordWrap(true);
    LabelAboveProgress->setTextFormat(Qt::PlainText);
    auto* frameLayout = new QVBoxLayout(FrameAboveProgress);
    frameLayout->setContentsMargins(4, 2, 4, 2);
    frameLayout->addWidget(LabelAboveProgress);

    ProgressBar = Named(new QProgressBar(this), "ProgressBar");
    // The bar always spans 0..100, because positions are percents rather than step numbers.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setFormat(QStringLiteral("0%"));

    ButtonOk = Named(new QPushButton(QStringLiteral("&Ok"), this), "ButtonOk");
    ButtonAbort = Named(new QPushButton(QStringLiteral("Abort"), this), "ButtonAbort");
    // With auto-default off, a focused button does not take over Return, so Ok stays the only
    // default.
    for (QPushButton* button : {ButtonOk, ButtonAbort})
        button->setAutoDefault(false);
    // Return presses Ok once the run has ended; while Ok is hidden it presses nothing,
    // so a key meant for another window never aborts a run.
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &TProgressForm::ButtonOkClick);
    connect(ButtonAbort, &QPushButton::clicked, this, &TProgressForm::ButtonAbortClick);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(ButtonOk);
    buttonRow->addWidget(ButtonAbort);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(LabelProgressHeader);
    layout->addWidget(RichView, 1);
    layout->addWidget(FrameAboveProgress);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttonRow);

    // finished comes on accept, reject and done alike, so FormClose runs however the dialog
    // closes.
    connect(this, &QDialog::finished, this, &TProgressForm::FormClose);
}

// The log is emptied only when clearLog is set, so several phases can write to one log. The dialog
// is shown only if it is hidden.
void TProgressForm::ProgressBegin(bool clearLog)
{
    ButtonOk->hide();
    ButtonAbort->show();
    ButtonAbort->setEnabled(true);
    ButtonAbort->setText(QStringLiteral("Abort"));
    m_followEnd = true;
    m_phaseRunning = true;
    m_runFailed = false;
    // A phase starts with no step finished: a phase that fails before its first step
    // (Regenerate Output with no result selected) must not show the last run's bar.
    m_stepSize = ProgressStepSize(0);
    m_barWaiting = false;
    SetBarPosition(0.0);
    ProgressBar->setTextVisible(true);
    if (clearLog)
        ClearProgressLog();
    if (!isVisible())
        show();
}

void TProgressForm::ProgressEnd()
{
    m_phaseRunning = false;
    // Any held step is painted now, so the last position is on screen before Ok appears.
    ReleaseStepPaint();
    ButtonAbort->setEnabled(false);
    ButtonAbort->hide();
    ButtonOk->show();
    if (isVisible())
        ButtonOk->setFocus();
}

void TProgressForm::ProgressError(const QString& text)
{
    // The signal goes out before the caption changes, and Abort stays disabled, so one run is
    // aborted at most once from this dialog.
    emit abortRequested();
    ButtonAbort->setEnabled(false);
    ButtonAbort->setText(AbortCaptionText(text));
    AppendLogLine(text, StyleError);
}

void TProgressForm::ProgressAddLine(const QString& text, int style)
{
    AppendLogLine(text, style);
}

// All paragraphs are added in one edit block, which makes them a single undo step.
// SplitLogParagraphs decides where the text breaks, and each piece becomes its own paragraph in
// the style's format. m_paragraphCount counts paragraphs since the last clear.
void TProgressForm::AppendLogLine(const QString& text, int style)
{
    const QTextCharFormat format = LogStyleFormat(style, palette());
    // A default block format keeps each new paragraph free of the formatting of the paragraph
    // before it.
    const QTextBlockFormat paragraph;
    QTextCursor cursor(RichView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QString& line : SplitLogParagraphs(text)) {
        // A cleared log still holds one empty paragraph: the first line goes there.
        if (m_paragraphCount == 0) {
            cursor.setBlockFormat(paragraph);
            cursor.setBlockCharFormat(format);
        } else {
            cursor.insertBlock(paragraph, format);
        }
        RichView->InsertAtEnd(cursor, line, format);
        ++m_paragraphCount;
    }
    cursor.endEditBlock();
    ScrollLogToEndIfFollowing();
}

void TProgressForm::ClearProgressLog()
{
    RichView->ClearText();
    // Back at zero, the next line fills the empty paragraph the cleared document keeps instead of
    // leaving a blank first line.
    m_paragraphCount = 0;
}

void TProgressForm::ProgressHeader(const QString& text)
{
    LabelProgressHeader->setText(text);
    // Dropping the waiting caption keeps a held-back caption from the previous step from appearing
    // under the new header.
    m_textWaiting = false;
    LabelAboveProgress->clear();
}

void TProgressForm::ProgressSetSteps(int steps)
{
    // When HoldStepPaint starts no hold, it has just restarted the stopwatch, and the check below
    // paints at once.
    HoldStepPaint();
    // The caption is emptied and the bar reset to zero. Both are marked as waiting, so a held
    // paint still shows the reset when the timer fires.
    m_stepSize = ProgressStepSize(steps);
    ProgressBar->setMaximum(100);
    m_position = 0.0;
    m_barWaiting = true;
    m_waitingText.clear();
    m_textWaiting = true;
    if (!StepPaintHeld())
        ShowWaitingStep();
}

void TProgressForm::ProgressSetPosition(int step, const QString& text)
{
    HoldStepPaint();
    // A shown text of "." keeps the current caption, and a step of -1 keeps the bar. With a step
    // size of 12.5, for example, step 3 waits as 37.5 percent.
    const QString shown = ProgressPositionText(text);
    if (shown != QLatin1String(".")) {
        m_waitingText = shown;
        m_textWaiting = true;
    }
    if (step != -1) {
        m_position = step * m_stepSize;
        m_barWaiting = true;
    }
    if (!StepPaintHeld())
        ShowWaitingStep();
}

QString TProgressForm::PositionText() const
{
    // The caption that will be on screen once any waiting step is painted.
    return m_textWaiting ? m_waitingText : LabelAboveProgress->text();
}

void TProgressForm::ShowWaitingStep()
{
    if (m_textWaiting)
        LabelAboveProgress->setText(m_waitingText);
    if (m_barWaiting)
        SetBarPosition(m_position);
    // Only the parts marked as waiting are painted, and then both marks are cleared.
    m_textWaiting = m_barWaiting = false;
}

bool TProgressForm::StepPaintHeld() const
{
    return m_stepPaintRelease->isActive();
}

void TProgressForm::HoldStepPaint()
{
    if (StepPaintHeld())
        return;
    // A paint is due now when nothing has been painted yet, when a full interval has passed, or
    // when the dialog is hidden or no phase is running. In those cases the stopwatch restarts and
    // no hold begins.
    if (!m_sinceStepPaint.isValid() || m_sinceStepPaint.elapsed() >= StepPaintMilliseconds || !isVisible() ||
        !m_phaseRunning) {
        m_sinceStepPaint.start();
        return;
    }
    // Otherwise the timer waits out the rest of the interval. With an interval of 100 ms and 30 ms
    // gone, it would wait 70 ms.
    m_stepPaintRelease->start(StepPaintMilliseconds - static_cast<int>(m_sinceStepPaint.elapsed()));
}

void TProgressForm::ReleaseStepPaint()
{
    // Stopping the timer cancels a pending hold when this is called directly rather than by the
    // timeout.
    m_stepPaintRelease->stop();
    ShowWaitingStep();
    // The next interval counts from this paint.
    m_sinceStepPaint.start();
}

void TProgressForm::HideProgressValue()
{
    ProgressBar->setTextVisible(false);
    m_runFailed = true;
    // When a new position is waiting, it will be painted later, and it will then take the failed
    // flag too.
    if (!m_barWaiting)
        SetBarPosition(m_position);
}

void TProgressForm::SetBarPosition(double percent)
{
    m_position = percent;
    // ProgressBarPercent turns the percent, step size and failed flag into the whole number shown.
    // The bar's value is clamped to its maximum, but the text keeps the unclamped number.
    const int shown = ProgressBarPercent(percent, m_stepSize, m_runFailed);
    ProgressBar->setValue(qMin(shown, ProgressBar->maximum()));
    ProgressBar->setFormat(QStringLiteral("%1%").arg(shown));
}

bool TProgressForm::OtherWindowsDisabled() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        // This is true when any other visible top-level window is disabled, which is the state a
        // run leaves the rest of the program in.
        if (window != this && window->isWindow() && window->isVisible() && !window->isEnabled())
            return true;
    }
    return false;
}

void TProgressForm::ButtonAbortClick()
{
    ProgressError(QStringLiteral("Aborting.."));
}

void TProgressForm::ButtonOkClick()
{
    // The dialog does not close itself here; whoever receives closeRequested closes it.
    emit closeRequested();
}

void TProgressForm::FormClose()
{
    m_phaseRunning = false;
    ReleaseStepPaint();
    // Raising and activating the owner's window, when it is visible, returns the user to the
    // window the dialog belongs to.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
}

void TProgressForm::RichViewVScrolled(int position)
{
    const QScrollBar* bar = RichView->verticalScrollBar();
    // The log follows while it is within 4 single steps of the bottom. With a single step of 20
    // and a maximum of 1000, position 920 follows, since 80 <= 80, but 919 does not.
    m_followEnd = bar->maximum() - position <= kFollowEndSlack * bar->singleStep();
}

bool TProgressForm::RichViewKeyDown(QKeyEvent* event)
{
    // Ctrl+A selects the whole log and repaints the viewport, and the key is consumed. Every other
    // key is passed on.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        RichView->selectAll();
        RichView->viewport()->update();
        return true;
    }
    return false;
}

void TProgressForm::reject()
{
    // A run keeps the rest of the program disabled; hiding the dialog then would
    // leave the user with no window that answers. Only Ok ends that state.
    if (OtherWindowsDisabled())
        return;
    QDialog::reject();
}

bool TProgressForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on RichView are handled here; everything else goes through QDialog's
    // filter.
    if (watched == RichView && event->type() == QEvent::KeyPress)
        return RichViewKeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void TProgressForm::ScrollLogToEndIfFollowing()
{
    if (!m_followEnd)
        return;
    QScrollBar* bar = RichView->verticalScrollBar();
    // The view jumps to the bottom only while following, so a user reading earlier lines is not
    // pulled away.
    bar->setValue(bar->maximum());
}
