// The command-line grabber: names, encoders, frames, and its refusals.
#include "VideoFixtures.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace VideoFixtures;

namespace
{
// Runs the grabber as a child process and checks its exit code, its printed text and the image
// files it leaves. The fixture gives each test a fresh video and an empty output folder, and most
// tests go through RunGrab, which hands back the outcome as an SRun. ReadIndex then reads the
// frame number out of the picture itself, so a file with the right name but the wrong frame still
// fails. The tests expect exit code 0 for success, 1 for a run that failed on its files or frames,
// and 2 for a command line that is refused.
struct SRun
{
    // Stays -1 when the grabber does not start, runs out of time or crashes, so it cannot match an
    // expected 0, 1 or 2.
    int nExit = -1;
    QString strOut;
    QString strErr;
};

SRun RunGrab(const QStringList& lstArgs)
{
    QProcess process;
    process.start(PICTAVO_GRAB, lstArgs);
    SRun run;
    // Also false when the program could not be started. The output is dropped here, so a failure
    // message that prints strErr is then empty.
    if (!process.waitForFinished(60000))
        return run;
    // After a crash exitCode() means nothing, so the exit status is asked first.
    run.nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.strOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.strErr = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

class PictavoGrabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several dots: the stem is everything up to the last one.
        m_strVideo = m_dir.filePath("my.holiday.mpg");
        // The format is picked by its position in Formats(): entry 4 has to stay one whose
        // arguments suit an .mpg file. A failed ASSERT here skips the test body.
        ASSERT_TRUE(MakePattern(m_strVideo, Formats()[4].lstArgs));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("out"));
        m_strOut = m_dir.filePath("out");
    }
    // Removed with its contents when the fixture object goes, so a test may cut or add files
    // without touching the next one.
    QTemporaryDir m_dir;
    QString m_strVideo;
    QString m_strOut;
};

TEST_F(PictavoGrabTest, WritesEachFrameInEachType)
{
    const struct
    {
        const char* pszType;
        const char* pszFormat; // as an independent reader names it
    } types[] = {{"bmp", "bmp"}, {"jpg", "jpeg"}, {"png", "png"}, {"gif", "gif"}, {"tif", "tiff"}};
    for (const auto& type : types)
    {
        SCOPED_TRACE(type.pszType);
        // The frames are deliberately out of order and far apart; each must still end up under its
        // own number.
        const SRun run = RunGrab(
            {m_strVideo, "149", "0", "199", "73", "--type", type.pszType, "--out", m_strOut});
        ASSERT_EQ(run.nExit, 0) << qPrintable(run.strErr);
        for (int nFrame : {0, 73, 149, 199})
        {
            const QString strFile =
                QString("%1/my.holiday_%2.%3").arg(m_strOut).arg(nFrame).arg(type.pszType);
            EXPECT_TRUE(run.strOut.contains(strFile));
            QImageReader reader(strFile);
            // Lets the content decide rather than the suffix, so a picture of another type saved
            // under the expected name is noticed.
            reader.setDecideFormatFromContent(true);
            EXPECT_EQ(reader.format(), QByteArray(type.pszFormat));
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << qPrintable(strFile);
            EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
            EXPECT_EQ(ReadIndex(image), nFrame);
        }
    }
}

TEST_F(PictavoGrabTest, DefaultsToBmpInTheCurrentFolder)
{
    QProcess process;
    // RunGrab cannot set a working folder, so the process is started directly. The folder differs
    // from the video's, which shows that the output does not simply land beside the input.
    process.setWorkingDirectory(m_strOut);
    process.start(PICTAVO_GRAB, {m_strVideo, "5"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    QImageReader reader(m_strOut + "/my.holiday_5.bmp");
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    EXPECT_EQ(ReadIndex(reader.read()), 5);
}

TEST_F(PictavoGrabTest, RangeAndStepsTakeTheFramesGrabRangeTakes)
{
    // Both ends of a range count, and steps start at its first frame: 10-40 by 7 stops at 38, as
    // 45 is outside. Two seconds at 25 frames a second is a step of 50. A frame named on its own
    // is added to the range and is not subject to the step.
    const struct
    {
        QStringList lstArgs;
        std::vector<int> vecFrames;
    } cases[] = {
        {{"--range", "10-40", "--every", "7"}, {10, 17, 24, 31, 38}},
        {{"--range", "48-52"}, {48, 49, 50, 51, 52}},
        {{"--every-sec", "2"}, {0, 50, 100, 150}}, // the whole file, 25 frames a second
        {{"3", "--range", "196-199", "--every", "2"}, {3, 196, 198}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(qPrintable(c.lstArgs.join(' ')));
        QDir out(m_strOut);
        // All cases share one folder, and the listing below must match exactly, so leftovers of
        // the previous case would fail it.
        for (const QString& strFile : out.entryList(QDir::Files))
            out.remove(strFile);
        const SRun run =
            RunGrab(QStringList{m_strVideo, "--type", "png", "--out", m_strOut} + c.lstArgs);
        ASSERT_EQ(run.nExit, 0) << qPrintable(run.strErr);
        QStringList lstExpected;
        for (int nFrame : c.vecFrames)
        {
            const QString strName = QString("my.holiday_%1.png").arg(nFrame);
            lstExpected << strName;
            EXPECT_EQ(ReadIndex(QImage(out.filePath(strName))), nFrame);
        }
        // The folder is listed by name, not by number: frames 0, 50, 100, 150 come back as 0, 100,
        // 150, 50.
        lstExpected.sort();
        EXPECT_EQ(out.entryList(QDir::Files, QDir::Name), lstExpected);
    }
}

TEST_F(PictavoGrabTest, DeinterlaceMakesInterlacedFramesWhole)
{
    const QString strInterlaced = m_dir.filePath("broadcast.mpg");
    ASSERT_TRUE(MakeInterlaced(strInterlaced));
    // Both runs write broadcast_7.png, so the second needs a folder of its own.
    ASSERT_TRUE(QDir(m_strOut).mkdir("whole"));
    const QString strWhole = m_strOut + "/whole";
    ASSERT_EQ(RunGrab({strInterlaced, "7", "--type", "png", "--out", m_strOut}).nExit, 0);
    ASSERT_EQ(
        RunGrab({strInterlaced, "7", "--deinterlace", "--type", "png", "--out", strWhole}).nExit,
        0);
    EXPECT_GT(Combing(QImage(m_strOut + "/broadcast_7.png")), 20.0);
    EXPECT_LT(Combing(QImage(strWhole + "/broadcast_7.png")), 6.0);
}

// How often the file is opened while lstArgs run: each open is one index pass. Reads are
// watched too, as the kernel merges events that follow each other unread.
int CountOpens(const QString& strVideo, const QStringList& lstArgs)
{
    // Non-blocking, so the read loop ends once the queue is empty instead of waiting for further
    // events. RunGrab has waited for the grabber by then, so its events are already queued.
    const int nNotify = inotify_init1(IN_NONBLOCK);
    if (nNotify < 0 ||
        inotify_add_watch(nNotify, QFile::encodeName(strVideo), IN_OPEN | IN_ACCESS) < 0)
        return -1;
    const SRun run = RunGrab(lstArgs);
    int nOpens = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t nRead; (nRead = read(nNotify, buffer, sizeof buffer)) > 0;)
    {
        for (ssize_t nAt = 0; nAt < nRead;)
        {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + nAt);
            nOpens += (pEvent->mask & IN_OPEN) ? 1 : 0;
            // Events vary in length: a header, then len bytes of name.
            nAt += ssize_t(sizeof(inotify_event) + pEvent->len);
        }
    }
    close(nNotify);
    return run.nExit == 0 ? nOpens : -1;
}

TEST_F(PictavoGrabTest, OpensTheFileOncePerGroupOfPictures)
{
    // Frames of one group are decoded in one pass by one engine; frames of groups far apart
    // are shared with a second engine of its own.
    const QString strMp4 = m_dir.filePath("groups.mp4");
    ASSERT_TRUE(MakePattern(strMp4, Formats()[0].lstArgs));
    EXPECT_EQ(CountOpens(strMp4, {"--out", m_strOut, strMp4, "3", "7", "12"}), 1);
    EXPECT_EQ(CountOpens(strMp4, {"--out", m_strOut, strMp4, "51", "60", "99"}), 1);
    // Three frames far apart still cost two opens, not three.
    EXPECT_EQ(CountOpens(strMp4, {"--out", m_strOut, strMp4, "3", "120", "180"}), 2);
}

TEST_F(PictavoGrabTest, DamagedFramesFailNamingThem)
{
    // Cut in half: the pictures around the cut are damaged; they are not written, the others
    // are, and the run fails.
    QFile file(m_strVideo);
    ASSERT_TRUE(file.resize(file.size() / 2));
    // Asks for a frame the cut file no longer has, only to learn from the error text how far the
    // file now goes.
    const SRun runCount = RunGrab({"--out", m_strOut, m_strVideo, "199"});
    const qsizetype nTo = runCount.strErr.lastIndexOf("frames 0 to ");
    ASSERT_GE(nTo, 0) << qPrintable(runCount.strErr);
    // 12 is the length of "frames 0 to "; the number runs up to the closing bracket, so "frames 0
    // to 97)" would give 97.
    const int nLast = runCount.strErr.mid(nTo + 12).section(')', 0, 0).toInt();
    QStringList lstArgs{"--out", m_strOut, m_strVideo, "5"};
    // Takes the last seven frames, 91 to 97 in that example, so that the damaged ones near the cut
    // are among them.
    for (int nFrame = nLast - 6; nFrame <= nLast; ++nFrame)
        lstArgs << QString::number(nFrame);
    const SRun run = RunGrab(lstArgs);
    EXPECT_EQ(run.nExit, 1);
    EXPECT_TRUE(run.strErr.contains(QRegularExpression("frame \\d+ is damaged")))
        << qPrintable(run.strErr);
    EXPECT_TRUE(QFile::exists(QDir(m_strOut).filePath("my.holiday_5.bmp")));
}

TEST_F(PictavoGrabTest, RefusesWhatItCannotDo)
{
    // Has a video's suffix but plain text inside, so the refusal has to come from the content.
    QFile text(m_dir.filePath("notes.avi"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    // Frame 3 and range 190-210 are partly valid, yet one frame past the end refuses the whole
    // request.
    const struct
    {
        QStringList lstArgs;
        int nExit;
        const char* pszMessage;
    } cases[] = {
        {{m_dir.filePath("missing.mpg"), "1"}, 1, "cannot open"},
        {{text.fileName(), "1"}, 1, "cannot open"},
        {{m_strVideo, "3", "200"}, 1, "past the end"},
        {{m_strVideo, "-1"}, 2, "not a frame number"},
        {{m_strVideo, "1", "--type", "webp"}, 2, "unknown image type"},
        {{m_strVideo, "1", "--out", m_dir.filePath("nowhere")}, 1, "not a folder"},
        {{m_strVideo}, 2, "usage"},
        {{m_strVideo, "--range", "9-3"}, 2, "not a valid --range"},
        {{m_strVideo, "--range", "3"}, 2, "not a valid --range"},
        {{m_strVideo, "--every", "0"}, 2, "not a valid --every"},
        {{m_strVideo, "--every-sec", "-1"}, 2, "not a valid --every-sec"},
        {{m_strVideo, "--every", "2", "--every-sec", "1"}, 2, "usage"},
        {{m_strVideo, "--range", "190-210"}, 1, "past the end"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(qPrintable(c.lstArgs.join(' ')));
        // The case's arguments come last, so in the "nowhere" case the second --out has to win
        // over this one.
        const SRun run = RunGrab(QStringList{"--out", m_strOut} + c.lstArgs);
        EXPECT_EQ(run.nExit, c.nExit);
        EXPECT_TRUE(run.strErr.contains(c.pszMessage)) << qPrintable(run.strErr);
    }
    // Nothing was written for the refused frame list.
    EXPECT_TRUE(QDir(m_strOut).entryList(QDir::Files).isEmpty());
}
} // namespace
