// Files that are not videos, are cut, or change while open: refused or read as far as they
// go, never a crash, a hang or a wrong frame.
#include "CDSGraph.h"
#include "CFileInfo.h"
#include "CSysRef.h"
#include "VideoFixtures.h"
#include "WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace VideoFixtures;

class CEventLog : public QObject
{
    Q_OBJECT
public:
    explicit CEventLog(CDSGraph* pGraph) : m_pGraph(pGraph) {}
    Q_INVOKABLE void OnPlaybackEvent()
    {
        m_pGraph->ProcessGraphEvents([this](QObject*, int nEvent, int, int)
                                     { m_vecEvents.push_back(nEvent); });
    }
    CDSGraph* m_pGraph;
    std::vector<int> m_vecEvents;
};

namespace
{
const SFormat& FormatNamed(const char* pszName)
{
    for (const SFormat& format : Formats())
        if (std::string(format.pszName) == pszName)
            return format;
    throw std::runtime_error(pszName);
}

QString MakeFixture(const QTemporaryDir& dir, const char* pszName)
{
    const SFormat& format = FormatNamed(pszName);
    const QString strPath = dir.filePath(QString("%1.%2").arg(format.pszName, format.pszExt));
    EXPECT_TRUE(MakePattern(strPath, format.lstArgs));
    return strPath;
}

bool KeepBytes(const QString& strPath, qint64 nFrom, qint64 nTo)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.seek(nFrom);
    const QByteArray baData = file.read(nTo - nFrom);
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(baData) == baData.size();
}

// Plays the last frames of the open file; the events that end it.
std::vector<int> PlayToEnd(CDSGraph& graph, CEventLog& log, quint32 nFrom)
{
    graph.SeekTo(nFrom);
    graph.Play();
    WaitFor([&] { return !log.m_vecEvents.empty(); }, 20000);
    return log.m_vecEvents;
}

TEST(VideoBadInputTest, NotAVideoIsRefused)
{
    QTemporaryDir dir;
    const QString strText = dir.filePath("notes.avi");
    {
        QFile file(strText);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Shopping list\nmilk\neggs\n").repeated(200));
    }
    const QString strTxt = dir.filePath("readme.txt");
    QFile::copy(strText, strTxt);
    const QString strMp3 = dir.filePath("tone.mp3");
    const QString strWav = dir.filePath("tone.wav");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", strMp3}));
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", strWav}));
    const QString strEmpty = dir.filePath("empty.mpg");
    QFile(strEmpty).open(QIODevice::WriteOnly);

    for (const QString& strPath :
         {strText, strTxt, strMp3, strWav, strEmpty, dir.filePath("none.avi"), dir.path()})
    {
        CFileInfo info;
        EXPECT_EQ(info.SetFileName(strPath), 0) << qPrintable(strPath);
        EXPECT_EQ(info.GetVideoStreamCount(), 0);
        EXPECT_TRUE(info.GetFileName().isEmpty());
        EXPECT_TRUE(info.GetBitmap(0, 80, 60).isNull());
        quint8* pBlock = nullptr;
        int nWidth = 80, nHeight = 60;
        EXPECT_EQ(info.GetBitmap(0, pBlock, nWidth, nHeight), 0);
        EXPECT_EQ(pBlock, nullptr);
        CDSGraph graph;
        EXPECT_LT(graph.Init(strPath, nullptr, nullptr), 0);
        EXPECT_LT(graph.Play(), 0);
        EXPECT_EQ(graph.IsPlaying(), 0);
    }
}

TEST(VideoBadInputTest, RefusedFileKeepsTheOpenOne)
{
    QTemporaryDir dir;
    const QString strVideo = MakeFixture(dir, "wmv2");
    CFileInfo info;
    ASSERT_NE(info.SetFileName(strVideo), 0);
    const QString strAudio = dir.filePath("tone.wav");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=d=1", strAudio}));
    EXPECT_EQ(info.SetFileName(strAudio), 0);
    EXPECT_EQ(info.GetFileName(), strVideo);
    EXPECT_EQ(info.GetVideoStreamCount(), 1);
    EXPECT_EQ(ReadIndex(info.GetBitmap(info.FrameToSec(42), kWidth, kHeight)), 42);
}

// A file cut in half is refused (its index was at the end) or read up to the cut: every
// frame it gives before the last few is the right one (the frames at the cut may be gone, so
// the last numbers can move up), and playback ends.
TEST(VideoBadInputTest, CutInHalf)
{
    QTemporaryDir dir;
    for (const char* pszName :
         {"h264_bframes", "mpeg2_ps", "mpeg1_vcd", "h264_mkv", "mpeg4", "wmv2"})
    {
        SCOPED_TRACE(pszName);
        const QString strPath = MakeFixture(dir, pszName);
        ASSERT_TRUE(KeepBytes(strPath, 0, QFile(strPath).size() / 2));
        CFileInfo info;
        if (info.SetFileName(strPath) == 0)
            continue;
        const int nCount = int(info.GetFrameCount());
        EXPECT_GT(nCount, kFrames / 4);
        EXPECT_LT(nCount, kFrames);
        int nFirstMissing = nCount;
        for (int nFrame = 0; nFrame < nCount; ++nFrame)
        {
            const QImage image = info.GetBitmap(info.FrameToSec(nFrame), kWidth, kHeight);
            if (image.isNull())
                nFirstMissing = std::min(nFirstMissing, nFrame);
            else if (nFrame < nCount - 3)
                EXPECT_EQ(ReadIndex(image), nFrame);
            else
                EXPECT_GE(ReadIndex(image), nFrame);
        }
        // Program streams flag the pictures around the cut as possibly damaged; a full decode
        // still counts them, so they are frames, but they are not handed out. How many depends
        // on where the cut falls (the encoder's slices follow the core count); none lie before it.
        EXPECT_GE(nFirstMissing, nCount - kGop / 4);
        CDSGraph graph;
        CEventLog log(&graph);
        ASSERT_EQ(graph.Init(strPath, nullptr, &log), 0);
        graph.SetRate(8);
        const std::vector<int> vecEvents = PlayToEnd(graph, log, quint32(std::max(0, nCount - 20)));
        ASSERT_EQ(vecEvents.size(), 1u);
        EXPECT_TRUE(vecEvents[0] == CDSGraph::EC_COMPLETE ||
                    vecEvents[0] == CDSGraph::EC_ERRORABORT);
    }
}

// Cut at the front: the stream starts inside a group of pictures, with no key frame first.
TEST(VideoBadInputTest, StartsWithoutAKeyFrame)
{
    QTemporaryDir dir;
    for (const char* pszName : {"mpeg2_ps", "mpeg1_vcd", "mpeg2_dvd"})
    {
        SCOPED_TRACE(pszName);
        const QString strPath = MakeFixture(dir, pszName);
        const qint64 nSize = QFile(strPath).size();
        ASSERT_TRUE(KeepBytes(strPath, nSize * 3 / 8, nSize));
        CFileInfo info;
        ASSERT_NE(info.SetFileName(strPath), 0);
        const int nCount = int(info.GetFrameCount());
        ASSERT_GT(nCount, kFrames / 3);
        const int nFirst = ReadIndex(info.GetBitmap(0, kWidth, kHeight));
        ASSERT_GT(nFirst, 0); // the first key frame of the cut file
        EXPECT_EQ(nFirst + nCount, kFrames);
        for (int nFrame : {nCount - 1, 1, kGop - 1, nCount / 2, 0})
            EXPECT_EQ(ReadIndex(info.GetBitmap(info.FrameToSec(nFrame), kWidth, kHeight)),
                      nFirst + nFrame);
    }
}

TEST(VideoBadInputTest, RemovedAfterOpening)
{
    QTemporaryDir dir;
    const QString strPath = MakeFixture(dir, "h264_mkv");
    CFileInfo info;
    ASSERT_NE(info.SetFileName(strPath), 0);
    CDSGraph graph;
    CEventLog log(&graph);
    ASSERT_EQ(graph.Init(strPath, nullptr, &log), 0);
    ASSERT_TRUE(QFile::remove(strPath));
    // The open file stays readable until it is closed.
    for (int nFrame : {150, 3, 199, 77})
        EXPECT_EQ(ReadIndex(info.GetBitmap(info.FrameToSec(nFrame), kWidth, kHeight)), nFrame);
    graph.SetRate(4);
    EXPECT_EQ(PlayToEnd(graph, log, kFrames - 30), std::vector<int>{CDSGraph::EC_COMPLETE});
    // Opening it again now fails, and the open one stays.
    EXPECT_EQ(info.SetFileName(strPath), 0);
    EXPECT_EQ(info.GetFileName(), strPath);
}

TEST(VideoBadInputTest, CutWhileOpenEndsWithAnError)
{
    QTemporaryDir dir;
    for (const char* pszName : {"mpeg2_ps", "h264_bframes"})
    {
        SCOPED_TRACE(pszName);
        // Noise makes the file much larger than what the demuxer keeps buffered.
        const SFormat& format = FormatNamed(pszName);
        const QString strPath = dir.filePath(QString("noisy.%1").arg(format.pszExt));
        ASSERT_TRUE(
            MakePattern(strPath, format.lstArgs + QStringList{"-vf", "noise=alls=20:allf=t+u"}));
        CFileInfo info;
        ASSERT_NE(info.SetFileName(strPath), 0);
        CDSGraph graph;
        CEventLog log(&graph);
        ASSERT_EQ(graph.Init(strPath, nullptr, &log), 0);
        ASSERT_TRUE(QFile::resize(strPath, QFile(strPath).size() / 3));
        // Frames past the cut are not there; the ones before it still are.
        EXPECT_TRUE(info.GetBitmap(info.FrameToSec(kFrames - 1), kWidth, kHeight).isNull());
        EXPECT_EQ(ReadIndex(info.GetBitmap(info.FrameToSec(5), kWidth, kHeight)), 5);
        graph.SetRate(8);
        EXPECT_EQ(PlayToEnd(graph, log, 0), std::vector<int>{CDSGraph::EC_ERRORABORT});
        EXPECT_EQ(graph.IsPlaying(), 0);
    }
}
} // namespace

#include "VideoBadInputTest.moc"
