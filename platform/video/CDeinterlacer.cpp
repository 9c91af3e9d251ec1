#include "CDeinterlacer.h"

extern "C"
{
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/version.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace
{
std::atomic<int> g_nMode{int(EDeinterlace::Auto)};

// Engines that lately gave an interlaced frame: for those the frame before is asked for first,
// so decoding runs forward instead of going back for it. Only the cost depends on this (an
// address reused by a later engine merely changes the order once), never the picture.
std::mutex g_hintMutex;
std::deque<const CVideoEngine*> g_dqInterlaced;

bool SeenInterlaced(const CVideoEngine* pEngine)
{
    std::lock_guard lock(g_hintMutex);
    return std::find(g_dqInterlaced.begin(), g_dqInterlaced.end(), pEngine) != g_dqInterlaced.end();
}

void NoteInterlaced(const CVideoEngine* pEngine)
{
    std::lock_guard lock(g_hintMutex);
    if (std::find(g_dqInterlaced.begin(), g_dqInterlaced.end(), pEngine) != g_dqInterlaced.end())
        return;
    g_dqInterlaced.push_back(pEngine);
    if (g_dqInterlaced.size() > 8)
        g_dqInterlaced.pop_front();
}

// libavfilter and its many dependencies are loaded only when a frame needs it: linked in, they
// cost a progressive grab more start-up time than the grab itself.
struct SFilterApi
{
    decltype(&avfilter_graph_alloc) pGraphAlloc = nullptr;
    decltype(&avfilter_graph_free) pGraphFree = nullptr;
    decltype(&avfilter_get_by_name) pGetByName = nullptr;
    decltype(&avfilter_graph_create_filter) pCreateFilter = nullptr;
    decltype(&avfilter_link) pLink = nullptr;
    decltype(&avfilter_graph_config) pGraphConfig = nullptr;
    decltype(&av_buffersrc_add_frame) pSourceAdd = nullptr;
    decltype(&av_buffersink_get_frame) pSinkGet = nullptr;
};

template <typename T> bool Resolve(void* pLib, const char* pszName, T& pFunc)
{
    pFunc = reinterpret_cast<T>(dlsym(pLib, pszName));
    return pFunc != nullptr;
}

// Null when the library built against cannot be loaded.
const SFilterApi* GetFilterApi()
{
    static std::once_flag s_once;
    static SFilterApi s_api;
    static bool s_bLoaded = false;
    std::call_once(s_once,
                   []
                   {
                       const std::string strLib =
                           "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);
                       void* pLib = dlopen(strLib.c_str(), RTLD_NOW | RTLD_LOCAL);
                       if (!pLib)
                           return;
                       SFilterApi api;
                       s_bLoaded =
                           Resolve(pLib, "avfilter_graph_alloc", api.pGraphAlloc) &&
                           Resolve(pLib, "avfilter_graph_free", api.pGraphFree) &&
                           Resolve(pLib, "avfilter_get_by_name", api.pGetByName) &&
                           Resolve(pLib, "avfilter_graph_create_filter", api.pCreateFilter) &&
                           Resolve(pLib, "avfilter_link", api.pLink) &&
                           Resolve(pLib, "avfilter_graph_config", api.pGraphConfig) &&
                           Resolve(pLib, "av_buffersrc_add_frame", api.pSourceAdd) &&
                           Resolve(pLib, "av_buffersink_get_frame", api.pSinkGet);
                       if (s_bLoaded)
                           s_api = api;
                       else
                           dlclose(pLib);
                   });
    return s_bLoaded ? &s_api : nullptr;
}

// One graph per frame: bwdif keeps the frames it was given, and a graph fed only the three
// frames around the one wanted makes its result independent of what was decoded before.
class CBwdifGraph
{
public:
    explicit CBwdifGraph(const SFilterApi& api) : m_api(api) {}
    ~CBwdifGraph() { m_api.pGraphFree(&m_pGraph); }

    bool Open(const AVFrame* pFrame)
    {
        m_pGraph = m_api.pGraphAlloc();
        if (!m_pGraph)
            return false;
        const AVRational sar =
            pFrame->sample_aspect_ratio.num > 0 ? pFrame->sample_aspect_ratio : AVRational{1, 1};
        char szArgs[160];
        std::snprintf(szArgs, sizeof szArgs,
                      "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=%d/%d", pFrame->width,
                      pFrame->height, pFrame->format, sar.num, sar.den);
        AVFilterContext* pFilter = nullptr;
        // send_frame: one picture per frame, not one per field; parity from the frame's flags.
        return m_api.pCreateFilter(&m_pSource, m_api.pGetByName("buffer"), "in", szArgs, nullptr,
                                   m_pGraph) >= 0 &&
               m_api.pCreateFilter(&pFilter, m_api.pGetByName("bwdif"), "bwdif",
                                   "mode=send_frame:parity=auto:deint=all", nullptr,
                                   m_pGraph) >= 0 &&
               m_api.pCreateFilter(&m_pSink, m_api.pGetByName("buffersink"), "out", nullptr,
                                   nullptr, m_pGraph) >= 0 &&
               m_api.pLink(m_pSource, 0, pFilter, 0) >= 0 &&
               m_api.pLink(pFilter, 0, m_pSink, 0) >= 0 &&
               m_api.pGraphConfig(m_pGraph, nullptr) >= 0;
    }

    // Feeds a reference to pFrame stamped nPts.
    bool Feed(const AVFrame* pFrame, int64_t nPts)
    {
        AVFrame* pRef = av_frame_clone(pFrame);
        if (!pRef)
            return false;
        pRef->pts = nPts;
        const int nRet = m_api.pSourceAdd(m_pSource, pRef);
        av_frame_free(&pRef);
        return nRet >= 0;
    }

    // Ends the input, then the last output stamped nPts (the filter may put out an undone copy
    // of a frame before the finished one).
    AVFrame* Finish(int64_t nPts)
    {
        if (m_api.pSourceAdd(m_pSource, nullptr) < 0)
            return nullptr;
        AVFrame* pResult = nullptr;
        AVFrame* pOut = av_frame_alloc();
        while (pOut && m_api.pSinkGet(m_pSink, pOut) >= 0)
        {
            if (pOut->pts == nPts)
            {
                av_frame_free(&pResult);
                pResult = av_frame_clone(pOut);
            }
            av_frame_unref(pOut);
        }
        av_frame_free(&pOut);
        return pResult;
    }

private:
    const SFilterApi& m_api;
    AVFilterGraph* m_pGraph = nullptr;
    AVFilterContext* m_pSource = nullptr;
    AVFilterContext* m_pSink = nullptr;
};
} // namespace

void CDeinterlacer::SetMode(EDeinterlace eMode)
{
    g_nMode.store(int(eMode), std::memory_order_relaxed);
}

EDeinterlace CDeinterlacer::GetMode()
{
    return EDeinterlace(g_nMode.load(std::memory_order_relaxed));
}

bool CDeinterlacer::IsInterlaced(const AVFrame* pFrame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return pFrame && (pFrame->flags & AV_FRAME_FLAG_INTERLACED);
#else
    return pFrame && pFrame->interlaced_frame;
#endif
}

AVFrame* CDeinterlacer::Deinterlace(const AVFrame* pPrev, const AVFrame* pCur, const AVFrame* pNext)
{
    const SFilterApi* pApi = GetFilterApi();
    if (!pCur || !pApi)
        return nullptr;
    // The filter's output for input pts p is stamped 2p.
    CBwdifGraph graph(*pApi);
    if (!graph.Open(pCur) || !graph.Feed(pPrev ? pPrev : pCur, 0) || !graph.Feed(pCur, 1) ||
        !graph.Feed(pNext ? pNext : pCur, 2))
        return nullptr;
    AVFrame* pResult = graph.Finish(2);
    if (pResult)
        pResult->pts = pCur->pts;
    return pResult;
}

AVFrame* CDeinterlacer::GetShownFrame(CVideoEngine& engine, int nFrame, CVideoEngine::EKeep eKeep,
                                      QString* pstrReason)
{
    const bool bAuto = GetMode() == EDeinterlace::Auto;
    AVFrame* pPrev = bAuto && nFrame > 0 && SeenInterlaced(&engine)
                         ? engine.GetFrame(nFrame - 1, eKeep)
                         : nullptr;
    AVFrame* pCur = engine.GetFrame(nFrame, eKeep, pstrReason);
    if (!pCur || !bAuto || !IsInterlaced(pCur))
    {
        av_frame_free(&pPrev);
        return pCur;
    }
    NoteInterlaced(&engine);
    // A first interlaced frame: the one before is often still cached (stepping, playback).
    if (!pPrev && nFrame > 0)
        pPrev = engine.GetFrame(nFrame - 1, eKeep);
    AVFrame* pNext =
        nFrame + 1 < engine.GetFrameCount() ? engine.GetFrame(nFrame + 1, eKeep) : nullptr;
    AVFrame* pResult = Deinterlace(pPrev, pCur, pNext);
    av_frame_free(&pPrev);
    av_frame_free(&pNext);
    if (!pResult)
        return pCur; // the filter cannot run here: woven, as with Off, for display and grab
    av_frame_free(&pCur);
    return pResult;
}
