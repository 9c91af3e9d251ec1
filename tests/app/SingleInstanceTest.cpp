#include "CSingleInstance.h"
#include "WaitFor.h"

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

    WaitFor([&requests] { return requests.size() >= 2; });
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
