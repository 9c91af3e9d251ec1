#include "CCamDlg.h"

#include "CCapBase.h"
#include "CClipSink.h"
#include "CSetObj.h"
#include "ColorRef.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include <new>

#include <pthread.h>

namespace
{
// While Shutdown waits for a grab in progress, how often it delivers the grab store's queued
// hand-over (which is posted at a moment this thread cannot be told of).
constexpr std::chrono::milliseconds kHandOverSlice{5};
} // namespace

CCamDlg::CCamDlg(QWidget* pParent, std::chrono::milliseconds nPollPeriod)
    : QWidget(pParent), m_pVideoControl(new QFrame(this)), m_pFault(new QLabel(this)),
      m_nPollPeriod(nPollPeriod)
{
    setObjectName(QStringLiteral("CamDlg"));
    setFocusPolicy(Qt::StrongFocus);
    // The background colour shows only where no picture is adopted yet.
    setAutoFillBackground(true);

    // Control 1006: a black frame at (7, 7) until the first resize makes it fill the dialog.
    m_pVideoControl->setObjectName(QString::number(kIdcVideo));
    m_pVideoControl->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = m_pVideoControl->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pVideoControl->setPalette(palette);
    m_pVideoControl->setGeometry(7, 7, 231, 223);

    m_pFault->setObjectName(QStringLiteral("camFault"));
    m_pFault->setAlignment(Qt::AlignCenter);
    m_pFault->setWordWrap(true);
    m_pFault->setAutoFillBackground(true);
    QPalette faultPalette = m_pFault->palette();
    faultPalette.setColor(QPalette::Window, Qt::black);
    faultPalette.setColor(QPalette::WindowText, Qt::white);
    m_pFault->setPalette(faultPalette);
    m_pFault->hide();

    m_hThread = std::thread(&CCamDlg::GrabThreadProc, this);
}

CCamDlg::~CCamDlg()
{
    Shutdown();
}

void CCamDlg::SetBackColor(quint32 clrBack)
{
    m_clrBack = clrBack;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorFromRef(clrBack));
    setPalette(palette);
    update();
}

void CCamDlg::OnInitDialog()
{
    m_bInitialized = true;
    if (!m_pCapBase)
        return;
    m_pCapBase->SetChanWindow(m_nChan, m_pVideoControl);
    m_pCapBase->SetChanCallBack(m_nChan, &CCamDlg::CamFrameCallBack, this);
}

void CCamDlg::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    if (m_bInitialized)
        FitVideo();
}

void CCamDlg::ShowFault(const QString& strText)
{
    m_pFault->setText(strText);
    m_pFault->setGeometry(m_pVideoControl->geometry());
    m_pFault->setVisible(!strText.isEmpty());
    m_pFault->raise();
}

QString CCamDlg::FaultText() const
{
    return m_pFault->isHidden() ? QString() : m_pFault->text();
}

void CCamDlg::FitVideo()
{
    m_pVideoControl->setGeometry(rect());
    m_pFault->setGeometry(rect());
    // Adopting again fits the video widget to the control's new contents rectangle.
    if (m_pCapBase)
        m_pCapBase->SetChanWindow(m_nChan, m_pVideoControl);
}

void CCamDlg::RequestGrab()
{
    if (!m_pSink)
        return;
    // The order slot is the callback's while a request is pending; a pending request keeps
    // its order and absorbs this one.
    if (m_bGrabRequest.load(std::memory_order_acquire) == 0)
        m_RequestOrder = SGrabOrder{CGrabStore::STarget::FromSettings(g_SetObj), m_pSink};
    m_bGrabRequest.store(1, std::memory_order_release);
}

int CCamDlg::CamFrameCallBack(int nDevice, const unsigned char* pBuffer, int nWidth, int nHeight,
                              int nBitCount, void* pUser)
{
    auto* pDlg = static_cast<CCamDlg*>(pUser);
    if (nDevice != pDlg->m_nChan)
        return 0;
    if (pDlg->m_bGrabRequest.load(std::memory_order_acquire) == 0)
        return 0;
    if (pDlg->m_bFrameReady.load(std::memory_order_acquire) == 0)
    {
        const qsizetype nBytes = qsizetype(nWidth) * nHeight * nBitCount / 8;
        quint8* pCopy = nBytes > 0 ? new (std::nothrow) quint8[nBytes] : nullptr;
        if (pCopy)
        {
            std::copy(pBuffer, pBuffer + nBytes, pCopy);
            pDlg->m_pFrame.reset(pCopy);
            pDlg->m_nFrameBytes = nBytes;
            pDlg->m_nFrameWidth = nWidth;
            pDlg->m_nFrameHeight = nHeight;
            pDlg->m_nFrameBits = nBitCount;
            // Taken here, where the library is alive for certain: the grab itself may run
            // after it has been destroyed.
            pDlg->m_strFrameChanName =
                pDlg->m_pCapBase ? pDlg->m_pCapBase->GetChanName(nDevice) : QString();
            pDlg->m_FrameOrder = pDlg->m_RequestOrder;
            pDlg->m_bFrameReady.store(1, std::memory_order_release);
        }
    }
    // Only this thread clears a request, and only one it saw: a Grab given while a copy
    // waits is dropped, one given between the test above and here is not lost.
    pDlg->m_bGrabRequest.store(0, std::memory_order_release);
    return 0;
}

void CCamDlg::GrabThreadProc()
{
    pthread_setname_np(pthread_self(), "CamGrab");
    std::unique_lock lock(m_mxWake);
    while (!m_cvWake.wait_for(lock, m_nPollPeriod,
                              [this] { return m_bRun.load(std::memory_order_acquire) == 0; }))
    {
        lock.unlock();
        if (m_bFrameReady.load(std::memory_order_acquire) == 1)
        {
            m_bGrabbing.store(1, std::memory_order_release);
            GrabFrame();
            m_bFrameReady.store(0, std::memory_order_release);
            m_bGrabbing.store(0, std::memory_order_release);
        }
        lock.lock();
    }
    m_bThreadEnded = true;
    m_cvWake.notify_all();
}

void CCamDlg::GrabFrame()
{
    ++m_nGrabCount;
    CGrabStore::GrabCameraFrame(m_pFrame.get(), m_nFrameBytes, m_nFrameWidth, m_nFrameHeight,
                                m_nFrameBits, m_strFrameChanName, m_nGrabCount, m_FrameOrder.target,
                                m_FrameOrder.pSink, &m_nGrabCount);
    m_pFrame.reset();
}

void CCamDlg::Shutdown()
{
    if (m_pCapBase)
    {
        // No frame callback runs or can start into this dialog after these return.
        m_pCapBase->SetChanCallBack(m_nChan, nullptr, nullptr);
        m_pCapBase->StopChan(m_nChan);
        m_pCapBase = nullptr;
    }
    m_bStopped = 1;
    if (!m_hThread.joinable())
        return;

    {
        std::lock_guard lock(m_mxWake);
        m_bRun.store(0, std::memory_order_release);
    }
    m_cvWake.notify_all();
    // A grab in progress ends by handing its entry to qApp's thread (this one) and waiting
    // for it to be filed: deliver those queued calls until the grab thread has ended.
    QCoreApplication* pApp = QCoreApplication::instance();
    std::unique_lock lock(m_mxWake);
    while (!m_cvWake.wait_for(lock, kHandOverSlice, [this] { return m_bThreadEnded; }))
    {
        lock.unlock();
        if (pApp && IsGrabbing())
            QCoreApplication::sendPostedEvents(pApp, QEvent::MetaCall);
        lock.lock();
    }
    lock.unlock();
    m_hThread.join();
}
