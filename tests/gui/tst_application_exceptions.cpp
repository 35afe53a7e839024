/*
 * Checks that TMorvantaApplication catches exceptions escaping event handlers and slots, hands
 * each message to its ShowException hook and keeps the event loop running. The test replaces the
 * hook with a recorder, posts two throwing events, starts a throwing zero-delay timer, and then
 * waits for a later timer.
 */
#include <QtTest>

#include <stdexcept>

#include "MorvantaApplication.h"

namespace {

// Throws from its event handler for every event of the test's own type.
class ThrowingReceiver : public QObject
{
public:
    // One above QEvent::User, so no ordinary event reaches the throwing branch.
    static const QEvent::Type ThrowType = static_cast<QEvent::Type>(QEvent::User + 1);
    int handled = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != ThrowType)
            return QObject::event(event);
        ++handled;
        if (handled == 1)
            throw std::runtime_error("broken handler");
        throw 42;  // not a standard exception: shown with an empty message
    }
};

} // namespace

class TestApplicationExceptions : public QObject
{
    Q_OBJECT

private slots:
    void anEscapingExceptionIsShownAndTheLoopGoesOn()
    {
        auto* app = qobject_cast<TMorvantaApplication*>(QCoreApplication::instance());
        QVERIFY(app != nullptr);
        QStringList shown;
        app->ShowException = [&shown](const QString& message) { shown << message; };

        ThrowingReceiver receiver;
        QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::ThrowType));
        QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::ThrowType));
        bool timerFired = false;
        QTimer::singleShot(0, &receiver, [] { throw std::logic_error("broken slot"); });
        QTimer::singleShot(20, &receiver, [&timerFired] { timerFired = true; });

        // The 20 ms timer fires only if the loop went on after all three exceptions.
        QTRY_VERIFY_WITH_TIMEOUT(timerFired, 30000);
        QCOMPARE(receiver.handled, 2);
        // Expected order: both posted events, then the zero-delay slot.
        QCOMPARE(shown, (QStringList{QStringLiteral("broken handler"), QString(), QStringLiteral("broken slot")}));
        // Restores the default hook, so nothing later calls a lambda whose captured list is gone.
        app->ShowException = ShowExceptionMessageBox;
    }
};

int main(int argc, char* argv[])
{
    // The test's qobject_cast requires the application to be a TMorvantaApplication.
    TMorvantaApplication app(argc, argv);
    TestApplicationExceptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application_exceptions.moc"
