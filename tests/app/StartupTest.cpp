// Starts the real program as a process, each case with a data folder and a profile folder of
// its own, and checks what it leaves on disk.
#include "CNodeObj.h"
#include "CSetObj.h"
#include "CSingleInstance.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
constexpr int WaitMs = 60000;

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_strHome = m_dir.filePath(QStringLiteral("home"));
        m_strConfig = m_dir.filePath(QStringLiteral("config"));
        QDir().mkpath(m_strHome);
        QDir().mkpath(m_strConfig);
    }
    void TearDown() override
    {
        for (QProcess* pProcess : m_lstProcesses)
        {
            if (pProcess->state() != QProcess::NotRunning)
            {
                pProcess->kill();
                pProcess->waitForFinished(WaitMs);
            }
            delete pProcess;
        }
    }

    QString SettingsPath() const { return m_strHome + QStringLiteral("/pvOptions.dat"); }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("messages.log")); }
    QString ProfilePath() const { return m_strConfig + QStringLiteral("/QBMSoft/Pictavo.conf"); }

    QProcess* Start(const QStringList& arguments = QStringList())
    {
        auto* pProcess = new QProcess;
        m_lstProcesses << pProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PICTAVO_HOME"), m_strHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_strConfig);
        env.insert(QStringLiteral("PICTAVO_TEST_MESSAGE_LOG"), LogPath());
        pProcess->setProcessEnvironment(env);
        pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pProcess->start(QStringLiteral(PICTAVO_EXE), arguments);
        EXPECT_TRUE(pProcess->waitForStarted(WaitMs));
        return pProcess;
    }

    // True once the instance listens (a stale name refuses connections), false if it ended.
    bool WaitUntilRunning(QProcess* pProcess) const
    {
        const QString strName = CSingleInstance::ServerName(m_strHome + QStringLiteral("/"));
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired())
        {
            if (pProcess->state() == QProcess::NotRunning)
                return false;
            QLocalSocket probe;
            probe.connectToServer(strName);
            if (probe.waitForConnected(200))
            {
                probe.disconnectFromServer();
                return true;
            }
            pProcess->waitForFinished(100);
        }
        return false;
    }

    static void Stop(QProcess* pProcess, int nSignal)
    {
        ::kill(static_cast<pid_t>(pProcess->processId()), nSignal);
        ASSERT_TRUE(pProcess->waitForFinished(WaitMs));
    }

    QString Messages() const
    {
        QFile log(LogPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    static QByteArray ReadAll(const QString& strPath)
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_strHome;
    QString m_strConfig;
    QList<QProcess*> m_lstProcesses;
};
} // namespace

TEST_F(StartupTest, FirstStartCreatesTheImageFolderAndSavesAtSignal)
{
    for (int nSignal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(nSignal);
        QDir(m_strHome).removeRecursively();
        QDir().mkpath(m_strHome);
        QProcess* pProcess = Start();
        ASSERT_TRUE(WaitUntilRunning(pProcess));
        EXPECT_TRUE(QFileInfo(m_strHome + QStringLiteral("/ImageDir")).isDir());
        EXPECT_FALSE(QFile::exists(SettingsPath()));

        Stop(pProcess, nSignal);
        EXPECT_EQ(pProcess->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pProcess->exitCode(), 0);
        CSetObj set;
        ASSERT_TRUE(LoadSettings(SettingsPath(), &set));
        EXPECT_EQ(set.m_clrBack, 0x00E0D2BAu);
        EXPECT_EQ(set.m_strImageDir, m_strHome + QStringLiteral("/ImageDir"));
        EXPECT_EQ(set.m_nImageType, 0);
        EXPECT_EQ(set.m_pRootNode->m_lstClips.GetCount(), 0);
        EXPECT_EQ(QSettings(ProfilePath(), QSettings::IniFormat)
                      .value(QStringLiteral("ApplicationLook"))
                      .toInt(),
                  213);
        EXPECT_EQ(Messages(), QString());
    }
}

TEST_F(StartupTest, SecondStartEndsAtOnceAndRewritesNothing)
{
    QProcess* pFirst = Start();
    ASSERT_TRUE(WaitUntilRunning(pFirst));
    Stop(pFirst, SIGTERM);
    const QByteArray before = ReadAll(SettingsPath());
    ASSERT_FALSE(before.isEmpty());
    // A recognisable, older time stamp: any rewrite would change it.
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    QProcess* pRunning = Start();
    ASSERT_TRUE(WaitUntilRunning(pRunning));
    QFile pvo(m_dir.filePath(QStringLiteral("other.pvo")));
    ASSERT_TRUE(pvo.open(QIODevice::WriteOnly));
    pvo.close();
    for (const QStringList& arguments : {QStringList(), QStringList({pvo.fileName()})})
    {
        QProcess* pSecond = Start(arguments);
        ASSERT_TRUE(pSecond->waitForFinished(WaitMs));
        EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pSecond->exitCode(), 0);
        EXPECT_EQ(QFileInfo(SettingsPath()).lastModified().toSecsSinceEpoch(),
                  stamp.toSecsSinceEpoch());
    }
    EXPECT_EQ(pRunning->state(), QProcess::Running);
    Stop(pRunning, SIGTERM);
    EXPECT_EQ(ReadAll(SettingsPath()), before);
    EXPECT_NE(QFileInfo(SettingsPath()).lastModified().toSecsSinceEpoch(),
              stamp.toSecsSinceEpoch());
}

TEST_F(StartupTest, NameLeftByAKilledInstanceDoesNotBlockTheNextStart)
{
    QProcess* pKilled = Start();
    ASSERT_TRUE(WaitUntilRunning(pKilled));
    Stop(pKilled, SIGKILL);
    const QString strSocket = QDir::tempPath() + QStringLiteral("/") +
                              CSingleInstance::ServerName(m_strHome + QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo::exists(strSocket));
    EXPECT_FALSE(QFile::exists(SettingsPath()));

    QProcess* pNext = Start();
    ASSERT_TRUE(WaitUntilRunning(pNext));
    Stop(pNext, SIGTERM);
    EXPECT_EQ(pNext->exitCode(), 0);
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}

TEST_F(StartupTest, DamagedFileIsReportedAndKeptAsBackup)
{
    const QByteArray damaged("\xBA\xD2\xE0\x00\x09\x00\x00", 7);
    {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    QProcess* pProcess = Start();
    ASSERT_TRUE(WaitUntilRunning(pProcess));
    Stop(pProcess, SIGTERM);
    EXPECT_EQ(pProcess->exitCode(), 0);

    const QString strMessages = Messages();
    EXPECT_TRUE(strMessages.contains(QStringLiteral("damaged"))) << qPrintable(strMessages);
    EXPECT_TRUE(strMessages.contains(SettingsPath() + QStringLiteral(".bak")))
        << qPrintable(strMessages);
    EXPECT_EQ(ReadAll(SettingsPath() + QStringLiteral(".bak")), damaged);
    CSetObj set;
    EXPECT_TRUE(LoadSettings(SettingsPath(), &set));
}

TEST_F(StartupTest, FailedSaveIsReportedAndLeavesThePathAlone)
{
    // A folder where the file belongs can be neither read nor replaced, even by root.
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    QProcess* pProcess = Start();
    ASSERT_TRUE(WaitUntilRunning(pProcess));
    Stop(pProcess, SIGTERM);
    EXPECT_EQ(pProcess->exitCode(), 0);
    const QString strMessages = Messages();
    EXPECT_TRUE(strMessages.contains(QStringLiteral("could not be opened")))
        << qPrintable(strMessages);
    EXPECT_TRUE(strMessages.contains(QStringLiteral("could not be saved")))
        << qPrintable(strMessages);
    EXPECT_TRUE(QFileInfo(SettingsPath()).isDir());
}

TEST_F(StartupTest, StoredLookSetsTheColourThatIsSaved)
{
    {
        QSettings profile(ProfilePath(), QSettings::IniFormat);
        profile.setValue(QStringLiteral("ApplicationLook"), 216);
    }
    QProcess* pProcess = Start();
    ASSERT_TRUE(WaitUntilRunning(pProcess));
    Stop(pProcess, SIGTERM);
    CSetObj set;
    ASSERT_TRUE(LoadSettings(SettingsPath(), &set));
    EXPECT_EQ(set.m_clrBack, 0x008D8D8Du);
}

TEST_F(StartupTest, MissingDocumentOnTheCommandLineEndsTheProgram)
{
    const QString strMissing = m_dir.filePath(QStringLiteral("missing.pvo"));
    QProcess* pProcess = Start({strMissing});
    ASSERT_TRUE(pProcess->waitForFinished(WaitMs));
    EXPECT_NE(pProcess->exitCode(), 0);
    EXPECT_TRUE(Messages().contains(QStringLiteral("missing.pvo")));
}

TEST_F(StartupTest, DocumentOnTheCommandLineOpens)
{
    QFile pvo(m_dir.filePath(QStringLiteral("library.pvo")));
    ASSERT_TRUE(pvo.open(QIODevice::WriteOnly));
    pvo.close();
    QProcess* pProcess = Start({pvo.fileName()});
    ASSERT_TRUE(WaitUntilRunning(pProcess));
    Stop(pProcess, SIGTERM);
    EXPECT_EQ(pProcess->exitCode(), 0);
    EXPECT_EQ(Messages(), QString());
}
