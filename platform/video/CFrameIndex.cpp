#include "CFrameIndex.h"

extern "C"
{
#include <libavcodec/packet.h>
#include <libavutil/adler32.h>
#include <libavutil/avutil.h>
}

#include <algorithm>

namespace
{
constexpr int64_t kNoTs = INT64_MIN;

quint64 BytesKey(int nSize, quint32 nHash)
{
    return (quint64(quint32(nSize)) << 32) | nHash;
}
} // namespace

quint32 CFrameIndex::HashPacket(const uint8_t* pData, int nSize)
{
    // The head and the tail of a packet tell packets apart well enough and cost little.
    constexpr int kSpan = 256;
    AVAdler nHash = av_adler32_update(1, pData, size_t(std::min(nSize, kSpan)));
    if (nSize > kSpan)
    {
        const int nTail = std::min(nSize - kSpan, kSpan);
        nHash = av_adler32_update(nHash, pData + nSize - nTail, size_t(nTail));
    }
    return quint32(nHash);
}

void CFrameIndex::AddPacket(const AVPacket* pPacket, const CPictureOrder::SPicture& picture)
{
    SPacket packet;
    packet.nPos = pPacket->pos;
    packet.nPts = pPacket->pts == AV_NOPTS_VALUE ? kNoTs : pPacket->pts;
    packet.nDts = pPacket->dts == AV_NOPTS_VALUE ? kNoTs : pPacket->dts;
    packet.nSize = pPacket->size;
    packet.nHash = HashPacket(pPacket->data, pPacket->size);
    packet.bKey = (pPacket->flags & AV_PKT_FLAG_KEY) != 0;
    packet.bCorrupt = (pPacket->flags & AV_PKT_FLAG_CORRUPT) != 0;
    packet.bDiscard = (pPacket->flags & AV_PKT_FLAG_DISCARD) != 0;
    packet.picture = picture;
    // The demuxers' key flags are not to be trusted where the pictures say it better: MPEG
    // program streams flag none, AVI flags packed-stream placeholders.
    if (m_eTypeRule == ETypeRule::Always)
        packet.bKey = picture.nPictType == 1;
    else if (m_eTypeRule == ETypeRule::WhenStampsFail)
        packet.bKey = picture.bIntra;
    m_vecPackets.push_back(packet);
}

bool CFrameIndex::RankByPictureTypes()
{
    // B pictures are shown as they are decoded; an I or P picture is shown when the next
    // I or P picture arrives, or at the end.
    int nNext = 0;
    int nHeldAnchor = -1;
    for (size_t i = 0; i < m_vecPackets.size(); ++i)
    {
        SPacket& packet = m_vecPackets[i];
        const int nType = packet.picture.nPictType;
        if (nType == 3)
            packet.nRank = nNext++;
        else if (nType == 1 || nType == 2)
        {
            if (nHeldAnchor >= 0)
                m_vecPackets[size_t(nHeldAnchor)].nRank = nNext++;
            nHeldAnchor = int(i);
        }
    }
    if (nHeldAnchor >= 0)
        m_vecPackets[size_t(nHeldAnchor)].nRank = nNext++;
    return true;
}

namespace
{
enum class EBadKeys
{
    Fail,   // a missing or repeated key means the keys are not an order
    Ignore, // such a packet (a cut or damaged one) yields no frame
};

// Ranks the packets that yield a picture by key, in decode order among equal keys. False when
// the keys give no order.
template <typename Packets, typename Key>
bool RankByKey(Packets& vecPackets, Key key, EBadKeys eBad)
{
    std::vector<std::pair<int64_t, int>> vecKeys;
    vecKeys.reserve(vecPackets.size());
    for (size_t i = 0; i < vecPackets.size(); ++i)
    {
        if (vecPackets[i].picture.bPlaceholder)
            continue;
        const int64_t nKey = key(vecPackets[i]);
        if (nKey == kNoTs)
        {
            if (eBad == EBadKeys::Fail)
                return false;
            continue;
        }
        vecKeys.emplace_back(nKey, int(i));
    }
    // Sorted, a repeated key follows the first packet, in decode order, that has it.
    std::sort(vecKeys.begin(), vecKeys.end());
    int nRank = 0;
    for (size_t i = 0; i < vecKeys.size(); ++i)
    {
        if (i > 0 && vecKeys[i].first == vecKeys[i - 1].first)
        {
            if (eBad == EBadKeys::Fail)
                return false;
            continue;
        }
        vecPackets[size_t(vecKeys[i].second)].nRank = nRank++;
    }
    return nRank > 0;
}
} // namespace

bool CFrameIndex::RankByStamps()
{
    // Containers repeat stamps (Matroska rounds them to milliseconds, AVI has none for
    // B-frames): then the stamps are no order at all.
    return RankByKey(
        m_vecPackets, [](const SPacket& p) { return p.nPts; }, EBadKeys::Fail);
}

bool CFrameIndex::RankByOrderCount()
{
    // Two pictures of one period never share an order count in a sound stream: the second is
    // a damaged packet, such as the last one of a cut file.
    return RankByKey(
        m_vecPackets, [](const SPacket& p) { return p.picture.nOrder; }, EBadKeys::Ignore);
}

bool CFrameIndex::StampsAgreeWithBitstream()
{
    // In stamp order the bitstream's order (coding types for MPEG-4, order counts for
    // H.264/HEVC) must never step back. Pictures it does not place prove nothing either way.
    std::vector<int> vecByStamp(m_vecPackets.size(), -1);
    std::vector<int64_t> vecKey(m_vecPackets.size(), kNoTs);
    for (size_t i = 0; i < m_vecPackets.size(); ++i)
    {
        if (m_vecPackets[i].nRank >= 0)
            vecByStamp[size_t(m_vecPackets[i].nRank)] = int(i);
        vecKey[i] = m_vecPackets[i].picture.nOrder;
    }
    if (m_eTypeRule == ETypeRule::WhenStampsFail)
    {
        std::vector<int> vecStampRank(m_vecPackets.size());
        for (size_t i = 0; i < m_vecPackets.size(); ++i)
        {
            vecStampRank[i] = m_vecPackets[i].nRank;
            m_vecPackets[i].nRank = -1;
        }
        RankByPictureTypes();
        for (size_t i = 0; i < m_vecPackets.size(); ++i)
        {
            vecKey[i] = m_vecPackets[i].nRank < 0 ? kNoTs : m_vecPackets[i].nRank;
            m_vecPackets[i].nRank = vecStampRank[i];
        }
    }
    int64_t nLast = kNoTs;
    for (int nPacket : vecByStamp)
    {
        const int64_t nKey = nPacket < 0 ? kNoTs : vecKey[size_t(nPacket)];
        if (nKey == kNoTs)
            continue;
        if (nLast != kNoTs && nKey < nLast)
            return false;
        nLast = nKey;
    }
    return true;
}

void CFrameIndex::AssignRanks()
{
    const auto Clear = [this]
    {
        for (SPacket& packet : m_vecPackets)
            packet.nRank = -1;
    };
    if (m_eTypeRule == ETypeRule::Always && RankByPictureTypes())
    {
        m_eOrderSource = EOrderSource::PictureTypes;
        return;
    }
    // Distinct stamps can still be in decode order (a raw stream remuxed without presentation
    // times): where the bitstream says otherwise, its order is the one the decoder shows.
    if (!m_vecPackets.empty() && RankByStamps() && StampsAgreeWithBitstream())
    {
        m_eOrderSource = EOrderSource::Stamps;
        return;
    }
    Clear();
    if (m_eTypeRule == ETypeRule::WhenStampsFail && RankByPictureTypes())
    {
        m_eOrderSource = EOrderSource::PictureTypes;
        return;
    }
    if (RankByOrderCount())
    {
        m_eOrderSource = EOrderSource::PictureOrderCount;
        return;
    }
    Clear();
    m_eOrderSource = EOrderSource::DecodeOrder;
    int nNext = 0;
    for (SPacket& packet : m_vecPackets)
    {
        if (!packet.picture.bPlaceholder)
            packet.nRank = nNext++;
    }
}

void CFrameIndex::Finish()
{
    AssignRanks();

    // A key packet that is cut short is no place to start; a discarded one still is.
    for (SPacket& packet : m_vecPackets)
        packet.bKey = packet.bKey && !packet.bCorrupt && packet.nRank >= 0;
    // Nothing before the first key packet can be decoded, nor what is shown before it (the
    // leading pictures of an open group refer to a group that is not in the file).
    const auto itFirstKey = std::find_if(m_vecPackets.begin(), m_vecPackets.end(),
                                         [](const SPacket& p) { return p.bKey; });
    const int nFirstKey = int(itFirstKey - m_vecPackets.begin());
    const int nFirstRank = itFirstKey == m_vecPackets.end() ? 0 : itFirstKey->nRank;
    std::vector<std::pair<int, int>> vecShown; // (rank, packet)
    for (size_t i = 0; i < m_vecPackets.size(); ++i)
    {
        SPacket& packet = m_vecPackets[i];
        packet.nFrame = -1;
        // A packet the demuxer found cut short is still given to the decoder, which judges the
        // picture (the engine refuses damaged ones); it only is no place to start from.
        if (int(i) >= nFirstKey && packet.nRank >= nFirstRank && !packet.bDiscard)
            vecShown.emplace_back(packet.nRank, int(i));
    }
    std::sort(vecShown.begin(), vecShown.end());
    m_vecFramePacket.clear();
    std::vector<int> vecFrameRank;
    for (const auto& [nRank, nPacket] : vecShown)
    {
        m_vecPackets[size_t(nPacket)].nFrame = int(m_vecFramePacket.size());
        m_vecFramePacket.push_back(nPacket);
        vecFrameRank.push_back(nRank);
    }

    m_vecKeys.clear();
    m_mapBytes.clear();
    for (size_t i = 0; i < m_vecPackets.size(); ++i)
    {
        SPacket& packet = m_vecPackets[i];
        m_mapBytes.emplace(BytesKey(packet.nSize, packet.nHash), int(i));
        if (packet.bKey && int(i) >= nFirstKey)
        {
            packet.nSyncFrame =
                int(std::lower_bound(vecFrameRank.begin(), vecFrameRank.end(), packet.nRank) -
                    vecFrameRank.begin());
            m_vecKeys.push_back(int(i));
        }
    }
}

int CFrameIndex::KeyPacketFor(int nFrame) const
{
    const int nPacket = PacketOfFrame(nFrame);
    auto it = std::upper_bound(m_vecKeys.begin(), m_vecKeys.end(), nPacket);
    while (it != m_vecKeys.begin())
    {
        --it;
        if (m_vecPackets[size_t(*it)].nSyncFrame <= nFrame)
            return *it;
    }
    return m_vecKeys.empty() ? 0 : m_vecKeys.front();
}

int CFrameIndex::PreviousKey(int nKeyPacket) const
{
    auto it = std::lower_bound(m_vecKeys.begin(), m_vecKeys.end(), nKeyPacket);
    if (it == m_vecKeys.begin())
        return -1;
    return *(it - 1);
}

int CFrameIndex::FindPacket(int64_t nPos, int nSize, quint32 nHash, int nNear) const
{
    const auto [itBegin, itEnd] = m_mapBytes.equal_range(BytesKey(nSize, nHash));
    int nBest = -1;
    for (auto it = itBegin; it != itEnd; ++it)
    {
        const SPacket& packet = m_vecPackets[size_t(it->second)];
        if (nPos >= 0 && packet.nPos >= 0 && nPos != packet.nPos)
            continue;
        if (nBest < 0 || std::abs(it->second - nNear) < std::abs(nBest - nNear))
            nBest = it->second;
    }
    return nBest;
}
