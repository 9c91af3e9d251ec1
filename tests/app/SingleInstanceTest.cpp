#include "CSingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SingleInstanceTest, SecondClaimHandsThePathToTheFirst)
{
    QTemporaryDir data;
    const QString strName = CSingleInstance::ServerName(data.path());
    CSingleInstance first;
    ASSERT_EQ(first.Claim(strName, QString()), CSingleInstance::EResult::First);
    QStringList requests;
    QObject::connect(&first, &CSingleInstance::activationRequested,
                     [&requests](const QString& strPath) { requests << strPath; });

    CSingleInstance second;
    EXPECT_EQ(second.Claim(strName, QStringLiteral("/home/u/lib ü.pvo")),
              CSingleInstance::EResult::HandedOver);
    CSingleInstance third;
    EXPECT_EQ(third.Claim(strName, QString()), CSingleInstance::EResult::HandedOver);

    const QDeadlineTimer deadline(30000);
    while (requests.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(requests, QStringList({QStringLiteral("/home/u/lib ü.pvo"), QString()}));
}

TEST(SingleInstanceTest, NamesDependOnTheDataFolder)
{
    EXPECT_EQ(CSingleInstance::ServerName(QStringLiteral("/a/b/")),
              CSingleInstance::ServerName(QStringLiteral("/a/b")));
    EXPECT_NE(CSingleInstance::ServerName(QStringLiteral("/a/b")),
              CSingleInstance::ServerName(QStringLiteral("/a/c")));
    EXPECT_TRUE(CSingleInstance::ServerName(QStringLiteral("/a"))
                    .startsWith(QStringLiteral("QBM Pictavo-")));
}
