#include "CVideoEngine.h"

#include "CFrameScaler.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// Engines in use, by file identity, so the player and extraction of one file share one engine.
std::mutex g_registryMutex;
std::map<QString, std::weak_ptr<CVideoEngine>> g_mapEngines;

QString FileIdentity(const QString& strPath)
{
    const QFileInfo info(strPath);
    if (!info.exists())
        return QString();
    return info.canonicalFilePath() + QLatin1Char('|') + QString::number(info.size()) +
           QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

bool IsUsableVideo(const AVStream* pStream)
{
    return pStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(pStream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           avcodec_find_decoder(pStream->codecpar->codec_id) != nullptr;
}

// True when the header of the file says all the engine needs of its one video stream (size,
// pixel aspect, frame rate): the stream probe would then only decode the first picture again.
// Only containers whose headers carry those for every file (MP4/MOV sample descriptions,
// Matroska track headers); everything else is probed.
bool HeaderDescribesVideo(const AVFormatContext* pFormat)
{
    const char* pszName = pFormat->iformat->name;
    if (std::strncmp(pszName, "mov,", 4) != 0 && std::strncmp(pszName, "matroska", 8) != 0)
        return false;
    int nVideo = 0;
    for (unsigned i = 0; i < pFormat->nb_streams; ++i)
    {
        const AVStream* pStream = pFormat->streams[i];
        const AVCodecParameters* pParams = pStream->codecpar;
        if (pParams->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (!IsUsableVideo(pStream) || pParams->width <= 0 || pParams->height <= 0 ||
            pStream->sample_aspect_ratio.num <= 0 || pStream->avg_frame_rate.num <= 0 ||
            pStream->avg_frame_rate.den <= 0)
            return false;
        ++nVideo;
    }
    return nVideo == 1;
}
} // namespace

std::shared_ptr<CVideoEngine> CVideoEngine::Open(const QString& strPath, QString* pstrError,
                                                 EShare eShare, const SOpenControl* pControl)
{
    // Damaged input is expected and handled; FFmpeg's own warnings about it are noise here.
    static const bool bQuiet = (av_log_set_level(AV_LOG_FATAL), true);
    Q_UNUSED(bQuiet);
    const QString strIdentity = FileIdentity(strPath);
    if (strIdentity.isEmpty())
    {
        if (pstrError)
            *pstrError = QStringLiteral("No such file");
        return nullptr;
    }
    if (eShare == EShare::Private)
    {
        std::shared_ptr<CVideoEngine> pEngine(new CVideoEngine);
        return pEngine->OpenFile(strPath, pstrError, pControl) ? pEngine : nullptr;
    }
    {
        std::lock_guard lock(g_registryMutex);
        auto it = g_mapEngines.find(strIdentity);
        if (it != g_mapEngines.end())
        {
            if (auto pEngine = it->second.lock(); pEngine && pEngine->m_strPath == strPath)
                return pEngine;
        }
    }
    std::shared_ptr<CVideoEngine> pEngine(new CVideoEngine);
    if (!pEngine->OpenFile(strPath, pstrError, pControl))
        return nullptr;
    std::lock_guard lock(g_registryMutex);
    for (auto it = g_mapEngines.begin(); it != g_mapEngines.end();)
        it = it->second.expired() ? g_mapEngines.erase(it) : std::next(it);
    g_mapEngines[strIdentity] = pEngine;
    return pEngine;
}

CVideoEngine::~CVideoEngine()
{
    av_packet_free(&m_pPending);
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pFrame);
    avcodec_free_context(&m_pCodec);
    avformat_close_input(&m_pFormat);
}

bool CVideoEngine::OpenDemuxer(QString* pstrError)
{
    // A new context replaces the old one only once it is open: a file that cannot be opened
    // again (cut, gone) keeps what the old one can still read.
    AVFormatContext* pFormat = nullptr;
    const QByteArray baPath = QFile::encodeName(m_strPath);
    int nRet = avformat_open_input(&pFormat, baPath.constData(), nullptr, nullptr);
    if (nRet >= 0 && std::strcmp(pFormat->iformat->name, "tty") == 0)
        nRet = AVERROR_INVALIDDATA; // plain text is shown as a picture by that demuxer
    if (nRet >= 0 && !HeaderDescribesVideo(pFormat))
    {
        // The probe decodes a picture or two: one decoder thread starts sooner than a pool.
        std::vector<AVDictionary*> vecOptions(pFormat->nb_streams, nullptr);
        for (AVDictionary*& pOptions : vecOptions)
            av_dict_set(&pOptions, "threads", "1", 0);
        nRet = avformat_find_stream_info(pFormat, vecOptions.data());
        for (AVDictionary*& pOptions : vecOptions)
            av_dict_free(&pOptions);
    }
    if (nRet >= 0 && m_pFormat && pFormat->nb_streams != m_pFormat->nb_streams)
        nRet = AVERROR_INVALIDDATA; // not the file that was indexed
    if (nRet < 0)
    {
        if (pstrError)
        {
            char szError[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(nRet, szError, sizeof szError);
            *pstrError = QString::fromLocal8Bit(szError);
        }
        avformat_close_input(&pFormat);
        return false;
    }
    avformat_close_input(&m_pFormat);
    m_pFormat = pFormat;
    return true;
}

bool CVideoEngine::OpenFile(const QString& strPath, QString* pstrError,
                            const SOpenControl* pControl)
{
    m_strPath = strPath;
    if (!OpenDemuxer(pstrError))
        return false;
    m_pPacket = av_packet_alloc();
    m_pPending = av_packet_alloc();
    m_pFrame = av_frame_alloc();
    if (!m_pPacket || !m_pPending || !m_pFrame)
        return false;

    for (unsigned i = 0; i < m_pFormat->nb_streams; ++i)
    {
        if (IsUsableVideo(m_pFormat->streams[i]))
            ++m_nVideoStreams;
    }
    if (m_nVideoStreams == 0)
        return true; // readable, but nothing to show: the callers refuse it
    m_nStream = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_nStream < 0 || !IsUsableVideo(m_pFormat->streams[m_nStream]))
    {
        m_nVideoStreams = 0;
        return true;
    }

    AVStream* pStream = m_pFormat->streams[m_nStream];
    m_nWidth = pStream->codecpar->width;
    m_nHeight = pStream->codecpar->height;
    const AVRational sar = av_guess_sample_aspect_ratio(m_pFormat, pStream, nullptr);
    if (sar.num > 0 && sar.den > 0)
        m_dPixelAspect = av_q2d(sar);
    AVRational rate = av_guess_frame_rate(m_pFormat, pStream, nullptr);
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
        rate = pStream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240)
        m_Rate = SFrameRate{rate.num, rate.den};

    // Structural names of the demuxers whose byte positions are the dependable way back to a
    // packet (program and transport streams, elementary streams).
    const char* pszName = m_pFormat->iformat->name;
    m_bByteSeek = std::strcmp(pszName, "mpeg") == 0 || std::strcmp(pszName, "mpegts") == 0 ||
                  std::strcmp(pszName, "mpegvideo") == 0 || std::strcmp(pszName, "m4v") == 0 ||
                  std::strcmp(pszName, "h264") == 0 || std::strcmp(pszName, "hevc") == 0;

    if (!BuildIndex(pControl))
    {
        if (pstrError)
            *pstrError = QStringLiteral("Cancelled");
        return false;
    }
    if (!FitDecoderToRun(0) || m_Index.GetFrameCount() == 0 || m_nWidth <= 0 || m_nHeight <= 0)
        m_nVideoStreams = 0;
    return true;
}

bool CVideoEngine::BuildIndex(const SOpenControl* pControl)
{
    DiscardOtherStreams();
    CPictureOrder order(m_pFormat->streams[m_nStream]->codecpar);
    m_Index.SetTypeRule(!order.UsesPictureTypes() ? CFrameIndex::ETypeRule::Never
                        : order.IsMpeg4()         ? CFrameIndex::ETypeRule::WhenStampsFail
                                                  : CFrameIndex::ETypeRule::Always);
    const int64_t nFileBytes = m_pFormat->pb ? avio_size(m_pFormat->pb) : -1;
    // Progress goes out about fifty times over the file, not once a packet.
    const int64_t nReportBytes = std::max<int64_t>(nFileBytes / 50, 1 << 20);
    int64_t nNextReport = nReportBytes;
    for (unsigned nPackets = 0; av_read_frame(m_pFormat, m_pPacket) >= 0; ++nPackets)
    {
        if (m_pPacket->stream_index == m_nStream && m_pPacket->size > 0)
            m_Index.AddPacket(m_pPacket, order.Read(m_pPacket));
        av_packet_unref(m_pPacket);
        if (!pControl || (nPackets & 63) != 0)
            continue;
        if (pControl->stop.stop_requested())
            return false;
        const int64_t nAt = avio_tell(m_pFormat->pb);
        if (pControl->fnProgress && nFileBytes > 0 && nAt >= nNextReport)
        {
            pControl->fnProgress(std::min(1.0, double(nAt) / double(nFileBytes)));
            nNextReport = nAt + nReportBytes;
        }
    }
    m_Index.Finish();
    return !(pControl && pControl->stop.stop_requested());
}

bool CVideoEngine::OpenDecoder(int nThreads)
{
    avcodec_free_context(&m_pCodec);
    const AVStream* pStream = m_pFormat->streams[m_nStream];
    const AVCodec* pDecoder = avcodec_find_decoder(pStream->codecpar->codec_id);
    m_pCodec = avcodec_alloc_context3(pDecoder);
    if (!m_pCodec || avcodec_parameters_to_context(m_pCodec, pStream->codecpar) < 0)
        return false;
    // Packets carry the presentation index as their time stamp (see DecodeUntil).
    m_pCodec->pkt_timebase = AVRational{1, 1};
    m_pCodec->thread_count = nThreads;
    m_pCodec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // These decoders flag no damaged picture (HEVC, VP9) or lose the flag of one reordered across
    // frame threads (H.264), so they are to return their errors; MPEG-4 Part 2 aborts on that.
    const AVCodecID eCodec = pStream->codecpar->codec_id;
    if (eCodec == AV_CODEC_ID_H264 || eCodec == AV_CODEC_ID_HEVC || eCodec == AV_CODEC_ID_VP9)
        m_pCodec->err_recognition |= AV_EF_EXPLODE;
    m_nDecoderThreads = nThreads;
    if (avcodec_open2(m_pCodec, pDecoder, nullptr) < 0)
    {
        avcodec_free_context(&m_pCodec);
        return false;
    }
    return true;
}

bool CVideoEngine::FitDecoderToRun(int nRunFrames)
{
    // Frame threads fill a pipeline: a few serve a short run best, and more than about eight
    // made long runs no faster (measured on 1080p H.264: 4 for about ten frames, 8 for
    // hundreds). The decoder only ever grows, so stepping about does not reopen it.
    const int nWanted =
        std::clamp(nRunFrames <= 16 ? 4 : 8, 1, std::max(1, QThread::idealThreadCount()));
    if (m_pCodec && nWanted <= m_nDecoderThreads)
        return true;
    return OpenDecoder(nWanted);
}

void CVideoEngine::SetCacheLimitBytes(size_t nLimitBytes)
{
    std::lock_guard lock(m_mutex);
    m_Cache.SetLimitBytes(nLimitBytes);
    m_Cache.Clear();
}

bool CVideoEngine::HasReadError() const
{
    std::lock_guard lock(m_mutex);
    return m_bReadError;
}

AVFrame* CVideoEngine::GetFrame(int nFrame, EKeep eKeep, QString* pstrReason)
{
    if (m_nVideoStreams == 0 || nFrame < 0 || nFrame >= GetFrameCount())
    {
        if (pstrReason)
            *pstrReason = QString("frame %1 is not in the file").arg(nFrame);
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    if (AVFrame* pCached = m_Cache.Get(nFrame))
        return pCached;
    QString strReason;
    AVFrame* pFrame = DecodeUntil(nFrame, eKeep, &strReason);
    if (!pFrame && pstrReason)
        *pstrReason =
            strReason.isEmpty() ? QString("frame %1 cannot be decoded").arg(nFrame) : strReason;
    return pFrame;
}

QImage CVideoEngine::ToImage(const AVFrame* pFrame, int nWidth, int nHeight, QImage::Format eFormat)
{
    if (!pFrame || nWidth <= 0 || nHeight <= 0)
        return QImage();
    // One conversion for the grab and the picture shown, so both have the same pixels; the
    // picture is widened to 32 bits afterwards, which changes no value.
    QImage image(nWidth, nHeight, QImage::Format_RGB888);
    if (image.isNull() ||
        !CFrameScaler::ToRgb24(pFrame, image.bits(), int(image.bytesPerLine()), nWidth, nHeight))
        return QImage();
    if (eFormat != QImage::Format_RGB888)
        image.convertTo(eFormat);
    return image;
}

quint8* CVideoEngine::ToThumbnail(const AVFrame* pFrame, int nWidth, int nHeight)
{
    // The same conversion as GetBitmap's at this size, stored bottom-up blue-green-red.
    const QImage image = ToImage(pFrame, nWidth, nHeight, QImage::Format_RGB888);
    if (image.isNull())
        return nullptr;
    const int nRowBytes = nWidth * 3;
    const size_t nImageBytes = size_t(nRowBytes) * size_t(nHeight);
    quint8* pBlock = new quint8[40 + nImageBytes];
    // A BITMAPINFOHEADER, little-endian: size, width, height, planes, bit count, image size;
    // the rest 0.
    std::memset(pBlock, 0, 40);
    const auto PutLe = [pBlock](int nOffset, quint32 nValue, int nBytes)
    {
        for (int i = 0; i < nBytes; ++i)
            pBlock[nOffset + i] = quint8(nValue >> (8 * i));
    };
    PutLe(0, 40, 4);
    PutLe(4, quint32(nWidth), 4);
    PutLe(8, quint32(nHeight), 4);
    PutLe(12, 1, 2);
    PutLe(14, 24, 2);
    PutLe(20, quint32(nImageBytes), 4);
    for (int y = 0; y < nHeight; ++y)
    {
        const uchar* pSource = image.constScanLine(y);
        quint8* pDest = pBlock + 40 + size_t(nHeight - 1 - y) * size_t(nRowBytes);
        for (int x = 0; x < nWidth; ++x)
        {
            pDest[3 * x] = pSource[3 * x + 2];
            pDest[3 * x + 1] = pSource[3 * x + 1];
            pDest[3 * x + 2] = pSource[3 * x];
        }
    }
    return pBlock;
}
