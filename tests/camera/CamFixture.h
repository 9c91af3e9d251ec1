#pragma once

#include "CCamDlg.h"
#include "CCamPane.h"
#include "CCamPaneToolBar.h"
#include "CCapBase.h"
#include "CClipObj.h"
#include "CClipSink.h"
#include "CSetObj.h"
#include "FfmpegRun.h"
#include "TestCameras.h"
#include "TestCamerasTest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the main frame would be handed, and whether it came on the application's thread.
class CRecordingSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override
    {
        m_bOnAppThread &= QThread::currentThread() == qApp->thread();
        m_lstClips.emplace_back(pClip);
    }
    void OnGrabFailed(const QString& strReason) override
    {
        m_bOnAppThread &= QThread::currentThread() == qApp->thread();
        m_lstFailures << strReason;
    }
    std::vector<std::unique_ptr<CClipObj>> m_lstClips;
    QStringList m_lstFailures;
    bool m_bOnAppThread = true;
};

// Stands between the channel and the dialog's callback: numbers every frame the channel
// delivers, keeps a hash of each and the pixels of the latest ones, and passes the frame on
// to CCamDlg::CamFrameCallBack while bForward is set (cleared, the dialog sees no frames).
struct SFrameTap
{
    struct SKept
    {
        size_t nSeq;
        int nWidth;
        int nHeight;
        std::vector<unsigned char> pixels; // as delivered: bottom row first, BGR
    };
    static constexpr size_t kKeptFrames = 24;

    CCamDlg* pDlg = nullptr;
    std::atomic<bool> bForward{true};
    std::atomic<size_t> nPassed{0};
    std::mutex mx;
    std::vector<size_t> lstHashes; // index = sequence number
    std::vector<int> lstWidths;
    std::deque<SKept> lstKept;

    static int CallBack(int nDevice, const unsigned char* pBuffer, int nWidth, int nHeight,
                        int nBitCount, void* pUser)
    {
        auto* pTap = static_cast<SFrameTap*>(pUser);
        const size_t nBytes = size_t(nWidth) * nHeight * nBitCount / 8;
        {
            std::lock_guard lock(pTap->mx);
            pTap->lstHashes.push_back(qHashBits(pBuffer, nBytes));
            pTap->lstWidths.push_back(nWidth);
            pTap->lstKept.push_back(
                {pTap->lstHashes.size() - 1, nWidth, nHeight, {pBuffer, pBuffer + nBytes}});
            if (pTap->lstKept.size() > kKeptFrames)
                pTap->lstKept.pop_front();
        }
        if (pTap->bForward)
            CCamDlg::CamFrameCallBack(nDevice, pBuffer, nWidth, nHeight, nBitCount, pTap->pDlg);
        pTap->nPassed.fetch_add(1);
        return 0;
    }
    // Frames the dialog has seen completely: taken just before a Grab, the grabbed frame's
    // number is at least this (a frame in the callback at the press may be taken).
    size_t Passed() const { return nPassed.load(); }
    size_t Count()
    {
        std::lock_guard lock(mx);
        return lstHashes.size();
    }
    int LastWidth()
    {
        std::lock_guard lock(mx);
        return lstWidths.empty() ? 0 : lstWidths.back();
    }
    // The sequence number of the latest delivered frame with these pixels (the pattern
    // starts again at its first frame after each pause); -1 when none.
    long long SeqOf(const std::vector<unsigned char>& pixels)
    {
        std::lock_guard lock(mx);
        const size_t nHash = qHashBits(pixels.data(), pixels.size());
        for (size_t i = lstHashes.size(); i-- > 0;)
            if (lstHashes[i] == nHash)
                return (long long)i;
        return -1;
    }
    std::deque<SKept> Kept()
    {
        std::lock_guard lock(mx);
        return lstKept;
    }
};

// A decoded image as bottom-up BGR rows, the layout the channel delivers.
inline std::vector<unsigned char> BottomUpBgr(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<unsigned char> bytes;
    bytes.reserve(size_t(rgb.width()) * rgb.height() * 3);
    for (int y = rgb.height() - 1; y >= 0; --y)
    {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            bytes.insert(bytes.end(), {p[2], p[1], p[0]});
    }
    return bytes;
}

// The file as the ffmpeg command line decodes it (an independent decoder), as RGB888.
inline QImage FfmpegDecode(const QString& strPath, int nWidth, int nHeight)
{
    const QByteArray raw = FfmpegOutput({"-i", strPath, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
                               .value_or(QByteArray());
    if (raw.size() != qsizetype(nWidth) * nHeight * 3)
        return {};
    QImage image(nWidth, nHeight, QImage::Format_RGB888);
    for (int y = 0; y < nHeight; ++y)
        memcpy(image.scanLine(y), raw.constData() + qsizetype(y) * nWidth * 3, size_t(nWidth) * 3);
    return image;
}

// The 80 x 60 thumbnail rows (bottom first, BGR) that a bottom-up BGR frame should give:
// stored row i samples image row h - trunc(i * h / 60) - 1 from the top, column trunc(j * w / 80).
inline std::vector<unsigned char> ExpectedThumb(const SFrameTap::SKept& frame)
{
    std::vector<unsigned char> thumb;
    const double sx = frame.nWidth / 80.0;
    const double sy = frame.nHeight / 60.0;
    for (int i = 0; i < 60; ++i)
    {
        const int yTop = frame.nHeight - int(i * sy) - 1;
        const int yStored = frame.nHeight - 1 - yTop;
        for (int j = 0; j < 80; ++j)
        {
            const size_t nAt = (size_t(yStored) * frame.nWidth + size_t(int(j * sx))) * 3;
            thumb.insert(thumb.end(), frame.pixels.begin() + nAt, frame.pixels.begin() + nAt + 3);
        }
    }
    return thumb;
}

// A QApplication, a fresh image folder per test, and the test-pattern channels.
class CamTest : public TestCamerasTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ImageDir.isValid());
        g_SetObj.m_strImageDir = m_ImageDir.path();
        g_SetObj.m_nImageType = 2; // PNG: lossless, so a file can be matched to its frame
    }
    // The channel of that name (the test patterns follow any real camera); -1 when missing.
    static int ChanNamed(const CCapBase& cap, const QString& strName)
    {
        for (int i = 0; i < cap.GetChanCount(); ++i)
            if (cap.GetChanName(i) == strName)
                return i;
        return -1;
    }
    // Waits without running events (so a grab's hand-over stays pending).
    template <class Pred> static bool WaitUntil(Pred pred)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > tEnd)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    QStringList ImageFiles() const { return QDir(m_ImageDir.path()).entryList(QDir::Files); }

    QTemporaryDir m_ImageDir;
};

// A created camera pane on "Test Pattern 1", with the tap in front of its dialog.
class CamPaneTest : public CamTest
{
protected:
    void SetUp() override
    {
        CamTest::SetUp();
        m_pCap = MakeCapBase(2);
        m_nChan = ChanNamed(*m_pCap, QStringLiteral("Test Pattern 1"));
        ASSERT_GE(m_nChan, 0);
        m_pPane = std::make_unique<CCamPane>();
        m_pPane->SetCapBase(m_pCap.get());
        m_pPane->SetChan(m_nChan);
        m_pPane->SetClipSink(&m_Sink);
        m_pPane->resize(400, 360);
        ASSERT_TRUE(m_pPane->Create());
        m_Tap.pDlg = m_pPane->GetCamDlg();
        m_pCap->SetChanCallBack(m_nChan, &SFrameTap::CallBack, &m_Tap);
    }
    void TearDown() override
    {
        // The order the main frame keeps: panes shut down, the library, then the panes.
        if (m_pPane)
            m_pPane->Shutdown();
        m_pCap.reset();
        m_pPane.reset();
        CamTest::TearDown();
    }

    QAction* Action(int nId) const { return m_pPane->GetToolBar()->GetAction(nId); }
    void Press(int nId) const
    {
        ASSERT_TRUE(Action(nId)->isEnabled()) << nId;
        Action(nId)->trigger();
    }
    CCamDlg& Dlg() const { return *m_pPane->GetCamDlg(); }
    // Preview, and wait until the channel delivers frames.
    void StartPicture()
    {
        Press(ID_CAM_PREVIEW);
        const size_t n = m_Tap.Count();
        ASSERT_TRUE(WaitUntil([&] { return m_Tap.Count() >= n + 3; }));
    }
    // Which delivered frame a PNG grab holds; -1 when none.
    long long GrabbedSeq(const CClipObj& clip)
    {
        const QImage image = FfmpegDecode(clip.m_strPath, 640, 480);
        return image.isNull() ? -2 : m_Tap.SeqOf(BottomUpBgr(image));
    }

    std::unique_ptr<CCapBase> m_pCap;
    int m_nChan = -1;
    CRecordingSink m_Sink;
    SFrameTap m_Tap;
    std::unique_ptr<CCamPane> m_pPane;
};
