/*
 * Turns a camera node or a generated test pattern into a sequence of converted frames. Open has to
 * succeed before ReadFrame is called; it sets up the demuxer and decoder, and for test patterns
 * the frame schedule. ReadFrame then waits for the due time if the source is paced, lets Decode
 * fill m_pFrame and passes that to the converter. The stop token is shared by the waits and by
 * FFmpeg's interrupt callback, so one stop request ends either.
 */
#include "CFrameSource.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace
{
// A camera opened without blocking reports "no frame yet"; poll at this period.
constexpr auto s_tPollPeriod = std::chrono::milliseconds(4);
// A camera that sends nothing for this long has stalled; the stream ends with ETIMEDOUT.
constexpr auto s_tStallLimit = std::chrono::seconds(10);
} // namespace

CFrameSource::CFrameSource(std::stop_token stop) : m_stop(std::move(stop)) {}

CFrameSource::~CFrameSource()
{
    av_frame_free(&m_pFrame);
    av_packet_free(&m_pPacket);
    avcodec_free_context(&m_pCodec);
    avformat_close_input(&m_pFormat);
}

std::string CFrameSource::TestPatternGraph(const SCaptureFormat& fmt)
{
    // Packed 4:2:2, as most cameras deliver it, so the test pattern takes the camera's path.
    return "testsrc2=size=" + std::to_string(fmt.nWidth) + "x" + std::to_string(fmt.nHeight) +
           ":rate=" + std::to_string(fmt.nFps) + ",format=yuyv422";
}

// FFmpeg polls this during blocking operations and aborts them when it returns nonzero.
int CFrameSource::Interrupt(void* pOpaque)
{
    return static_cast<CFrameSource*>(pOpaque)->m_stop.stop_requested() ? 1 : 0;
}

int CFrameSource::Open(const SDeviceInfo& dev, const SCaptureFormat& fmt)
{
    CDeviceList::RegisterDevices();
    m_pFormat = avformat_alloc_context();
    m_pPacket = av_packet_alloc();
    m_pFrame = av_frame_alloc();
    if (!m_pFormat || !m_pPacket || !m_pFrame)
        return AVERROR(ENOMEM);
    // Set before the input is opened, so that a stop request can also cut the opening short.
    // FFmpeg keeps the pointer to this object, which therefore must stay at its address.
    m_pFormat->interrupt_callback = {&CFrameSource::Interrupt, this};

    AVDictionary* pOptions = nullptr;
    const AVInputFormat* pInput = nullptr;
    std::string strUrl;
    if (dev.eKind == SDeviceInfo::EKind::TestPattern)
    {
        const SCaptureFormat& used = fmt.nWidth > 0 ? fmt : s_TestPatternDefault;
        pInput = av_find_input_format("lavfi");
        strUrl = TestPatternGraph(used);
        m_bPaced = true;
        // At 30 frames a second the interval is about 33.3 ms.
        m_tFrameInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / used.nFps));
    }
    else
    {
        pInput = av_find_input_format("video4linux2");
        strUrl = dev.strPath;
        // Fields that are empty or 0 set no option, which leaves that choice to the input device.
        if (!fmt.strInput.empty())
            av_dict_set(&pOptions, "input_format", fmt.strInput.c_str(), 0);
        if (fmt.nWidth > 0)
            av_dict_set(&pOptions, "video_size",
                        (std::to_string(fmt.nWidth) + "x" + std::to_string(fmt.nHeight)).c_str(),
                        0);
        if (fmt.nFps > 0)
            av_dict_set(&pOptions, "framerate", std::to_string(fmt.nFps).c_str(), 0);
        // Never block in the driver: a device that stops sending must not hang the thread.
        m_pFormat->flags |= AVFMT_FLAG_NONBLOCK;
    }
    if (!pInput)
        return AVERROR_DEMUXER_NOT_FOUND;
    // On failure this call frees m_pFormat and sets it to null, so the destructor's close finds
    // nothing to do. Options the input did not use stay in the dictionary, which is freed in both
    // cases.
    int nResult = avformat_open_input(&m_pFormat, strUrl.c_str(), pInput, &pOptions);
    av_dict_free(&pOptions);
    if (nResult < 0)
        return nResult;

    m_nStream = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_nStream < 0)
        return m_nStream;
    const AVCodecParameters* pPar = m_pFormat->streams[m_nStream]->codecpar;
    const AVCodec* pDecoder = avcodec_find_decoder(pPar->codec_id);
    if (!pDecoder)
        return AVERROR_DECODER_NOT_FOUND;
    m_pCodec = avcodec_alloc_context3(pDecoder);
    if (!m_pCodec)
        return AVERROR(ENOMEM);
    if ((nResult = avcodec_parameters_to_context(m_pCodec, pPar)) < 0)
        return nResult;
    if ((nResult = avcodec_open2(m_pCodec, pDecoder, nullptr)) < 0)
        return nResult;
    m_tNextDue = std::chrono::steady_clock::now();
    return 0;
}

bool CFrameSource::WaitUntil(std::chrono::steady_clock::time_point tDue)
{
    std::unique_lock lock(m_mxWait);
    // The predicate is constantly false, so a spurious wake-up goes back to waiting; only the due
    // time or a stop request ends the wait.
    m_cvWait.wait_until(lock, m_stop, tDue, [] { return false; });
    return !m_stop.stop_requested();
}

// Alternates between asking the decoder for a frame and feeding it one packet, until a frame is in
// m_pFrame or an error ends the stream. The decoder is asked first because it may still hold a
// frame from earlier packets.
int CFrameSource::Decode()
{
    const auto tStallAt = std::chrono::steady_clock::now() + s_tStallLimit;
    for (;;)
    {
        int nResult = avcodec_receive_frame(m_pCodec, m_pFrame);
        // A damaged frame from a camera (often the first JPEG) costs that frame, not the stream.
        if (nResult != AVERROR(EAGAIN) && nResult != AVERROR_INVALIDDATA)
            return nResult;
        nResult = av_read_frame(m_pFormat, m_pPacket);
        if (nResult == AVERROR(EAGAIN))
        {
            // The limit counts from the start of this call and is tested only when no packet is
            // ready.
            if (std::chrono::steady_clock::now() > tStallAt)
                return AVERROR(ETIMEDOUT);
            if (!WaitUntil(std::chrono::steady_clock::now() + s_tPollPeriod))
                return AVERROR_EXIT;
            continue;
        }
        if (nResult < 0)
            return nResult;
        if (m_pPacket->stream_index == m_nStream)
            nResult = avcodec_send_packet(m_pCodec, m_pPacket);
        // Packets of other streams are dropped here too; without the unref each packet read would
        // leak its data.
        av_packet_unref(m_pPacket);
        if (nResult < 0 && nResult != AVERROR_INVALIDDATA)
            return nResult;
    }
}

int CFrameSource::ReadFrame(SFrame& frame)
{
    if (m_stop.stop_requested())
        return AVERROR_EXIT;
    if (m_bPaced)
    {
        const auto tNow = std::chrono::steady_clock::now();
        // A stream that fell behind starts a new schedule instead of catching up in a burst.
        if (tNow - m_tNextDue > m_tFrameInterval)
            m_tNextDue = tNow;
        if (!WaitUntil(m_tNextDue))
            return AVERROR_EXIT;
        m_tNextDue += m_tFrameInterval;
    }
    int nResult = Decode();
    if (nResult < 0)
        return nResult;
    nResult = m_converter.Convert(*m_pFrame, frame);
    // Releases the decoded picture whether or not the conversion worked; the converted pixels are
    // already in the caller's buffer.
    av_frame_unref(m_pFrame);
    return nResult;
}
