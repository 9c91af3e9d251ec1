#include "CFrameIndex.h"

extern "C"
{
#include <libavcodec/packet.h>
#include <libavutil/adler32.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <numeric>
#include <unordered_set>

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

int CFrameIndex::MpegPictureType(const uint8_t* pData, int nSize)
{
    // picture_start_code 00 00 01 00, then temporal_reference (10 bits), coding type (3 bits)
    for (int i = 0; i + 5 < nSize; ++i)
    {
        if (pData[i] == 0 && pData[i + 1] == 0 && pData[i + 2] == 1 && pData[i + 3] == 0)
            return (pData[i + 5] >> 3) & 7;
    }
    return 0;
}

void CFrameIndex::AddPacket(const AVPacket* pPacket, bool bMpegVideo)
{
    SPacket packet;
    packet.nPos = pPacket->pos;
    packet.nPts = pPacket->pts == AV_NOPTS_VALUE ? kNoTs : pPacket->pts;
    packet.nDts = pPacket->dts == AV_NOPTS_VALUE ? kNoTs : pPacket->dts;
    packet.nSize = pPacket->size;
    packet.nHash = HashPacket(pPacket->data, pPacket->size);
    packet.bKey = (pPacket->flags & AV_PKT_FLAG_KEY) != 0;
    packet.bCorrupt = (pPacket->flags & AV_PKT_FLAG_CORRUPT) != 0;
    if (bMpegVideo)
    {
        packet.nPictType = MpegPictureType(pPacket->data, pPacket->size);
        packet.bKey = packet.nPictType == 1;
        m_bPictureTypeOrder = true;
    }
    m_vecPackets.push_back(packet);
}

void CFrameIndex::AssignPresentationOrder()
{
    if (m_bPictureTypeOrder)
    {
        // B pictures are shown as they are decoded; an I or P picture is shown when the next
        // I or P picture arrives, or at the end.
        int nNext = 0;
        int nHeldAnchor = -1;
        for (size_t i = 0; i < m_vecPackets.size(); ++i)
        {
            SPacket& packet = m_vecPackets[i];
            if (packet.nPictType == 3)
                packet.nFrame = nNext++;
            else if (packet.nPictType == 1 || packet.nPictType == 2)
            {
                if (nHeldAnchor >= 0)
                    m_vecPackets[size_t(nHeldAnchor)].nFrame = nNext++;
                nHeldAnchor = int(i);
            }
        }
        if (nHeldAnchor >= 0)
            m_vecPackets[size_t(nHeldAnchor)].nFrame = nNext++;
        return;
    }

    std::unordered_set<int64_t> setPts;
    bool bTimestamps = !m_vecPackets.empty();
    for (const SPacket& packet : m_vecPackets)
    {
        if (packet.nPts == kNoTs || !setPts.insert(packet.nPts).second)
        {
            bTimestamps = false;
            break;
        }
    }
    std::vector<int> vecOrder(m_vecPackets.size());
    std::iota(vecOrder.begin(), vecOrder.end(), 0);
    if (bTimestamps)
        std::stable_sort(vecOrder.begin(), vecOrder.end(),
                         [this](int a, int b)
                         { return m_vecPackets[size_t(a)].nPts < m_vecPackets[size_t(b)].nPts; });
    for (size_t i = 0; i < vecOrder.size(); ++i)
        m_vecPackets[size_t(vecOrder[i])].nFrame = int(i);
}

void CFrameIndex::Finish()
{
    AssignPresentationOrder();

    // Nothing before the first key packet can be decoded, nor what is shown before it (the
    // leading pictures of an open group refer to a group that is not in the file).
    const auto itFirstKey = std::find_if(m_vecPackets.begin(), m_vecPackets.end(),
                                         [](const SPacket& p) { return p.bKey && p.nFrame >= 0; });
    const int nFirstKey = itFirstKey == m_vecPackets.end() ? int(m_vecPackets.size())
                                                           : int(itFirstKey - m_vecPackets.begin());
    const int nFirstShown =
        nFirstKey < int(m_vecPackets.size()) ? m_vecPackets[size_t(nFirstKey)].nFrame : 0;
    std::vector<std::pair<int, int>> vecShown; // (old presentation index, packet)
    for (size_t i = 0; i < m_vecPackets.size(); ++i)
    {
        SPacket& packet = m_vecPackets[i];
        if (int(i) < nFirstKey || packet.nFrame < nFirstShown || packet.bCorrupt)
            packet.nFrame = -1;
        if (packet.nFrame >= 0)
            vecShown.emplace_back(packet.nFrame, int(i));
    }
    std::sort(vecShown.begin(), vecShown.end());
    m_vecFramePacket.clear();
    for (const auto& [nOld, nPacket] : vecShown)
    {
        m_vecPackets[size_t(nPacket)].nFrame = int(m_vecFramePacket.size());
        m_vecFramePacket.push_back(nPacket);
    }

    m_vecKeys.clear();
    m_mapBytes.clear();
    for (size_t i = 0; i < m_vecPackets.size(); ++i)
    {
        const SPacket& packet = m_vecPackets[i];
        m_mapBytes.emplace(BytesKey(packet.nSize, packet.nHash), int(i));
        if (packet.bKey && packet.nFrame >= 0)
            m_vecKeys.push_back(int(i));
    }
}

int CFrameIndex::KeyPacketFor(int nFrame) const
{
    const int nPacket = PacketOfFrame(nFrame);
    auto it = std::upper_bound(m_vecKeys.begin(), m_vecKeys.end(), nPacket);
    while (it != m_vecKeys.begin())
    {
        --it;
        if (m_vecPackets[size_t(*it)].nFrame <= nFrame)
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
