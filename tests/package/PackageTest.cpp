// `cpack -G DEB` over this build: the package's fields and files, and the program installed
// from it into a temporary root (dpkg -x) starting offscreen and saving at a signal.
#include "CSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace
{
// Two minutes in milliseconds. The limit applies to each wait separately: a tool's run, the
// program's start, its answer on the socket and its exit.
constexpr int WaitMs = 120000;

// The result of one tool run. An exit code of -1 with empty output means that the tool did not
// start, did not finish in time or crashed, so a caller's test for != 0 covers those cases too.
struct SRun
{
    int nExitCode = -1;
    QString strOut;
};

// Runs a tool to its end. The arguments go over as a list without a shell, so paths with spaces
// need no quoting.
SRun RunTool(const QString& strProgram, const QStringList& arguments)
{
    QProcess process;
    // Error output joins the normal output, so the log printed for a failed cpack run holds its
    // messages too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(strProgram, arguments);
    SRun run;
    // waitForFinished is also false when the program could not be started. After a timeout the
    // QProcess destructor kills what is still running.
    if (!process.waitForFinished(WaitMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.nExitCode = process.exitCode();
    run.strOut = QString::fromLocal8Bit(process.readAll());
    return run;
}

// An unreadable file gives an empty array, so a contains() check on it fails like one on wrong
// content.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The static members carry the packing result to the tests: SetUpTestSuite fills them once, and
// empty strings mark the step that failed.
class PackageTest : public ::testing::Test
{
protected:
    // One package for all tests: cpack installs the whole build, which takes a while.
    static void SetUpTestSuite()
    {
        // The package, the unpacked root and the program's home all lie in this folder, so it has
        // to live until the last test is done.
        s_pDir = std::make_unique<QTemporaryDir>();
        const QString strOut = s_pDir->filePath(QStringLiteral("out"));
        // QStringLiteral takes only string literals, so the build has to define the PICTAVO_
        // macros with their quotes.
        const SRun pack =
            RunTool(QStringLiteral(PICTAVO_CPACK),
                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                     QStringLiteral(PICTAVO_CPACK_CONFIG), QStringLiteral("-B"), strOut});
        // Kept before the result is judged, because SetUp prints it when there is no package.
        s_strPackLog = pack.strOut;
        const QStringList debs = QDir(strOut).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one package is expected. With none or several s_strDeb stays empty, and each
        // test then fails in SetUp.
        if (pack.nExitCode != 0 || debs.size() != 1)
            return;
        s_strDeb = QDir(strOut).filePath(debs.first());
        s_strRoot = s_pDir->filePath(QStringLiteral("root"));
        // dpkg -x only unpacks the files: it registers nothing and runs no maintainer scripts, so
        // it needs no root rights. Clearing the path marks the failure for SetUp.
        if (RunTool(QStringLiteral("dpkg"), {QStringLiteral("-x"), s_strDeb, s_strRoot})
                .nExitCode != 0)
            s_strRoot.clear();
    }

    static void TearDownTestSuite() { s_pDir.reset(); }

    // A fatal failure here keeps the test body from running, so the tests use the package and the
    // root without checking them again.
    void SetUp() override
    {
        ASSERT_FALSE(s_strDeb.isEmpty()) << qPrintable(s_strPackLog);
        ASSERT_FALSE(s_strRoot.isEmpty());
    }

    // Asked for a single field, dpkg-deb -f prints the bare value. A field that is absent comes
    // back as an empty string.
    static QString Field(const QString& strName)
    {
        return RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_strDeb, strName})
            .strOut.trimmed();
    }

    static std::unique_ptr<QTemporaryDir> s_pDir;
    static QString s_strPackLog;
    static QString s_strDeb;
    static QString s_strRoot;
};

std::unique_ptr<QTemporaryDir> PackageTest::s_pDir;
QString PackageTest::s_strPackLog;
QString PackageTest::s_strDeb;
QString PackageTest::s_strRoot;

TEST_F(PackageTest, FieldsNameTheLibrariesTheProgramLoads)
{
    EXPECT_EQ(Field(QStringLiteral("Package")), QStringLiteral("pictavo"));
    EXPECT_EQ(Field(QStringLiteral("Version")), QStringLiteral(PICTAVO_VERSION));
    EXPECT_EQ(
        Field(QStringLiteral("Architecture")),
        RunTool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).strOut.trimmed());
    EXPECT_FALSE(Field(QStringLiteral("Maintainer")).isEmpty());

    // From the shared libraries, with the versions they need; the plug-ins by name; the
    // package's own library never.
    const QStringList depends =
        Field(QStringLiteral("Depends")).split(QRegularExpression(QStringLiteral(",\\s*")));
    // The names without their version conditions: "libc6 (>= 2.34)" is cut at the first space to
    // "libc6".
    QStringList names;
    for (const QString& strDepend : depends)
        names << strDepend.section(QLatin1Char(' '), 0, 0);
    // contains() compares whole entries, so a longer package name with the same beginning does not
    // count.
    for (const char* pszName :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
          "libqt6svg6", "qt6-image-formats-plugins", "libgif7", "libimagequant0"})
        EXPECT_TRUE(names.contains(QLatin1String(pszName))) << pszName;
    // The number at the end changes with the library's version, so any digits will do. The anchors
    // admit nothing else: "libavcodec60" matches, "libavcodec-extra60" does not.
    for (const char* pszStem : {"libavformat", "libavcodec", "libavdevice", "libswscale"})
        EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^%1\\d+$").arg(pszStem))).size(),
                  1)
            << pszStem;
    // Searched in the uncut entries, since names no longer has the version condition.
    EXPECT_TRUE(depends.filter(QStringLiteral("libqt6core6 (>=")).size() == 1);
    EXPECT_TRUE(names.filter(QStringLiteral("lensora")).isEmpty());
}

TEST_F(PackageTest, HoldsTheProgramItsLibraryTheDesktopFilesAndTheHelp)
{
    QStringList files;
    const QStringList lines =
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), s_strDeb}).strOut.split('\n');
    for (const QString& strLine : lines)
    {
        // The listing has the form of tar's: lines of regular files start with '-', those of
        // folders with 'd'. The path is the last field.
        if (strLine.startsWith(QLatin1Char('-')))
            files << strLine.section(QLatin1Char(' '), -1);
    }
    // The comparison is exact, so an extra file fails as well as a missing one. The expected list
    // has to be kept in sorted order.
    files.sort();
    EXPECT_EQ(files,
              QStringList({QStringLiteral("./usr/bin/pictavo"),
                           QStringLiteral("./usr/lib/pictavo/liblensora.so"),
                           QStringLiteral("./usr/share/applications/pictavo.desktop"),
                           QStringLiteral("./usr/share/doc/pictavo/README.md"),
                           QStringLiteral("./usr/share/icons/hicolor/scalable/apps/pictavo.svg"),
                           QStringLiteral("./usr/share/icons/hicolor/scalable/mimetypes/"
                                          "application-x-pictavo.svg"),
                           QStringLiteral("./usr/share/mime/packages/pictavo.xml"),
                           QStringLiteral("./usr/share/pictavo/help/index.html")}));

    const QByteArray desktop =
        ReadAll(s_strRoot + QStringLiteral("/usr/share/applications/pictavo.desktop"));
    // The line breaks on both sides make sure that the whole line matches, not just a part of a
    // longer one.
    EXPECT_TRUE(desktop.contains("\nExec=pictavo %f\n"));
    EXPECT_TRUE(desktop.contains("\nIcon=pictavo\n"));
    EXPECT_TRUE(desktop.contains("\nMimeType=application/x-pictavo;\n"));
    const QByteArray mime =
        ReadAll(s_strRoot + QStringLiteral("/usr/share/mime/packages/pictavo.xml"));
    EXPECT_TRUE(mime.contains("type=\"application/x-pictavo\""));
    EXPECT_TRUE(mime.contains("pattern=\"*.pvo\""));
    EXPECT_TRUE(ReadAll(s_strRoot + QStringLiteral("/usr/share/pictavo/help/index.html"))
                    .contains("<title>Pictavo Help</title>"));
}

TEST_F(PackageTest, InstalledProgramStartsFromItsRootAndSavesAtASignal)
{
    const QString strExe = s_strRoot + QStringLiteral("/usr/bin/pictavo");
    // The library next to it in the root, not the build tree's.
    const QString strLdd = RunTool(QStringLiteral("ldd"), {strExe}).strOut;
    // Takes the path after the arrow. For "=> not found" it captures "not", which has no canonical
    // path, so the comparison below fails.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("liblensora\\.so => (\\S+)")).match(strLdd);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(strLdd);
    // Canonical paths are compared because the loader may report the same file through ".." or a
    // symbolic link.
    EXPECT_EQ(QFileInfo(match.captured(1)).canonicalFilePath(),
              QFileInfo(s_strRoot + QStringLiteral("/usr/lib/pictavo/liblensora.so"))
                  .canonicalFilePath());

    const QString strHome = s_pDir->filePath(QStringLiteral("home"));
    QDir().mkpath(strHome);
    QProcess program;
    // Starts empty instead of copying the test's environment, so a variable such as
    // LD_LIBRARY_PATH cannot influence which libraries the program loads.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), strHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PICTAVO_HOME"), strHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), s_pDir->filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(strExe, {});
    ASSERT_TRUE(program.waitForStarted(WaitMs));

    // Running once it answers on its single-instance name.
    const QString strName = CSingleInstance::ServerName(strHome + QStringLiteral("/"));
    bool bRunning = false;
    const QDeadlineTimer deadline(WaitMs);
    // Ends early when the program exits, so a crash at startup does not use up the two minutes.
    while (!bRunning && !deadline.hasExpired() && program.state() != QProcess::NotRunning)
    {
        QLocalSocket probe;
        probe.connectToServer(strName);
        bRunning = probe.waitForConnected(200);
        // Serves as the pause between two probes, and also lets QProcess notice an exit, since no
        // event loop runs here to update its state.
        if (!bRunning)
            program.waitForFinished(100);
    }
    // Has to stop the test before the kill below: processId() is 0 for an ended program, and
    // kill(0, ...) signals the test's own process group.
    ASSERT_TRUE(bRunning);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(WaitMs));
    // A process that SIGTERM simply ends is reported as CrashExit, so this shows that the program
    // handled the signal and left by itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(strHome + QStringLiteral("/pvOptions.dat")));
    EXPECT_TRUE(QFileInfo(strHome + QStringLiteral("/ImageDir")).isDir());
}
