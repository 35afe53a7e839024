#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "WorkerWait.h"

namespace {

// Counts the calls posted to the application object itself.
class PostsToTheApplication : public QObject
{
public:
    int count = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

// A worker given up on may end while the application object is being destroyed: its
// Finish touches nothing but the wait, and a loop only while one waits.
TEST(WorkerWait, AFinishWithNobodyWaitingPostsNothingToTheApplication)
{
    int argc = 1;
    char name[] = "test_worker_wait";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    PostsToTheApplication posts;
    application.installEventFilter(&posts);

    const auto wait = std::make_shared<TWorkerWait>();
    std::thread worker([wait] { wait->Finish(); });
    worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(posts.count, 0);
    EXPECT_TRUE(wait->Wait());

    // A wait in the application's loop is woken by a worker's Finish.
    const auto waited = std::make_shared<TWorkerWait>();
    std::thread late([waited] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waited->Finish();
    });
    EXPECT_TRUE(waited->Wait());
    late.join();
}

} // namespace
