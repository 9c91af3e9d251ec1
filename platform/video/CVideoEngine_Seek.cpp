// Seeking and decoding forward to a frame: the frame-exact part of CVideoEngine.
#include "CVideoEngine.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

bool CVideoEngine::ReadVideoPacket(AVPacket* pPacket)
{
    if (m_bHavePending)
    {
        av_packet_move_ref(pPacket, m_pPending);
        m_bHavePending = false;
        return true;
    }
    while (av_read_frame(m_pFormat, pPacket) >= 0)
    {
        if (pPacket->stream_index == m_nStream && pPacket->size > 0)
            return true;
        av_packet_unref(pPacket);
    }
    return false;
}

bool CVideoEngine::Matches(const AVPacket* pPacket, int nIndexPacket) const
{
    if (nIndexPacket < 0 || nIndexPacket >= m_Index.GetPacketCount())
        return false;
    const CFrameIndex::SPacket& entry = m_Index.GetPacket(nIndexPacket);
    return entry.nSize == pPacket->size &&
           entry.nHash == CFrameIndex::HashPacket(pPacket->data, pPacket->size);
}

bool CVideoEngine::PositionDemuxer(int nKeyPacket, int nAttempt)
{
    const int nFrom = nAttempt == 0 ? nKeyPacket : m_Index.PreviousKey(nKeyPacket);
    if (nAttempt >= 2 || nFrom < 0)
        return false;
    const CFrameIndex::SPacket& entry = m_Index.GetPacket(nFrom);
    if (m_bByteSeek)
        return entry.nPos >= 0 && av_seek_frame(m_pFormat, -1, entry.nPos, AVSEEK_FLAG_BYTE) >= 0;
    int64_t nTs = entry.nDts;
    if (entry.nPts != INT64_MIN && (nTs == INT64_MIN || entry.nPts < nTs))
        nTs = entry.nPts;
    return nTs != INT64_MIN && av_seek_frame(m_pFormat, m_nStream, nTs, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool CVideoEngine::SyncToPacket(int nKeyPacket, int nFirstExpected)
{
    // Recognise the packets read after the seek in the index and read on to the key packet.
    // Packets the demuxer produces while finding its feet are not in the index; a landing
    // point after the key packet fails the attempt.
    int nExpect = nFirstExpected;
    int nStrangers = 0;
    while (ReadVideoPacket(m_pPacket))
    {
        int nFound = -1;
        if (nExpect >= 0)
            nFound = Matches(m_pPacket, nExpect) ? nExpect : -1;
        else
            nFound = m_Index.FindPacket(m_bByteSeek ? -1 : m_pPacket->pos, m_pPacket->size,
                                        CFrameIndex::HashPacket(m_pPacket->data, m_pPacket->size),
                                        nKeyPacket);
        if (nFound < 0)
        {
            av_packet_unref(m_pPacket);
            if (nExpect >= 0 || ++nStrangers > 64)
                return false;
            continue;
        }
        if (nFound > nKeyPacket)
        {
            av_packet_unref(m_pPacket);
            return false;
        }
        if (nFound == nKeyPacket)
        {
            av_packet_move_ref(m_pPending, m_pPacket);
            m_bHavePending = true;
            return true;
        }
        av_packet_unref(m_pPacket);
        nExpect = nFound + 1;
    }
    return false;
}

void CVideoEngine::ResetDecoder()
{
    avcodec_flush_buffers(m_pCodec);
    av_packet_unref(m_pPending);
    m_bHavePending = false;
    m_nNextPacket = -1;
    m_nLastOutFrame = -1;
    m_setSkipped.clear();
    m_vecDamage.clear();
    m_bDrained = false;
}

bool CVideoEngine::SeekToPacket(int nKeyPacket)
{
    ResetDecoder();
    bool bSynced = false;
    for (int nAttempt = 0; nAttempt < 2 && !bSynced; ++nAttempt)
        bSynced = PositionDemuxer(nKeyPacket, nAttempt) && SyncToPacket(nKeyPacket, -1);
    if (!bSynced)
    {
        // Last resort, always right: read again from the start of the file.
        bSynced = OpenDemuxer(nullptr) && DiscardOtherStreams() && SyncToPacket(nKeyPacket, 0);
    }
    if (!bSynced)
    {
        m_bReadError = true;
        return false;
    }
    m_nNextPacket = nKeyPacket;
    m_nSyncPacket = nKeyPacket;
    m_nSyncFrame = m_Index.GetPacket(nKeyPacket).nSyncFrame;
    return true;
}

bool CVideoEngine::DiscardOtherStreams()
{
    if (m_nStream < 0 || unsigned(m_nStream) >= m_pFormat->nb_streams)
        return false;
    for (unsigned i = 0; i < m_pFormat->nb_streams; ++i)
        m_pFormat->streams[i]->discard = int(i) == m_nStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
}

bool CVideoEngine::IsPictureOf(const AVFrame* pFrame, int nFrame) const
{
    // B pictures against anchors is what a wrong order mixes up; an anchor's own type is not
    // compared, as a field pair is an I and a P field in one frame.
    const int nType = m_Index.GetPacket(m_Index.PacketOfFrame(nFrame)).picture.nPictType;
    if (nType == 0 || pFrame->pict_type == AV_PICTURE_TYPE_NONE)
        return true; // nothing to compare
    return (nType == 3) == (pFrame->pict_type == AV_PICTURE_TYPE_B);
}

void CVideoEngine::NoteDamage(int nFromPacket, int nLastPacket)
{
    // Until the next key packet every picture may refer to the damaged one (reordering keeps
    // pictures of a few packets before the key in flight, so older entries are let go later).
    int nKey = nLastPacket + 1;
    while (nKey < m_Index.GetPacketCount() && !m_Index.GetPacket(nKey).bKey)
        ++nKey;
    std::erase_if(m_vecDamage, [nFromPacket](const std::pair<int, int>& damage)
                  { return damage.second + 64 < nFromPacket; });
    m_vecDamage.emplace_back(std::max(nFromPacket, m_nSyncPacket), nKey);
}

bool CVideoEngine::IsDamaged(int nPacket, int nFrame) const
{
    return std::any_of(m_vecDamage.begin(), m_vecDamage.end(),
                       [this, nPacket, nFrame](const std::pair<int, int>& damage)
                       {
                           const auto [nFrom, nKey] = damage;
                           return nPacket >= nFrom &&
                                  (nKey >= m_Index.GetPacketCount() || nPacket < nKey ||
                                   nFrame < m_Index.GetPacket(nKey).nSyncFrame);
                       });
}

AVFrame* CVideoEngine::DecodeUntil(int nFrame, EKeep eKeep, QString* pstrReason)
{
    const auto Fail = [pstrReason, nFrame](const QString& strWhy) -> AVFrame*
    {
        *pstrReason = QString("frame %1 %2").arg(nFrame).arg(strWhy);
        return nullptr;
    };
    const int nFramePacket = m_Index.PacketOfFrame(nFrame);
    const int nKeyPacket = m_Index.KeyPacketFor(nFrame);
    // Decoding on from where the decoder is reaches the frame when its packet is still ahead,
    // or was sent in full and the frame has not come out yet, and no key frame lies between.
    const bool bContinue = m_nNextPacket >= 0 && !m_bDrained && nFrame > m_nLastOutFrame &&
                           nFrame >= m_nSyncFrame && nFramePacket >= m_nSyncPacket &&
                           nKeyPacket <= m_nNextPacket &&
                           !(nFramePacket < m_nNextPacket && m_setSkipped.count(nFrame));
    if (!bContinue && !(FitDecoderToRun(nFrame - m_Index.GetPacket(nKeyPacket).nSyncFrame) &&
                        SeekToPacket(nKeyPacket)))
        return Fail("cannot be reached: the file cannot be read again from its key frame");

    int nKeepFrom = nFrame;
    if (eKeep == CVideoEngine::EKeep::Neighbours)
    {
        // Opened without the stream probe, the decoder learns its pixel format from the first
        // picture; until then the estimate assumes 4:4:4.
        const AVPixelFormat ePixFmt =
            m_pCodec->pix_fmt == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV444P : m_pCodec->pix_fmt;
        const int nFrameBytes = av_image_get_buffer_size(ePixFmt, m_nWidth, m_nHeight, 1);
        const int nCapacity =
            nFrameBytes > 0 ? int(m_Cache.GetLimitBytes() / size_t(nFrameBytes)) : 1;
        nKeepFrom = nFrame - std::max(0, nCapacity - 1);
    }

    // The decoder returns an error a packet's worth of frame threads after the packet.
    const auto NoteDecodeError = [this]
    {
        const int nLastSent = m_nNextPacket - 1;
        NoteDamage(nLastSent - m_nDecoderThreads, nLastSent);
    };
    int nErrors = 0;
    for (;;)
    {
        int nRet = avcodec_receive_frame(m_pCodec, m_pFrame);
        if (nRet >= 0)
        {
            const int64_t nOut = m_pFrame->pts;
            if (nOut == AV_NOPTS_VALUE || nOut < m_nSyncFrame || nOut <= m_nLastOutFrame)
            {
                av_frame_unref(m_pFrame);
                continue;
            }
            m_nLastOutFrame = int(nOut);
            const int nOutPacket =
                nOut < m_Index.GetFrameCount() ? m_Index.PacketOfFrame(int(nOut)) : -1;
            const bool bFlagged = m_pFrame->decode_error_flags != 0 ||
                                  (m_pFrame->flags & AV_FRAME_FLAG_CORRUPT) ||
                                  (nOutPacket >= 0 && m_Index.GetPacket(nOutPacket).bCorrupt);
            if (bFlagged && nOutPacket >= 0)
                NoteDamage(nOutPacket, nOutPacket);
            if (bFlagged || IsDamaged(nOutPacket, int(nOut)))
            {
                // Damaged (concealed) pictures, and those decoded from them, are skipped, not
                // shown as if they were whole.
                av_frame_unref(m_pFrame);
                if (nOut == nFrame)
                    return Fail(bFlagged ? "is damaged"
                                         : "is damaged: the decoder found errors in it or in a "
                                           "picture it is decoded from");
                if (nOut > nFrame)
                    return Fail(QString("was not decoded (frame %1 came in its place)").arg(nOut));
                continue;
            }
            if (nOut == nFrame && !IsPictureOf(m_pFrame, nFrame))
            {
                av_frame_unref(m_pFrame);
                m_nNextPacket = -1; // the order is not what the index says: seek afresh
                return Fail("was decoded as another kind of picture than the file's index says "
                            "(B against I or P): it would not be the frame asked for");
            }
            if (m_setSkipped.size() > 4096)
                std::erase_if(m_setSkipped, [this](int n) { return n <= m_nLastOutFrame; });
            // A neighbour is kept only if it passes the check the target passed.
            if (nOut >= nKeepFrom && nOut <= nFrame && IsPictureOf(m_pFrame, int(nOut)))
                m_Cache.Put(int(nOut), m_pFrame, nFrame);
            AVFrame* pResult = nOut == nFrame ? av_frame_clone(m_pFrame) : nullptr;
            av_frame_unref(m_pFrame);
            if (nOut == nFrame)
                return pResult;
            if (nOut > nFrame)
                return Fail(QString("was not decoded (frame %1 came in its place)").arg(nOut));
            continue;
        }
        if (nRet == AVERROR_EOF)
        {
            m_bDrained = true;
            return Fail(m_bReadError ? "is past what can still be read (the file is cut short)"
                                     : "never came out of the decoder");
        }
        if (nRet != AVERROR(EAGAIN))
        {
            // The decoder goes on after an error in a packet; one failing on and on is given up.
            if (++nErrors > 64)
            {
                m_nNextPacket = -1;
                return Fail("cannot be decoded: the decoder failed");
            }
            NoteDecodeError();
            continue;
        }

        if (m_nNextPacket >= m_Index.GetPacketCount())
        {
            // Starting to drain decodes what is still in hand, and may return its error.
            const int nDrain = avcodec_send_packet(m_pCodec, nullptr);
            if (nDrain < 0 && nDrain != AVERROR_EOF)
                NoteDecodeError();
            continue;
        }
        if (!ReadVideoPacket(m_pPacket))
        {
            // The file ends before its index does: it was cut or has gone.
            m_bReadError = true;
            m_nNextPacket = m_Index.GetPacketCount();
            continue;
        }
        if (!Matches(m_pPacket, m_nNextPacket))
        {
            // Not the packet the index expects: the file changed under us.
            av_packet_unref(m_pPacket);
            m_bReadError = true;
            m_nNextPacket = -1;
            return Fail("cannot be read: the file changed since it was opened");
        }
        const int nPacketFrame = m_Index.GetPacket(m_nNextPacket).nFrame;
        m_pPacket->pts = nPacketFrame >= 0 ? nPacketFrame : AV_NOPTS_VALUE;
        m_pPacket->dts = AV_NOPTS_VALUE;
        // Pictures that nothing refers to need not be decoded on the way to the target; those
        // shown after it are decoded, as the next step will want them. The decoder keeps the
        // packed picture of a packed stream only from a packet it decodes in full.
        const bool bFull = nPacketFrame < 0 || nPacketFrame >= nKeepFrom ||
                           m_Index.GetPacket(m_nNextPacket).picture.bHoldsPicture;
        m_pCodec->skip_frame = bFull ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
        if (!bFull)
            m_setSkipped.insert(nPacketFrame);
        // The decoder takes the packet even when it returns an error for one decoded meanwhile.
        const int nSent = avcodec_send_packet(m_pCodec, m_pPacket);
        av_packet_unref(m_pPacket);
        ++m_nNextPacket;
        nErrors = 0;
        if (nSent < 0 && nSent != AVERROR(EAGAIN) && nSent != AVERROR_EOF)
            NoteDecodeError();
    }
}
