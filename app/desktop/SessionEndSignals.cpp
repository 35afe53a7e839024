#include "SessionEndSignals.h"

#include <unistd.h>

#include <QSocketNotifier>

#include "TerminationSignals.h"

TSessionEndSignals::TSessionEndSignals(QObject* parent)
    : QObject(parent)
{
    if (!TTerminationSignals::AnyInstalled()) {
        m_ownSignals = std::make_unique<TTerminationSignals>();
        if (!m_ownSignals->IsInstalled())
            return;
    }
    // A signal caught before this object existed waits in the pipe and is taken at once.
    m_notifier = new QSocketNotifier(TTerminationSignals::EventLoopDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TSessionEndSignals::ReadPipe);
}

TSessionEndSignals::~TSessionEndSignals()
{
    // The notifier goes before the handlers it reads for.
    delete m_notifier;
    m_notifier = nullptr;
}

void TSessionEndSignals::ReadPipe()
{
    char byte = 0;
    while (::read(TTerminationSignals::EventLoopDescriptor(), &byte, 1) == 1) {
        emit SessionEnding(static_cast<unsigned char>(byte));
    }
}
