/*
 * Checks how starts of the program that share one server name settle which of them runs. Each case
 * makes a first CSingleInstance on the test's own thread, and ClaimElsewhere plays the later start
 * on a second thread while the first thread keeps serving events. A path handed over comes back
 * through activationRequested, which the cases collect in a list. The name is derived from a
 * temporary data folder, so the cases do not meet each other or a running program.
 */
#include "CSingleInstance.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
// A later start's Claim, on a thread of its own as in a process of its own, while this thread
// runs the first instance's events.
CSingleInstance::EResult
ClaimElsewhere(const QString& strName, const QString& strOpenPath,
               const std::function<void(const std::atomic<bool>& bDone)>& fnMeanwhile = {})
{
    std::atomic<bool> bDone{false};
    CSingleInstance::EResult eResult = CSingleInstance::EResult::NoAnswer;
    // The lambda captures by reference, so this function must not return before the join. eResult
    // is a plain variable: it is written before bDone is set and read only after the join.
    std::thread later(
        [&]
        {
            CSingleInstance instance;
            eResult = instance.Claim(strName, strOpenPath);
            bDone = true;
        });
    if (fnMeanwhile)
        fnMeanwhile(bDone);
    WaitFor([&bDone] { return bDone.load(); });
    later.join();
    return eResult;
}
} // namespace

TEST(SingleInstanceTest, SecondClaimHandsThePathToTheFirst)
{
    QTemporaryDir data;
    const QString strName = CSingleInstance::ServerName(data.path());
    CSingleInstance first;
    ASSERT_EQ(first.Claim(strName, QString()), CSingleInstance::EResult::First);
    QStringList requests;
    QObject::connect(&first, &CSingleInstance::activationRequested,
                     [&requests](const QString& strPath) { requests << strPath; });

    EXPECT_EQ(ClaimElsewhere(strName, QStringLiteral("/home/u/lib ü.pvo")),
              CSingleInstance::EResult::HandedOver);
    // An empty path is a request too: the list must end with two entries, the second one empty.
    EXPECT_EQ(ClaimElsewhere(strName, QString()), CSingleInstance::EResult::HandedOver);
    EXPECT_EQ(requests, QStringList({QStringLiteral("/home/u/lib ü.pvo"), QString()}));
}

// While the first instance closes (it saves, holding the lock), a later start neither hands
// over to it nor starts: it waits, and starts once the lock is free.
TEST(SingleInstanceTest, LaterStartWaitsUntilTheClosingOneHasSaved)
{
    QTemporaryDir data;
    const QString strName = CSingleInstance::ServerName(data.path());
    auto pFirst = std::make_unique<CSingleInstance>();
    ASSERT_EQ(pFirst->Claim(strName, QString()), CSingleInstance::EResult::First);
    QStringList requests;
    QObject::connect(pFirst.get(), &CSingleInstance::activationRequested,
                     [&requests](const QString& strPath) { requests << strPath; });
    pFirst->StopListening();
    bool bStillWaitingAfterASecond = false;
    const auto eResult = ClaimElsewhere(strName, QStringLiteral("/x.pvo"),
                                        [&](const std::atomic<bool>& bDone)
                                        {
                                            QThread::msleep(1000);
                                            // A request wrongly sent during the sleep would be
                                            // delivered here and show up in the list. bDone is
                                            // read before the reset, because destroying the first
                                            // instance is what lets the later claim finish.
                                            QCoreApplication::processEvents();
                                            bStillWaitingAfterASecond = !bDone;
                                            pFirst.reset();
                                        });
    EXPECT_TRUE(bStillWaitingAfterASecond);
    EXPECT_EQ(eResult, CSingleInstance::EResult::First);
    EXPECT_TRUE(requests.isEmpty());
}

TEST(SingleInstanceTest, NamesDependOnTheDataFolder)
{
    // A trailing slash must not give the same folder a second name, or two programs could run on
    // one library.
    EXPECT_EQ(CSingleInstance::ServerName(QStringLiteral("/a/b/")),
              CSingleInstance::ServerName(QStringLiteral("/a/b")));
    EXPECT_NE(CSingleInstance::ServerName(QStringLiteral("/a/b")),
              CSingleInstance::ServerName(QStringLiteral("/a/c")));
    EXPECT_TRUE(CSingleInstance::ServerName(QStringLiteral("/a"))
                    .startsWith(QStringLiteral("QBM Pictavo-")));
}
