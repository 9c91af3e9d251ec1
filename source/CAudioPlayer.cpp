/*
 * Decodes a file's audio with FFmpeg, converts it to the output's format and queues it in SDL.
 * Open prepares demuxer, decoder and resampler; Start seeks and launches Feed on its own thread,
 * where DecodeChunk passes samples through PushSamples to QueueSamples. The bytes counted there
 * give GetPositionSec the time being heard, which Follow compares with the playback clock. The
 * FFmpeg objects have no lock of their own, so Open, Start and the destructor call Stop, which
 * joins the thread, before they touch them.
 */
#include "CAudioPlayer.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double kAheadSec = 0.25; // queued ahead of the output at most
constexpr double kMaxGapSec = 1.0; // silence put before a late first sample, at most
constexpr int kBytesPerSample = 2; // signed 16-bit

// A machine without a sound card is normal here: SDL's attempt to open ALSA must not print
// the library's complaints; the player just stays silent.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
} // namespace

CAudioPlayer::CAudioPlayer()
{
    // The program handles its own signals; SDL must not take SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The handler is global to the ALSA library, so it applies to the whole process.
    snd_lib_error_set_handler(&QuietAlsa);
}

CAudioPlayer::~CAudioPlayer()
{
    Stop();
    Close();
    // The audio subsystem is initialised only along with a device, so the two are released
    // together.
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
    // On failure m_pFormat stays null, which is what HasAudio tests. The later failures reach the
    // same state through Close.
    if (avformat_open_input(&m_pFormat, strFile.constData(), nullptr, nullptr) < 0)
        return;
    const AVCodec* pDecoder = nullptr;
    if (avformat_find_stream_info(m_pFormat, nullptr) < 0 ||
        (m_nStream = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &pDecoder, 0)) < 0)
    {
        Close();
        return;
    }
    // The player's time 0 is the video's first frame, wherever the sound starts.
    const int nVideo = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A start_time of 126000 in a 1/90000 time base gives 1.4 s. This offset is added to seek
    // targets and taken off audio timestamps; it stays 0 when the file gives no video start.
    m_dVideoStartSec = 0;
    if (nVideo >= 0 && m_pFormat->streams[nVideo]->start_time != AV_NOPTS_VALUE)
        m_dVideoStartSec = double(m_pFormat->streams[nVideo]->start_time) *
                           av_q2d(m_pFormat->streams[nVideo]->time_base);
    m_pCodec = avcodec_alloc_context3(pDecoder);
    if (!m_pCodec ||
        avcodec_parameters_to_context(m_pCodec, m_pFormat->streams[m_nStream]->codecpar) < 0 ||
        avcodec_open2(m_pCodec, pDecoder, nullptr) < 0)
    {
        Close();
        return;
    }

    // The device is opened for the first file that gets this far and kept for later ones. If it
    // runs at 44100, a later 48000 Hz file is resampled to 44100.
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
        // Rate and channel count may come back different from the request, so they are read from
        // have. The sample format is not among the permitted changes, so the queue takes signed
        // 16-bit, as kBytesPerSample assumes.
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
    // Some streams state only a channel count; the resampler needs a real layout, so the default
    // one for that count is used.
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

// Freeing the graph frees the filters in it, so the two filter pointers only need clearing.
void CAudioPlayer::CloseTempo()
{
    avfilter_graph_free(&m_pTempoGraph);
    m_pTempoIn = nullptr;
    m_pTempoOut = nullptr;
}

// Builds the chain abuffer, atempo, abuffersink for one playback rate. At normal speed it succeeds
// without a graph, and PushSamples then queues directly.
bool CAudioPlayer::OpenTempo(double dRate)
{
    CloseTempo();
    if (std::abs(dRate - 1.0) < 1e-9)
        return true;
    m_pTempoGraph = avfilter_graph_alloc();
    if (!m_pTempoGraph)
        return false;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, m_nOutChannels);
    char szLayout[64] = {};
    av_channel_layout_describe(&layout, szLayout, sizeof szLayout);
    av_channel_layout_uninit(&layout);
    const QByteArray baIn = QStringLiteral("sample_rate=%1:sample_fmt=s16:channel_layout=%2")
                                .arg(m_nOutRate)
                                .arg(QLatin1String(szLayout))
                                .toLatin1();
    const QByteArray baTempo = QByteArray::number(dRate, 'f', 6);
    AVFilterContext* pTempo = nullptr;
    const AVSampleFormat aFormats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
    bool bOk = avfilter_graph_create_filter(&m_pTempoIn, avfilter_get_by_name("abuffer"), "in",
                                            baIn.constData(), nullptr, m_pTempoGraph) >= 0 &&
               avfilter_graph_create_filter(&pTempo, avfilter_get_by_name("atempo"), "tempo",
                                            ("tempo=" + baTempo).constData(), nullptr,
                                            m_pTempoGraph) >= 0 &&
               avfilter_graph_create_filter(&m_pTempoOut, avfilter_get_by_name("abuffersink"),
                                            "out", nullptr, nullptr, m_pTempoGraph) >= 0;
    // The sink is held to signed 16-bit because QueueSamples takes the output as such; this has to
    // be set before the graph is configured.
    bOk = bOk &&
          av_opt_set_int_list(m_pTempoOut, "sample_fmts", aFormats, AV_SAMPLE_FMT_NONE,
                              AV_OPT_SEARCH_CHILDREN) >= 0 &&
          avfilter_link(m_pTempoIn, 0, pTempo, 0) >= 0 &&
          avfilter_link(pTempo, 0, m_pTempoOut, 0) >= 0 &&
          avfilter_graph_config(m_pTempoGraph, nullptr) >= 0;
    if (!bOk)
        CloseTempo();
    return bOk;
}

// The feeder must be stopped first. The free functions accept null and reset the pointers, so this
// also works on a half-opened file. The device stays open.
void CAudioPlayer::Close()
{
    CloseTempo();
    swr_free(&m_pResample);
    avcodec_free_context(&m_pCodec);
    avformat_close_input(&m_pFormat);
    m_nStream = -1;
}

void CAudioPlayer::Start(double dStartSec, double dRate)
{
    Stop();
    if (!HasOutput() || !HasAudio() || !OpenTempo(dRate))
        return;
    m_dRate = dRate;

    const AVStream* pStream = m_pFormat->streams[m_nStream];
    // For a start at 10 s, a video offset of 1.4 s and a 1/48000 time base, the target is 11.4 *
    // 48000 = 547200.
    const std::int64_t nTarget =
        std::llround((std::max(dStartSec, 0.0) + m_dVideoStartSec) / av_q2d(pStream->time_base));
    av_seek_frame(m_pFormat, m_nStream, nTarget, AVSEEK_FLAG_BACKWARD);
    // The decoder may hold frames from the old position, and once drained at the end of the file
    // it takes no packets until flushed.
    avcodec_flush_buffers(m_pCodec);
    swr_init(m_pResample); // drops samples buffered from before the seek

    // Everything Feed reads is set before its thread is created. The byte count restarts at 0
    // because GetPositionSec measures from m_dStartSec.
    m_dStartSec = std::max(dStartSec, 0.0);
    m_nSkipSamples = -1; // decided by the first decoded frame
    m_nBytesQueued.store(0, std::memory_order_release);
    m_bEnded.store(false, std::memory_order_release);
    m_bStop = false;
    m_thread = std::thread(&CAudioPlayer::Feed, this);
    SDL_PauseAudioDevice(m_nDevice, 0);
}

void CAudioPlayer::Stop()
{
    if (m_thread.joinable())
    {
        {
            // Setting the flag under the mutex keeps it from falling between Feed's check and its
            // wait. After the end of the stream that wait has no timeout, so a missed wake-up
            // would hang the join.
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_cvStop.notify_all();
        m_thread.join();
    }
    // Cleared only after the join; otherwise the feeder could queue another chunk behind the
    // clear.
    if (m_nDevice != 0)
    {
        SDL_PauseAudioDevice(m_nDevice, 1);
        SDL_ClearQueuedAudio(m_nDevice);
    }
}

void CAudioPlayer::Follow(double dClockSec)
{
    // Sound that has played to its end has nothing to say about the clock.
    if (!IsRunning() || m_bEnded.load(std::memory_order_acquire))
        return;
    // With the clock at 12.0 s, sound at 12.25 s is restarted at 12.0, while sound at 12.1 s is
    // left alone.
    if (std::abs(GetPositionSec() - dClockSec) > kMaxDriftSec)
        Start(dClockSec, m_dRate);
}

double CAudioPlayer::GetPositionSec() const
{
    if (m_nDevice == 0 || m_nOutRate <= 0)
        return m_dStartSec;
    // QueueSamples counts bytes after SDL has them, so the difference can briefly be negative and
    // is then taken as 0. Example: start 10 s, rate 2, 48000 Hz stereo; 96000 bytes played are 0.5
    // s of output, so the position is 11 s.
    const std::int64_t nPlayed =
        m_nBytesQueued.load(std::memory_order_acquire) - SDL_GetQueuedAudioSize(m_nDevice);
    return m_dStartSec + m_dRate * double(std::max<std::int64_t>(nPlayed, 0)) /
                             (double(m_nOutRate) * m_nOutChannels * kBytesPerSample);
}

void CAudioPlayer::Feed()
{
    // At 48000 Hz stereo this is 12000 * 4 = 48000 bytes. It is tested before a chunk is decoded,
    // so the last chunk can go past it.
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
        // Decoding runs unlocked so that Stop can set its flag meanwhile; the join still waits for
        // the chunk to finish.
        lock.unlock();
        bEnd = !DecodeChunk();
        lock.lock();
        // From here on the byte count stands still, and without this flag Follow would take the
        // advancing clock for drift.
        if (bEnd)
            m_bEnded.store(true, std::memory_order_release);
    }
}

bool CAudioPlayer::DecodeChunk()
{
    AVPacket* pPacket = av_packet_alloc();
    AVFrame* pFrame = av_frame_alloc();
    bool bMore = true;
    const int nRead = av_read_frame(m_pFormat, pPacket);
    // A read error is treated like the end of the file: the decoder is drained and no more chunks
    // follow.
    if (nRead < 0)
    {
        avcodec_send_packet(m_pCodec, nullptr); // drain what the decoder still holds
        bMore = false;
    }
    else if (pPacket->stream_index != m_nStream)
    {
        // Another stream's packet counts as progress, so Feed checks the stop flag before the next
        // read.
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
        // Decided once per Start. At 48000 Hz and a start of 10 s, a first frame at 9.98 s gives
        // 960 samples to skip; one at 10.5 s gives 24000 samples of silence.
        if (m_nSkipSamples < 0)
        {
            // The seek lands on or before the start; drop up to it, or fill a late start.
            double dFrameSec = m_dStartSec;
            if (pFrame->best_effort_timestamp != AV_NOPTS_VALUE)
                dFrameSec = double(pFrame->best_effort_timestamp) * av_q2d(pStream->time_base) -
                            m_dVideoStartSec;
            const double dGapSec = dFrameSec - m_dStartSec;
            m_nSkipSamples = dGapSec < 0 ? std::llround(-dGapSec * m_nOutRate) : 0;
            if (dGapSec > 0 && dGapSec < kMaxGapSec)
            {
                std::vector<std::uint8_t> silence(std::size_t(std::llround(dGapSec * m_nOutRate)) *
                                                  m_nOutChannels * kBytesPerSample);
                // The skip count is 0 at this point, so the silence is not trimmed, and it is
                // stretched by the tempo filter like other samples.
                PushSamples(silence.data(),
                            int(silence.size() / (m_nOutChannels * kBytesPerSample)));
            }
        }
        // This is an upper bound that includes samples the resampler still holds; swr_convert
        // returns the number really written.
        const int nMaxOut = swr_get_out_samples(m_pResample, pFrame->nb_samples);
        if (nMaxOut > 0)
        {
            buffer.resize(std::size_t(nMaxOut) * m_nOutChannels * kBytesPerSample);
            std::uint8_t* pOut = buffer.data();
            const int nOut = swr_convert(m_pResample, &pOut, nMaxOut,
                                         const_cast<const std::uint8_t**>(pFrame->extended_data),
                                         pFrame->nb_samples);
            if (nOut > 0)
                PushSamples(buffer.data(), nOut);
        }
        av_frame_unref(pFrame);
    }
    if (!bMore)
        PushSamples(nullptr, 0);
    av_packet_free(&pPacket);
    av_frame_free(&pFrame);
    return bMore;
}

void CAudioPlayer::PushSamples(const std::uint8_t* pData, int nSamples)
{
    const int nFrameBytes = m_nOutChannels * kBytesPerSample;
    if (pData && m_nSkipSamples > 0)
    {
        // With 960 to skip, a block of 1024 keeps its last 64 samples; a block of 512 is dropped
        // whole and leaves 448 to skip. Trimming comes before the tempo filter because the count
        // is in samples at normal speed.
        const int nSkip = int(std::min<std::int64_t>(m_nSkipSamples, nSamples));
        m_nSkipSamples -= nSkip;
        pData += std::size_t(nSkip) * nFrameBytes;
        nSamples -= nSkip;
    }
    if (!m_pTempoGraph)
    {
        if (pData && nSamples > 0)
            QueueSamples(pData, nSamples);
        return;
    }
    if (pData && nSamples <= 0)
        return;
    // A frame the filter refuses is dropped: the sound has a short gap, nothing worse.
    if (!pData)
    {
        if (av_buffersrc_add_frame(m_pTempoIn, nullptr) < 0)
            return;
    }
    else
    {
        AVFrame* pIn = av_frame_alloc();
        if (!pIn)
            return;
        pIn->format = AV_SAMPLE_FMT_S16;
        pIn->sample_rate = m_nOutRate;
        pIn->nb_samples = nSamples;
        av_channel_layout_default(&pIn->ch_layout, m_nOutChannels);
        // The comma expression runs the copy only once the buffer exists.
        const bool bAdded = av_frame_get_buffer(pIn, 0) >= 0 &&
                            (std::memcpy(pIn->data[0], pData, std::size_t(nSamples) * nFrameBytes),
                             av_buffersrc_add_frame(m_pTempoIn, pIn) >= 0);
        av_frame_free(&pIn);
        if (!bAdded)
            return;
    }
    AVFrame* pOut = av_frame_alloc();
    // The filter buffers its input, so one block may yield no frame or several; the loop ends when
    // it has none ready.
    while (pOut && av_buffersink_get_frame(m_pTempoOut, pOut) >= 0)
    {
        QueueSamples(pOut->data[0], pOut->nb_samples);
        av_frame_unref(pOut);
    }
    av_frame_free(&pOut);
}

void CAudioPlayer::QueueSamples(const std::uint8_t* pData, int nSamples)
{
    const std::uint32_t nBytes =
        std::uint32_t(nSamples) * std::uint32_t(m_nOutChannels * kBytesPerSample);
    if (m_tap)
        m_tap(reinterpret_cast<const std::int16_t*>(pData), nSamples);
    // SDL copies the data, so the caller may reuse its buffer. Only accepted bytes are counted,
    // since the position is computed from them.
    if (SDL_QueueAudio(m_nDevice, pData, nBytes) == 0)
        m_nBytesQueued.fetch_add(nBytes, std::memory_order_acq_rel);
}
