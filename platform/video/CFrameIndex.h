#pragma once

#include <QtGlobal>

#include <cstdint>
#include <unordered_map>
#include <vector>

struct AVPacket;

// The video packets of one file in decode order, built by one demux pass when the file is
// opened, with the presentation order worked out from the packets themselves rather than from
// seeking by timestamp (MPEG program streams carry a time stamp on only some of their frames).
// Frame n is the n-th decodable frame in presentation order. Immutable after Finish, so it is
// read from any thread without locks.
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
        bool bCorrupt = false; // cut short as the demuxer read it: not a frame
        int nPictType = 0;     // MPEG-1/2 picture coding type (1 I, 2 P, 3 B), 0 elsewhere
        int nFrame = -1;       // presentation index; -1 for a packet that yields no frame
    };

    // Demux pass, in decode order. bMpegVideo: the stream is MPEG-1 or MPEG-2 video.
    void AddPacket(const AVPacket* pPacket, bool bMpegVideo);
    // Orders the frames, drops what precedes the first key frame, numbers the frames 0..N-1.
    void Finish();

    int GetFrameCount() const { return int(m_vecFramePacket.size()); }
    int GetPacketCount() const { return int(m_vecPackets.size()); }
    const SPacket& GetPacket(int nPacket) const { return m_vecPackets[size_t(nPacket)]; }
    int PacketOfFrame(int nFrame) const { return m_vecFramePacket[size_t(nFrame)]; }

    // The key packet to start decoding from for nFrame: the last key packet, in decode order
    // at or before the frame's packet, that is itself shown at or before nFrame (so the frame
    // depends on nothing before it).
    int KeyPacketFor(int nFrame) const;
    // The key packet before nKeyPacket, or -1.
    int PreviousKey(int nKeyPacket) const;
    // The packet with these bytes nearest to nNear, or -1. nPos is checked when both are known.
    int FindPacket(int64_t nPos, int nSize, quint32 nHash, int nNear) const;

    static quint32 HashPacket(const uint8_t* pData, int nSize);

private:
    void AssignPresentationOrder();
    static int MpegPictureType(const uint8_t* pData, int nSize);

    std::vector<SPacket> m_vecPackets;
    std::vector<int> m_vecFramePacket;                // frame -> packet
    std::vector<int> m_vecKeys;                       // key packets in decode order
    std::unordered_multimap<quint64, int> m_mapBytes; // (size, hash) -> packet
    // MPEG-1/2: reference pictures are shown when the next one arrives; otherwise by distinct
    // presentation time stamps, or failing those in decode order.
    bool m_bPictureTypeOrder = false;
};
