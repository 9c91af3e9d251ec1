// Starts the real program as a process, each case with a data folder and a profile folder of
// its own, and checks what it leaves on disk.
#include "CClipObj.h"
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
#include <functional>
#include <sys/resource.h>

namespace
{
// Limit in milliseconds for one wait, not for a whole case; a wait ends as soon as its condition
// holds.
constexpr int WaitMs = 60000;

// A valid library of a few entries with thumbnails, larger than 16 KiB. The entries sit in a
// sub-folder, which start-up does not show (so nothing is purged).
QByteArray BigLibrary()
{
    // The folder goes away when the function returns, so the bytes are handed back and not a path.
    QTemporaryDir dir;
    CSetObj set;
    set.m_strImageDir = dir.path();
    auto* pFolder = new CNodeObj;
    pFolder->m_pParent = set.m_pRootNode;
    pFolder->SetName(QStringLiteral("Big"));
    set.m_pRootNode->m_lstNodes.AddTail(pFolder);
    for (int i = 0; i < 4; ++i)
    {
        auto* pClip = new CClipObj;
        pClip->SetPath(QStringLiteral("/nowhere/%1.png").arg(i));
        // Each block has 40 + 80 * 60 * 3 = 14440 bytes, set to zero by the empty parentheses. The
        // four together hold 57760 bytes, well above the 16384 the size limit below allows.
        pClip->SetThumb(new quint8[40 + 80 * 60 * 3](), 80, 60);
        pFolder->m_lstClips.AddTail(pClip);
    }
    const QString strPath = dir.filePath(QStringLiteral("big.dat"));
    EXPECT_TRUE(SaveSettings(strPath, &set));
    QFile file(strPath);
    // A failed open gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a case starts the program, beyond the arguments.
struct SStart
{
    QString strExe = QStringLiteral(PICTAVO_EXE);
    bool bHome = true;               // set PICTAVO_HOME; else the data folder is found
    std::function<void()> fnInChild; // runs in the child before the program
};

// Runs the program against folders below one temporary directory. A case usually calls Start, then
// WaitUntilRunning, then Stop, and only then reads the settings, since they are written as the
// program ends. The process objects belong to the fixture; cases must not delete them.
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
        // A failed ASSERT leaves a case early with its program still running. The processes are
        // ended here, before m_dir, a member destroyed later, removes the folders they use.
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

    // Starts the program with an environment that keeps it off the user's data and needs no
    // display. The returned pointer stays owned by m_lstProcesses. It returns once the process
    // exists, which is earlier than the moment it listens or handles signals, so call
    // WaitUntilRunning before Stop.
    QProcess* Start(const QStringList& arguments = QStringList(), const SStart& start = SStart())
    {
        auto* pProcess = new QProcess;
        m_lstProcesses << pProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The variable is removed explicitly in the other case, because the environment is copied
        // from the test's own and may already contain it.
        if (start.bHome)
            env.insert(QStringLiteral("PICTAVO_HOME"), m_strHome);
        else
            env.remove(QStringLiteral("PICTAVO_HOME"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_strConfig);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("xdg-data")));
        env.insert(QStringLiteral("PICTAVO_TEST_MESSAGE_LOG"), LogPath());
        pProcess->setProcessEnvironment(env);
        pProcess->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // Appending lets several starts in one case share the log; a case that needs only its own
        // output removes the file first.
        pProcess->setStandardErrorFile(ErrorLogPath(), QIODevice::Append);
        if (start.fnInChild)
            pProcess->setChildProcessModifier(start.fnInChild);
        pProcess->start(start.strExe, arguments);
        EXPECT_TRUE(pProcess->waitForStarted(WaitMs));
        return pProcess;
    }

    // True once the instance listens (a stale name refuses connections), false if it ended.
    bool WaitUntilRunning(QProcess* pProcess, const QString& strDataPath = QString()) const
    {
        // The name must come from the same data folder the program uses. A case that does not set
        // PICTAVO_HOME therefore passes its folder in.
        const QString strName = CSingleInstance::ServerName(
            strDataPath.isEmpty() ? m_strHome + QStringLiteral("/") : strDataPath);
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired())
        {
            if (pProcess->state() == QProcess::NotRunning)
                return false;
            // A fresh socket for each round, so a refused attempt leaves no state behind. The
            // probe sends nothing and only shows that someone accepts connections.
            QLocalSocket probe;
            probe.connectToServer(strName);
            if (probe.waitForConnected(200))
            {
                probe.disconnectFromServer();
                return true;
            }
            // Serves as the pause between probes and also lets QProcess notice that the child has
            // ended; no event loop runs here to update state().
            pProcess->waitForFinished(100);
        }
        return false;
    }

    // Sends the signal by process id because QProcess itself offers only SIGTERM and SIGKILL. The
    // ASSERT returns from this function alone, so the caller goes on after a failure and its own
    // checks must cope with that.
    static void Stop(QProcess* pProcess, int nSignal)
    {
        ::kill(static_cast<pid_t>(pProcess->processId()), nSignal);
        ASSERT_TRUE(pProcess->waitForFinished(WaitMs));
    }

    QString ErrorLogPath() const { return m_dir.filePath(QStringLiteral("stderr.log")); }
    QString Errors() const { return QString::fromUtf8(ReadAll(ErrorLogPath())); }

    QString Messages() const
    {
        QFile log(LogPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // A missing file and an empty one both give an empty array, so a case that compares contents
    // should first make sure there are some.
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
    for (int nSignal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(nSignal);
        // Only the data folder is emptied between rounds. The profile stays, so the second and
        // third signals run with the one the round before left.
        QDir(m_strHome).removeRecursively();
        QDir().mkpath(m_strHome);
        QProcess* pProcess = Start();
        ASSERT_TRUE(WaitUntilRunning(pProcess));
        EXPECT_TRUE(QFileInfo(m_strHome + QStringLiteral("/ImageDir")).isDir());
        // Nothing is saved while the program runs, so the file found after the signal must come
        // from the exit save.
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
        // Names the child's file and format outright; a QSettings made from organisation and
        // program names would open the profile of the test process instead.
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
    // ReadWrite keeps the contents, where WriteOnly would truncate them. The file has to be open
    // for setFileTime to work.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    QProcess* pRunning = Start();
    ASSERT_TRUE(WaitUntilRunning(pRunning));
    QFile pvo(m_dir.filePath(QStringLiteral("other.pvo")));
    ASSERT_TRUE(pvo.open(QIODevice::WriteOnly));
    pvo.close();
    // One later start without arguments and one with a document; both must end by themselves with
    // code 0, without a signal.
    for (const QStringList& arguments : {QStringList(), QStringList({pvo.fileName()})})
    {
        QProcess* pSecond = Start(arguments);
        ASSERT_TRUE(pSecond->waitForFinished(WaitMs));
        EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pSecond->exitCode(), 0);
        // Compared in whole seconds, since a file system may keep less precision than QDateTime.
        // The three days between stamp and now are far more than rounding could hide.
        EXPECT_EQ(QFileInfo(SettingsPath()).lastModified().toSecsSinceEpoch(),
                  stamp.toSecsSinceEpoch());
    }
    EXPECT_EQ(pRunning->state(), QProcess::Running);
    Stop(pRunning, SIGTERM);
    // The exit save writes the same bytes again, so the contents alone could not show that it
    // happened; the changed time stamp does.
    EXPECT_EQ(ReadAll(SettingsPath()), before);
    EXPECT_NE(QFileInfo(SettingsPath()).lastModified().toSecsSinceEpoch(),
              stamp.toSecsSinceEpoch());
}

TEST_F(StartupTest, NameLeftByAKilledInstanceDoesNotBlockTheNextStart)
{
    QProcess* pKilled = Start();
    ASSERT_TRUE(WaitUntilRunning(pKilled));
    // SIGKILL cannot be caught, so the program neither removes its socket nor saves. The two
    // checks below confirm that this is the state the next start meets.
    Stop(pKilled, SIGKILL);
    // On Unix, Qt puts a local server with a plain name into the temporary folder. The child
    // inherits the test's environment, so both see the same folder.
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
    // The length is given because the data contains zero bytes; without it the array would end
    // after the first three bytes.
    const QByteArray damaged("\xBA\xD2\xE0\x00\x09\x00\x00", 7);
    {
        // The inner block closes the file, and so flushes it, before the program starts.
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
    // The save at exit must leave a readable file in place of the damaged one, beside the backup.
    EXPECT_TRUE(LoadSettings(SettingsPath(), &set));
}

// A save that fails while a signal ends the program is told on standard error (nobody is
// there to answer a box) and the program ends with a failure, leaving what was there: a folder
// where the file belongs, or the previous file when the file-size limit stops the write (which
// must not kill the program).
TEST_F(StartupTest, FailedSaveAtASignalIsReportedOnStandardError)
{
    const QByteArray library = BigLibrary();
    // Each row sets up the obstacle, optionally changes the child, and checks what is left. An
    // ASSERT inside one of these lambdas ends only that lambda.
    const struct
    {
        const char* pszCase;
        std::function<void()> fnPrepare;
        std::function<void()> fnInChild;
        std::function<void()> fnCheck;
    } cases[] = {
        {"a folder in the file's place", [&] { ASSERT_TRUE(QDir().mkpath(SettingsPath())); },
         nullptr, [&] { EXPECT_TRUE(QFileInfo(SettingsPath()).isDir()); }},
        {"a file-size limit",
         [&]
         {
             QFile file(SettingsPath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(library);
         },
         []
         {
             // 16 << 10 is 16384 bytes, less than the library takes. The limit is set in the
             // child, so the test can still write the full file. Going over it raises SIGXFSZ,
             // which by default ends a process; the NormalExit check below would catch that.
             const rlimit limit{16 << 10, 16 << 10};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [&] { EXPECT_EQ(ReadAll(SettingsPath()), library); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        QDir(m_strHome).removeRecursively();
        QDir().mkpath(m_strHome);
        // Both logs outlive a round, so a message from the first row could otherwise satisfy or
        // spoil the checks of the second.
        QFile::remove(ErrorLogPath());
        QFile::remove(LogPath());
        c.fnPrepare();
        SStart start;
        start.fnInChild = c.fnInChild;
        QProcess* pProcess = Start({}, start);
        ASSERT_TRUE(WaitUntilRunning(pProcess));
        Stop(pProcess, SIGTERM);
        EXPECT_EQ(pProcess->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pProcess->exitCode(), 1);
        EXPECT_TRUE(Errors().contains(QStringLiteral("could not be saved")))
            << qPrintable(Errors());
        EXPECT_FALSE(Messages().contains(QStringLiteral("could not be saved")))
            << "no box waits for a second signal";
        c.fnCheck();
    }
}

// The executable replaced while the program runs (a rebuild, an upgrade): the exit save still
// goes to the data folder found at start, beside where the executable was.
TEST_F(StartupTest, ReplacedExecutableSavesWhereItStarted)
{
    const QString strPortable = m_dir.filePath(QStringLiteral("portable"));
    ASSERT_TRUE(QDir().mkpath(strPortable));
    const QString strExe = strPortable + QStringLiteral("/pictavo");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PICTAVO_EXE), strExe));
    SStart start;
    start.strExe = strExe;
    // Without PICTAVO_HOME the program has to find its data folder from where the executable lies,
    // which is what this case is about.
    start.bHome = false;
    QProcess* pProcess = Start({}, start);
    ASSERT_TRUE(WaitUntilRunning(pProcess, strPortable + QStringLiteral("/")));
    // Removing first makes the copy a new file, while the running process keeps the deleted one.
    // On Linux its own executable link then names a deleted path, so a folder looked up again at
    // exit could come out differently.
    ASSERT_TRUE(QFile::remove(strExe));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PICTAVO_EXE), strExe));
    Stop(pProcess, SIGTERM);
    EXPECT_EQ(pProcess->exitCode(), 0) << qPrintable(Errors());
    CSetObj set;
    EXPECT_TRUE(LoadSettings(strPortable + QStringLiteral("/pvOptions.dat"), &set));
    EXPECT_EQ(set.m_strImageDir, strPortable + QStringLiteral("/ImageDir"));
    // Neither the per-user data folder nor the root, where an empty folder name would lead, may
    // have received anything.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("xdg-data/Pictavo"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/pvOptions.dat")));
}

TEST_F(StartupTest, StoredLookSetsTheColourThatIsSaved)
{
    {
        // The block ends before the start because QSettings writes its values at the latest when
        // it is destroyed.
        QSettings profile(ProfilePath(), QSettings::IniFormat);
        profile.setValue(QStringLiteral("ApplicationLook"), 216);
    }
    QProcess* pProcess = Start();
    ASSERT_TRUE(WaitUntilRunning(pProcess));
    Stop(pProcess, SIGTERM);
    CSetObj set;
    ASSERT_TRUE(LoadSettings(SettingsPath(), &set));
    // Look 216 gives this colour, whereas the first start above, with look 213, saves 0x00E0D2BA.
    EXPECT_EQ(set.m_clrBack, 0x008D8D8Du);
}

TEST_F(StartupTest, MissingDocumentOnTheCommandLineEndsTheProgram)
{
    const QString strMissing = m_dir.filePath(QStringLiteral("missing.pvo"));
    QProcess* pProcess = Start({strMissing});
    // No WaitUntilRunning here: the program is expected to end without a signal.
    ASSERT_TRUE(pProcess->waitForFinished(WaitMs));
    EXPECT_NE(pProcess->exitCode(), 0);
    EXPECT_TRUE(Messages().contains(QStringLiteral("missing.pvo")));
}

// The document is an empty file, which must open without a message; the program then runs until
// the signal.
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
