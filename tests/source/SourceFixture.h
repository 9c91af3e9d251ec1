#pragma once

#include "CClipObj.h"
#include "CClipSink.h"
#include "CSetObj.h"
#include "CSystemInfo.h"
#include "FfmpegRun.h"
#include "WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// One QApplication for the whole test program (gtest_main provides main()), never destroyed:
// tearing it down among the other statics at exit crashes inside Qt. Sound goes to
// SDL's dummy output unless a test asks otherwise, so no test depends on the machine's card.
inline QApplication& TestApp()
{
    static int s_argc = 1;
    static char s_arg0[] = "source_test";
    static char* s_argv[] = {s_arg0, nullptr};
    static const bool s_bEnv = []
    {
        const QString strConfig = g_ExtSysInfo.GetDataPath() + QStringLiteral("config");
        QDir().mkpath(strConfig);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(strConfig));
        return qputenv("SDL_AUDIODRIVER", "dummy");
    }();
    Q_UNUSED(s_bEnv);
    static auto* s_pApp = new QApplication(s_argc, s_argv);
    return *s_pApp;
}

// Where the generated media of this test program go (inside the fresh data folder).
inline QString MediaDir()
{
    const QString strDir = g_ExtSysInfo.GetDataPath() + QStringLiteral("media");
    QDir().mkpath(strDir);
    return strDir;
}

// Videos made with the ffmpeg command line whose every frame shows its own index as 16 cells
// (8 across, 2 down; white = bit set), large enough to survive lossy compression.

enum class ESound
{
    None,
    Sine,
};

struct SVideoShape
{
    int nFrames = 100;
    int nWidth = 160;
    int nHeight = 120;
    const char* pszCodec = "mpeg4";
    ESound eSound = ESound::None;
};

// Writes the video to strPath; false when ffmpeg failed.
inline bool MakeIndexedVideo(const QString& strPath, const SVideoShape& shape = {})
{
    const int nCellW = shape.nWidth / 8;
    const int nCellH = shape.nHeight / 2;
    const QString strLum =
        QStringLiteral("lum='255*mod(floor(N/pow(2,floor(X/%1)+8*floor(Y/%2))),2)'")
            .arg(nCellW)
            .arg(nCellH);
    QStringList lstArgs{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=black:s=%1x%2:r=25:d=%3,format=yuv420p,geq=%4:cb=128:cr=128")
            .arg(shape.nWidth)
            .arg(shape.nHeight)
            .arg(shape.nFrames / 25.0, 0, 'f', 3)
            .arg(strLum)};
    if (shape.eSound == ESound::Sine)
        lstArgs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1")
                       .arg(shape.nFrames / 25.0, 0, 'f', 3)
                << QStringLiteral("-c:a") << QStringLiteral("mp3") << QStringLiteral("-b:a")
                << QStringLiteral("64k");
    lstArgs << QStringLiteral("-frames:v") << QString::number(shape.nFrames)
            << QStringLiteral("-c:v") << QString::fromLatin1(shape.pszCodec)
            << QStringLiteral("-q:v") << QStringLiteral("2") << QStringLiteral("-g")
            << QStringLiteral("50") << strPath;
    return RunFfmpeg(lstArgs);
}

// The index a picture of such a video carries, read from the cell centres of the area
// rcVideo; -1 when some cell is neither clearly black nor clearly white.
inline int ReadFrameIndex(const QImage& image, QRect rcVideo = {})
{
    if (rcVideo.isNull())
        rcVideo = image.rect();
    int nIndex = 0;
    for (int nBit = 0; nBit < 16; ++nBit)
    {
        const int x = rcVideo.left() + (2 * (nBit % 8) + 1) * rcVideo.width() / 16;
        const int y = rcVideo.top() + (2 * (nBit / 8) + 1) * rcVideo.height() / 4;
        const int nGray = qGray(image.pixel(x, y));
        if (nGray > 160)
            nIndex |= 1 << nBit;
        else if (nGray > 96)
            return -1;
    }
    return nIndex;
}

// Keeps what the grab store hands over.
class CTestSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override { m_lstClips.emplace_back(pClip); }
    void OnGrabFailed(const QString& strReason) override { m_lstFailures.append(strReason); }

    std::vector<std::unique_ptr<CClipObj>> m_lstClips;
    QStringList m_lstFailures;
};

// The video strName in MediaDir(), generated on first use; empty when ffmpeg failed.
inline QString FixtureVideo(const QString& strName, const SVideoShape& shape)
{
    const QString strPath = MediaDir() + QLatin1Char('/') + strName;
    if (!QFile::exists(strPath) && !MakeIndexedVideo(strPath, shape))
        return {};
    return strPath;
}

// The media most tests share.
inline QString Clip100()
{
    return FixtureVideo(QStringLiteral("clip100.avi"), {.nFrames = 100});
}
inline QString Clip10()
{
    return FixtureVideo(QStringLiteral("short10.avi"), {.nFrames = 10});
}
inline QString Sound100()
{
    return FixtureVideo(QStringLiteral("sound100.avi"), {.nFrames = 100, .eSound = ESound::Sine});
}
inline QString TextFile()
{
    const QString strPath = MediaDir() + QStringLiteral("/notes.avi");
    QFile file(strPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("not a video, whatever the name says\n");
    return strPath;
}
