#pragma once

#include "CPictureOrder.h"

#include <QtGlobal>

#include <cstdint>
#include <unordered_map>
#include <vector>

struct AVPacket;

// The video packets of one file in decode order, built by one demux pass when the file is
// opened, with the presentation order worked out from the packets themselves rather than from
// seeking by timestamp: from distinct presentation time stamps where the container gives one on
// every packet, else from the bitstream (coding types, picture order counts), else decode
// order. Frame n is the n-th decodable frame in presentation order. Immutable after Finish, so
// it is read from any thread without locks.
class CFrameIndex
{
public:
    struct SPacket
    {
        int64_t nPos = -1; // byte position reported by the demuxer
        int64_t nPts = 0;  // demuxer time stamps in stream time base, INT64_MIN if unset
        int64_t nDts = 0;
        int nSize = 0;
        quint32 nHash = 0;     // of the packet's bytes, to recognise it again after a seek
        bool bKey = false;     // decoding can start here
        bool bCorrupt = false; // cut short as the demuxer read it: never a key
        bool bDiscard = false; // decoded but not shown (before an edit list's start)
        CPictureOrder::SPicture picture;
        int nRank = -1;     // place among all pictures decoded, shown or not; -1: yields none
        int nFrame = -1;    // presentation index; -1 for a packet that yields no frame
        int nSyncFrame = 0; // key packets: the first frame shown at or after this picture
    };

    // How the coding types of CPictureOrder are used.
    enum class ETypeRule
    {
        Never,
        Always,         // MPEG-1/2: their program streams stamp only some pictures
        WhenStampsFail, // MPEG-4 Part 2
    };
    void SetTypeRule(ETypeRule eRule) { m_eTypeRule = eRule; }
    // Demux pass, in decode order, with what the bitstream says about the packet.
    void AddPacket(const AVPacket* pPacket, const CPictureOrder::SPicture& picture);
    // Orders the frames, drops what precedes the first key frame, numbers the frames 0..N-1.
    void Finish();

    int GetFrameCount() const { return int(m_vecFramePacket.size()); }
    int GetPacketCount() const { return int(m_vecPackets.size()); }
    const SPacket& GetPacket(int nPacket) const { return m_vecPackets[size_t(nPacket)]; }
    int PacketOfFrame(int nFrame) const { return m_vecFramePacket[size_t(nFrame)]; }
    // Where the presentation order came from (for diagnostics and the tests).
    enum class EOrderSource
    {
        Stamps,
        PictureTypes,
        PictureOrderCount,
        DecodeOrder,
    };
    EOrderSource GetOrderSource() const { return m_eOrderSource; }

    // The key packet to start decoding from for nFrame: the last key packet, in decode order
    // at or before the frame's packet, that is itself decoded as a picture placed at or before
    // nFrame (so the frame depends on nothing before it). A key packet that is not shown (cut
    // off by an edit list) still counts.
    int KeyPacketFor(int nFrame) const;
    // The frame that key packet shows: where decoding for nFrame starts.
    int KeyFrameFor(int nFrame) const { return GetPacket(KeyPacketFor(nFrame)).nSyncFrame; }
    // The key packet before nKeyPacket, or -1.
    int PreviousKey(int nKeyPacket) const;
    // The packet with these bytes nearest to nNear, or -1. nPos is checked when both are known.
    int FindPacket(int64_t nPos, int nSize, quint32 nHash, int nNear) const;

    static quint32 HashPacket(const uint8_t* pData, int nSize);

private:
    void AssignRanks();
    bool RankByPictureTypes();
    bool RankByStamps();
    bool RankByOrderCount();
    bool StampsAgreeWithBitstream();

    std::vector<SPacket> m_vecPackets;
    std::vector<int> m_vecFramePacket;                // frame -> packet
    std::vector<int> m_vecKeys;                       // key packets in decode order
    std::unordered_multimap<quint64, int> m_mapBytes; // (size, hash) -> packet
    ETypeRule m_eTypeRule = ETypeRule::Never;
    EOrderSource m_eOrderSource = EOrderSource::DecodeOrder;
};
