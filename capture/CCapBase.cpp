/*
 * Keeps the list of capture channels and forwards each call to the graph at that index. Init
 * builds one channel per enumerated device, and Deinit ends and frees them all. A channel number
 * outside the list is answered without touching any graph.
 */
#include "CCapBase.h"

#include "CBiGraph.h"
#include "CChanObj.h"
#include "CDeviceList.h"
#include "CDialogSeam.h"

CCapBase::CCapBase()
{
    Init();
}

CCapBase::~CCapBase()
{
    Deinit();
}

int CCapBase::Init()
{
    // Lets Init be called again: the old streams end and their devices close before the new list
    // is built.
    Deinit();
    int nResult = 1;
    const std::vector<SDeviceInfo> lstDevices = CDeviceList::Enumerate();
    for (size_t i = 0; i < lstDevices.size(); ++i)
    {
        auto pChan = std::make_unique<CChanObj>();
        pChan->m_strChanName = lstDevices[i].strName;
        pChan->m_pBiGraph = std::make_unique<CBiGraph>();
        // A device that fails here keeps its channel, empty, and the later ones are still built.
        if (pChan->m_pBiGraph->BuildGraph(static_cast<int>(i), lstDevices[i]) < 0)
            nResult = 0;
        // Added even after a failure, so channel numbers stay equal to device indexes: if the
        // second of three devices fails, the channels are still 0, 1 and 2 and Init returns 0.
        m_lstChan.push_back(std::move(pChan));
    }
    return nResult;
}

int CCapBase::Deinit()
{
    // Every stream ends before any channel is freed.
    for (const auto& pChan : m_lstChan)
        if (pChan->m_pBiGraph)
            pChan->m_pBiGraph->ReleaseGraph();
    m_lstChan.clear();
    return 1;
}

CBiGraph* CCapBase::GetGraph(int nChan) const
{
    if (nChan < 0 || nChan >= static_cast<int>(m_lstChan.size()))
        return nullptr;
    return m_lstChan[static_cast<size_t>(nChan)]->m_pBiGraph.get();
}

int CCapBase::GetChanCount() const
{
    return static_cast<int>(m_lstChan.size());
}

QString CCapBase::GetChanName(int nChan) const
{
    if (nChan < 0 || nChan >= static_cast<int>(m_lstChan.size()))
        return {};
    return m_lstChan[static_cast<size_t>(nChan)]->m_strChanName;
}

int CCapBase::PlayChan(int nChan)
{
    CBiGraph* pGraph = GetGraph(nChan);
    // Waits until the device has opened or refused; 0 also for a channel that does not exist.
    return pGraph ? pGraph->Run() : 0;
}

int CCapBase::GetChanFault(int nChan) const
{
    const CBiGraph* pGraph = GetGraph(nChan);
    return pGraph ? pGraph->Fault() : 0;
}

int CCapBase::StopChan(int nChan)
{
    if (CBiGraph* pGraph = GetGraph(nChan))
        pGraph->Stop();
    return 0;
}

int CCapBase::PauseChan(int nChan)
{
    // Joins the streaming thread, so no frame callback comes after the return.
    if (CBiGraph* pGraph = GetGraph(nChan))
        pGraph->Pause();
    return 0;
}

int CCapBase::ConfigChan(int nChan)
{
    CBiGraph* pGraph = GetGraph(nChan);
    return pGraph ? pGraph->ShowSourcePages() : 1;
}

int CCapBase::FormatChan(int nChan)
{
    CBiGraph* pGraph = GetGraph(nChan);
    // Negative rather than 0, so the pane takes a missing channel as a fault.
    return pGraph ? pGraph->ShowFormatPages() : -1;
}

int CCapBase::SetChanWindow(int nChan, QWidget* pHost)
{
    CBiGraph* pGraph = GetGraph(nChan);
    return pGraph ? pGraph->SetOwnerWindow(pHost) : 0;
}

int CCapBase::SetChanCallBack(int nChan, ChanCallBack pfn, void* pUser)
{
    if (CBiGraph* pGraph = GetGraph(nChan))
        pGraph->SetCallBack(pfn, pUser);
    return 0;
}

void CCapBase::SetDialogHook(DialogHook hook)
{
    CDialogSeam::SetHook(std::move(hook));
}
