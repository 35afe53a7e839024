/*
 * Gives a Qt-facing front to a child-process runner: TTovAppRunner owns one
 * TovAppRunnerThreadWrapper and reaches the engine through it. Settings getters and setters
 * forward to the engine, converting QString to and from UTF-8 std::string and enumerated
 * properties to and from raw stored values through small lookup tables. RunProcess hands the
 * program to the wrapper, resumes it, optionally embeds the child's window, and then either
 * returns after a short pause or waits in a local event loop until the wrapper is no longer busy.
 * StopRun forwards stop requests to the engine, and the time getters turn engine timestamps into
 * whole-second ages.
 */
#include "TTovAppRunner.h"

#include "TovAppRunnerThreadWrapper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <ctime>

namespace {

// One member of an enumerated property and the raw value stored for it.
template <typename Member, typename Raw>
struct RawEntry {
    Member member;
    Raw rawValue;
};

// SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED, SW_HIDE and the paneled mode.
const RawEntry<TTAR_WindowState, int> kWindowStates[] = {
    {ShowWindow_Normal, 1},
    {ShowWindow_Minimized, 7},
    {ShowWindow_Maximized, 3},
    {ShowWindow_Hidden, 0},
    {ShowWindow_Paneled, TovAppRunner::ShowPaneled},
};

// Each member maps to the priority-class constant that TovAppRunner defines for it.
const RawEntry<TTAR_Priority, uint32_t> kPriorities[] = {
    {ProcessPriority_Normal, TovAppRunner::NormalPriorityClass},
    {ProcessPriority_Idle, TovAppRunner::IdlePriorityClass},
    {ProcessPriority_High, TovAppRunner::HighPriorityClass},
    {ProcessPriority_Realtime, TovAppRunner::RealtimePriorityClass},
};

// Both directions fall back to the table's first entry.
template <typename Member, typename Raw, size_t N>
Raw RawValueOf(const RawEntry<Member, Raw> (&table)[N], Member member)
{
    // Linear search; the first matching entry wins.
    for (const auto& entry : table)
        if (entry.member == member)
            return entry.rawValue;
    // An unlisted member writes the first raw value, and a raw value that matches no entry reads
    // as ShowWindow_Normal or ProcessPriority_Normal.
    return table[0].rawValue;
}

template <typename Member, typename Raw, size_t N>
Member MemberOf(const RawEntry<Member, Raw> (&table)[N], Raw rawValue)
{
    for (const auto& entry : table)
        if (entry.rawValue == rawValue)
            return entry.member;
    return table[0].member;
}

QString FromLibrary(const std::string& text)
{
    // The explicit length keeps embedded zero bytes and needs no terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLibrary(const QString& text)
{
    return text.toUtf8().toStdString();
}

double WholeSecondsSince(time_t moment)
{
    // A zero timestamp means not set yet and gives 0.0; a start at t read at t + 42 gives 42.0.
    return moment == 0 ? 0.0 : static_cast<double>(time(nullptr) - moment);
}

} // namespace

int WindowShowStateRawValue(TTAR_WindowState state) { return RawValueOf(kWindowStates, state); }
TTAR_WindowState WindowShowStateIndex(int rawValue) { return MemberOf(kWindowStates, rawValue); }
uint32_t PriorityRawValue(TTAR_Priority priority) { return RawValueOf(kPriorities, priority); }
TTAR_Priority PriorityIndex(uint32_t rawValue) { return MemberOf(kPriorities, rawValue); }

TTovAppRunner::TTovAppRunner(QObject* parent) : QObject(parent)
{
    // Created here, so Engine() works for settings before the first run.
    EnsureThread();
}

TTovAppRunner::~TTovAppRunner()
{
    // Deleting the wrapper is what, per the header, ends a running child's process group, or
    // leaves it running when KillThreadOnExit is false, before the destructor returns.
    delete m_thread;
    m_thread = nullptr;
}

void TTovAppRunner::EnsureThread()
{
    if (!m_thread)
        m_thread = new TovAppRunnerThreadWrapper(this);
}

TovAppRunnerWrapper& TTovAppRunner::Engine() const
{
    // Requires m_thread and its engine to exist; the constructor's EnsureThread provides them.
    return *m_thread->Engine();
}

bool TTovAppRunner::RunProcess(const QString& argumentOverride, bool noWait)
{
    EnsureThread();
    // A false start leaves its reason in the engine's error text, which roErrorStrings reads.
    if (!m_thread->ExecuteApp(ToLibrary(argumentOverride)))
        return false;
    m_thread->Resume();
    // Only the paneled show mode embeds the child's window.
    if (Engine().ShowValue() == TovAppRunner::ShowPaneled)
        m_thread->EmbedProcessWindow();
    if (noWait) {
        // With noWait the caller's thread only pauses 100 ms and returns while the child may still
        // run.
        QThread::msleep(100);
        return true;
    }
    WaitUntilRunProcessed();
    return true;
}

void TTovAppRunner::StopRun(int graceMilliseconds)
{
    // The requests are atomic; the worker's poll sees them and stops the group.
    if (m_thread && m_thread->IsBusy() && m_thread->Engine()) {
        // A negative grace keeps the kill timeout unchanged.
        if (graceMilliseconds >= 0)
            m_thread->Engine()->LimitStopGrace(graceMilliseconds);
        m_thread->Engine()->RequestStop();
    }
}

void TTovAppRunner::WaitUntilRunProcessed()
{
    // Handlers may delete the component while the loop runs; the guard notices.
    QPointer<TTovAppRunner> self(this);
    QEventLoop loop;
    // RunIdle comes from the worker thread, so it is queued to this thread, where the loop runs.
    connect(m_thread, &TovAppRunnerThreadWrapper::RunIdle, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Destroying the component also ends the wait; the guard then ends the while loop.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Connected before the first check, so an end that comes after it always wakes the loop.
    while (self && self->m_thread && self->m_thread->IsBusy()) {
        // Once the application has been told to quit (the session ends during a run),
        // every event loop returns at once; events still have to flow, so the worker's
        // hand-overs and its end reach this thread, but the wait must sleep between them.
        if (loop.exec() < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// ---------------------------------------------------------------- settings

QString TTovAppRunner::AppName() const { return FromLibrary(Engine().AppName()); }
void TTovAppRunner::SetAppName(const QString& value) { Engine().SetAppName(ToLibrary(value)); }
QString TTovAppRunner::ComlineArgs() const { return FromLibrary(Engine().ComlineArgs()); }
void TTovAppRunner::SetComlineArgs(const QString& value) { Engine().SetComlineArgs(ToLibrary(value)); }
QString TTovAppRunner::EnvironmentStrings() const { return FromLibrary(Engine().EnvironmentStrings()); }
void TTovAppRunner::SetEnvironmentStrings(const QString& value) { Engine().SetEnvironmentStrings(ToLibrary(value)); }
QString TTovAppRunner::CurrentDir() const { return FromLibrary(Engine().CurrentDir()); }
void TTovAppRunner::SetCurrentDir(const QString& value) { Engine().SetCurrentDir(ToLibrary(value)); }
QString TTovAppRunner::TempDir() const { return FromLibrary(Engine().TempDir()); }
void TTovAppRunner::SetTempDir(const QString& value) { Engine().SetTempDir(ToLibrary(value)); }
void TTovAppRunner::SetAppNameText(const std::string& value) { Engine().SetAppName(value); }
void TTovAppRunner::SetComlineArgsText(const std::string& value) { Engine().SetComlineArgs(value); }
void TTovAppRunner::SetCurrentDirText(const std::string& value) { Engine().SetCurrentDir(value); }
void TTovAppRunner::SetTempDirText(const std::string& value) { Engine().SetTempDir(value); }
bool TTovAppRunner::RedirectStdio() const { return Engine().RedirectStdio(); }
void TTovAppRunner::SetRedirectStdio(bool value) { Engine().SetRedirectStdio(value); }

TTAR_WindowState TTovAppRunner::WindowShowState() const { return WindowShowStateIndex(Engine().ShowValue()); }
void TTovAppRunner::SetWindowShowState(TTAR_WindowState value) { Engine().SetShowValue(WindowShowStateRawValue(value)); }
void TTovAppRunner::SetRawWindowShowState(int value) { Engine().SetShowValue(value); }
TTAR_Priority TTovAppRunner::Priority() const { return PriorityIndex(Engine().PriorityClass()); }
void TTovAppRunner::SetPriority(TTAR_Priority value) { Engine().SetChildPriority(PriorityRawValue(value)); }
void TTovAppRunner::SetRawPriority(uint32_t value) { Engine().SetChildPriority(value); }

int TTovAppRunner::SleepTime() const { return Engine().SleepTime(); }
void TTovAppRunner::SetSleepTime(int milliseconds) { Engine().SetSleepTime(milliseconds); }
bool TTovAppRunner::SendInputToOutput() const { return Engine().SendInputToOutput(); }
void TTovAppRunner::SetSendInputToOutput(bool value) { Engine().SetSendInputToOutput(value); }
int TTovAppRunner::KillTimeout() const { return Engine().KillTimeout(); }
void TTovAppRunner::SetKillTimeout(int milliseconds) { Engine().SetKillTimeout(milliseconds); }
bool TTovAppRunner::KillThreadOnExit() const { return m_thread->KillThreadOnExit; }
void TTovAppRunner::SetKillThreadOnExit(bool value) { m_thread->KillThreadOnExit = value; }
bool TTovAppRunner::PanelCaption() const { return m_thread->PanelCaption; }
void TTovAppRunner::SetPanelCaption(bool value) { m_thread->PanelCaption = value; }
int TTovAppRunner::PanelClient_MinWidth() const { return m_thread->PanelClient_MinWidth; }
void TTovAppRunner::SetPanelClient_MinWidth(int value) { m_thread->PanelClient_MinWidth = value; }
int TTovAppRunner::PanelClient_MinHeight() const { return m_thread->PanelClient_MinHeight; }
void TTovAppRunner::SetPanelClient_MinHeight(int value) { m_thread->PanelClient_MinHeight = value; }
int TTovAppRunner::PanelClient_MaxWidth() const { return m_thread->PanelClient_MaxWidth; }
void TTovAppRunner::SetPanelClient_MaxWidth(int value) { m_thread->PanelClient_MaxWidth = value; }
int TTovAppRunner::PanelClient_MaxHeight() const { return m_thread->PanelClient_MaxHeight; }
void TTovAppRunner::SetPanelClient_MaxHeight(int value) { m_thread->PanelClient_MaxHeight = value; }
bool TTovAppRunner::PanelClient_GuessSizeLimits() const { return m_thread->PanelClient_GuessSizeLimits; }
void TTovAppRunner::SetPanelClient_GuessSizeLimits(bool value) { m_thread->PanelClient_GuessSizeLimits = value; }
bool TTovAppRunner::PanelClient_DisableSizing() const { return m_thread->PanelClient_DisableSizing; }

void TTovAppRunner::SetPanelClient_DisableSizing(bool value)
{
    m_thread->PanelClient_DisableSizing = value;
    // Turning sizing back on refits the embedded window at once.
    if (!value)
        m_thread->FitEmbeddedWindow();
}

// ---------------------------------------------------------------- state

QByteArray TTovAppRunner::CurrentLine() const { return QByteArray(Engine().ReadCurrentLine()); }
// Keeps counting after the child ends, since only the start time is used.
double TTovAppRunner::roRunningTime() const { return WholeSecondsSince(Engine().StartTime()); }
double TTovAppRunner::roTimeSinceLastOutput() const { return WholeSecondsSince(Engine().LastOutputTime()); }
// Checks the wrapper first, so it is false rather than a crash when there is none.
bool TTovAppRunner::roIsRunning() const { return m_thread && m_thread->IsBusy(); }
// Taking the text empties it; roAnyErrors, which does not, should be read first.
QString TTovAppRunner::roErrorStrings() { return FromLibrary(Engine().TakeErrorText()); }
std::string TTovAppRunner::TakeErrorText() { return Engine().TakeErrorText(); }
bool TTovAppRunner::roAnyErrors() const { return Engine().HasErrorText(); }
uint32_t TTovAppRunner::roExitCode() const { return Engine().ExitCode(); }
uint32_t TTovAppRunner::roProcessId() const { return Engine().ProcessId(); }
// Changes only the engine's stored id.
void TTovAppRunner::SetroProcessId(uint32_t value) { Engine().SetProcessId(value); }
