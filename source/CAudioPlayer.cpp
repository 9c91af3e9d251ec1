#include "CAudioPlayer.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double kAheadSec = 0.25;    // queued ahead of the output at most
constexpr double kMaxDriftSec = 0.12; // three frames at 25 per second
constexpr double kMaxGapSec = 1.0;    // silence put before a late first sample, at most
constexpr int kBytesPerSample = 2;    // signed 16-bit

// A machine without a sound card is normal here: SDL's attempt to open ALSA must not print
// the library's complaints; the player just stays silent.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
} // namespace

CAudioPlayer::CAudioPlayer()
{
    // The program handles its own signals; SDL must not take SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(&QuietAlsa);
}

CAudioPlayer::~CAudioPlayer()
{
    Stop();
    Close();
    if (m_nDevice != 0)
    {
        SDL_CloseAudioDevice(m_nDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void CAudioPlayer::Open(const QString& strPath)
{
    Stop();
    Close();

    const QByteArray strFile = strPath.toUtf8();
    if (avformat_open_input(&m_pFormat, strFile.constData(), nullptr, nullptr) < 0)
        return;
    const AVCodec* pDecoder = nullptr;
    if (avformat_find_stream_info(m_pFormat, nullptr) < 0 ||
        (m_nStream = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &pDecoder, 0)) < 0)
    {
        Close();
        return;
    }
    m_pCodec = avcodec_alloc_context3(pDecoder);
    if (!m_pCodec ||
        avcodec_parameters_to_context(m_pCodec, m_pFormat->streams[m_nStream]->codecpar) < 0 ||
        avcodec_open2(m_pCodec, pDecoder, nullptr) < 0)
    {
        Close();
        return;
    }

    if (m_nDevice == 0)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            Close();
            return;
        }
        SDL_AudioSpec want{};
        want.freq = m_pCodec->sample_rate > 0 ? m_pCodec->sample_rate : 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        SDL_AudioSpec have{};
        m_nDevice =
            SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (m_nDevice == 0)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            Close();
            return;
        }
        m_nOutRate = have.freq;
        m_nOutChannels = have.channels;
    }

    AVChannelLayout layoutOut;
    av_channel_layout_default(&layoutOut, m_nOutChannels);
    AVChannelLayout layoutIn;
    if (m_pCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layoutIn, m_pCodec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layoutIn, &m_pCodec->ch_layout);
    const int nResult =
        swr_alloc_set_opts2(&m_pResample, &layoutOut, AV_SAMPLE_FMT_S16, m_nOutRate, &layoutIn,
                            m_pCodec->sample_fmt, m_pCodec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layoutIn);
    av_channel_layout_uninit(&layoutOut);
    if (nResult < 0 || swr_init(m_pResample) < 0)
        Close();
}

void CAudioPlayer::Close()
{
    swr_free(&m_pResample);
    avcodec_free_context(&m_pCodec);
    avformat_close_input(&m_pFormat);
    m_nStream = -1;
}

void CAudioPlayer::Start(double dStartSec)
{
    Stop();
    if (!HasOutput() || !HasAudio())
        return;

    const AVStream* pStream = m_pFormat->streams[m_nStream];
    std::int64_t nTarget = std::llround(std::max(dStartSec, 0.0) / av_q2d(pStream->time_base));
    if (pStream->start_time != AV_NOPTS_VALUE)
        nTarget += pStream->start_time;
    av_seek_frame(m_pFormat, m_nStream, nTarget, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_pCodec);
    swr_init(m_pResample); // drops samples buffered from before the seek

    m_dStartSec = std::max(dStartSec, 0.0);
    m_nSkipSamples = -1; // decided by the first decoded frame
    m_nBytesQueued.store(0, std::memory_order_release);
    m_bStop = false;
    m_thread = std::thread(&CAudioPlayer::Feed, this);
    SDL_PauseAudioDevice(m_nDevice, 0);
}

void CAudioPlayer::Stop()
{
    if (m_thread.joinable())
    {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_cvStop.notify_all();
        m_thread.join();
    }
    if (m_nDevice != 0)
    {
        SDL_PauseAudioDevice(m_nDevice, 1);
        SDL_ClearQueuedAudio(m_nDevice);
    }
}

void CAudioPlayer::Follow(double dVideoSec)
{
    if (!IsRunning())
        return;
    if (std::abs(GetPositionSec() - dVideoSec) > kMaxDriftSec)
        Start(dVideoSec);
}

double CAudioPlayer::GetPositionSec() const
{
    if (m_nDevice == 0 || m_nOutRate <= 0)
        return m_dStartSec;
    const std::int64_t nPlayed =
        m_nBytesQueued.load(std::memory_order_acquire) - SDL_GetQueuedAudioSize(m_nDevice);
    return m_dStartSec + double(std::max<std::int64_t>(nPlayed, 0)) /
                             (double(m_nOutRate) * m_nOutChannels * kBytesPerSample);
}

void CAudioPlayer::Feed()
{
    const std::uint32_t nAheadBytes =
        std::uint32_t(kAheadSec * m_nOutRate) * std::uint32_t(m_nOutChannels * kBytesPerSample);
    std::unique_lock lock(m_mutex);
    bool bEnd = false;
    while (!m_bStop)
    {
        if (bEnd)
        {
            m_cvStop.wait(lock, [this] { return m_bStop; });
            break;
        }
        if (SDL_GetQueuedAudioSize(m_nDevice) >= nAheadBytes)
        {
            // The output gives no signal when it has played a buffer, so look again shortly.
            m_cvStop.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_bStop; });
            continue;
        }
        lock.unlock();
        bEnd = !DecodeChunk();
        lock.lock();
    }
}

bool CAudioPlayer::DecodeChunk()
{
    AVPacket* pPacket = av_packet_alloc();
    AVFrame* pFrame = av_frame_alloc();
    bool bMore = true;
    const int nRead = av_read_frame(m_pFormat, pPacket);
    if (nRead < 0)
    {
        avcodec_send_packet(m_pCodec, nullptr); // drain what the decoder still holds
        bMore = false;
    }
    else if (pPacket->stream_index != m_nStream)
    {
        av_packet_free(&pPacket);
        av_frame_free(&pFrame);
        return true;
    }
    else
    {
        avcodec_send_packet(m_pCodec, pPacket);
    }

    const AVStream* pStream = m_pFormat->streams[m_nStream];
    std::vector<std::uint8_t> buffer;
    while (avcodec_receive_frame(m_pCodec, pFrame) == 0)
    {
        if (m_nSkipSamples < 0)
        {
            // The seek lands on or before the start; drop up to it, or fill a late start.
            double dFrameSec = m_dStartSec;
            if (pFrame->best_effort_timestamp != AV_NOPTS_VALUE)
            {
                std::int64_t nPts = pFrame->best_effort_timestamp;
                if (pStream->start_time != AV_NOPTS_VALUE)
                    nPts -= pStream->start_time;
                dFrameSec = double(nPts) * av_q2d(pStream->time_base);
            }
            const double dGapSec = dFrameSec - m_dStartSec;
            m_nSkipSamples = dGapSec < 0 ? std::llround(-dGapSec * m_nOutRate) : 0;
            if (dGapSec > 0 && dGapSec < kMaxGapSec)
            {
                std::vector<std::uint8_t> silence(std::size_t(std::llround(dGapSec * m_nOutRate)) *
                                                  m_nOutChannels * kBytesPerSample);
                QueueSamples(silence.data(),
                             int(silence.size() / (m_nOutChannels * kBytesPerSample)));
            }
        }
        const int nMaxOut = swr_get_out_samples(m_pResample, pFrame->nb_samples);
        if (nMaxOut > 0)
        {
            buffer.resize(std::size_t(nMaxOut) * m_nOutChannels * kBytesPerSample);
            std::uint8_t* pOut = buffer.data();
            const int nOut = swr_convert(m_pResample, &pOut, nMaxOut,
                                         const_cast<const std::uint8_t**>(pFrame->extended_data),
                                         pFrame->nb_samples);
            if (nOut > 0)
                QueueSamples(buffer.data(), nOut);
        }
        av_frame_unref(pFrame);
    }
    av_packet_free(&pPacket);
    av_frame_free(&pFrame);
    return bMore;
}

void CAudioPlayer::QueueSamples(const std::uint8_t* pData, int nSamples)
{
    const int nFrameBytes = m_nOutChannels * kBytesPerSample;
    if (m_nSkipSamples > 0)
    {
        const int nSkip = int(std::min<std::int64_t>(m_nSkipSamples, nSamples));
        m_nSkipSamples -= nSkip;
        pData += std::size_t(nSkip) * nFrameBytes;
        nSamples -= nSkip;
    }
    if (nSamples <= 0)
        return;
    const std::uint32_t nBytes = std::uint32_t(nSamples) * std::uint32_t(nFrameBytes);
    if (SDL_QueueAudio(m_nDevice, pData, nBytes) == 0)
        m_nBytesQueued.fetch_add(nBytes, std::memory_order_acq_rel);
}
