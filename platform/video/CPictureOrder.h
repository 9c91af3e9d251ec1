#pragma once

#include <cstdint>
#include <vector>

struct AVCodecParameters;
struct AVCodecParserContext;
struct AVCodecContext;
struct AVPacket;

// What the bitstream of one video packet says about the picture it yields, for files whose
// container gives no presentation time on every packet (AVI with B-frames, elementary streams)
// or repeats one (some Matroska files). Read in decode order during the index pass; one object
// per stream, used on the thread that builds the index.
class CPictureOrder
{
public:
    struct SPicture
    {
        // Coding type of the picture the packet yields (1 I, 2 P, 3 B; S-VOPs count as P), for
        // the MPEG-1/2/4 Part 2 rule "B pictures are shown at once, anchors when the next anchor
        // comes"; 0 when not known.
        int nPictType = 0;
        // A not-coded placeholder (packed B-frames, dropped frames): no picture of its own.
        bool bPlaceholder = false;
        // MPEG-4 Part 2 only: the packet begins with an intra picture (the demuxer's key flag is
        // not trusted there: placeholders are flagged too).
        bool bIntra = false;
        // MPEG-4 Part 2 packed streams: a picture in this packet is held back for the next one,
        // so the packet must reach the decoder in full even when its own picture is skipped.
        bool bHoldsPicture = false;
        // H.264/HEVC: picture order count, made monotonic over the file by counting the
        // pictures that restart it (IDR, BLA); INT64_MIN when unknown.
        int64_t nOrder = INT64_MIN;
    };

    explicit CPictureOrder(const AVCodecParameters* pParams);
    ~CPictureOrder();
    CPictureOrder(const CPictureOrder&) = delete;
    CPictureOrder& operator=(const CPictureOrder&) = delete;

    bool UsesPictureTypes() const { return m_eKind == EKind::Mpeg12 || m_eKind == EKind::Mpeg4; }
    bool IsMpeg4() const { return m_eKind == EKind::Mpeg4; }

    SPicture Read(const AVPacket* pPacket);

private:
    enum class EKind
    {
        None,
        Mpeg12,
        Mpeg4,
        H264,
        Hevc,
    };
    struct SVop
    {
        int nType = 0; // 1 I, 2 P, 3 B
        bool bCoded = true;
    };

    SPicture ReadMpeg4(const uint8_t* pData, int nSize);
    void ReadMpeg4Vol(const uint8_t* pData, int nSize);
    std::vector<SVop> Mpeg4Vops(const uint8_t* pData, int nSize) const;
    SPicture ReadPoc(const AVPacket* pPacket);
    bool RestartsOrder(const uint8_t* pData, int nSize) const;

    EKind m_eKind = EKind::None;
    AVCodecParserContext* m_pParser = nullptr;
    AVCodecContext* m_pParserCodec = nullptr;
    // MPEG-4 Part 2: bits of vop_time_increment (0 until a VOL header was seen), and the
    // second picture of a packed packet, which the decoder gives out for the next packet.
    int m_nTimeIncrementBits = 0;
    int m_nPackedType = 0;
    // H.264/HEVC: length prefix size of length-prefixed NAL units (0: start codes), and the
    // order periods started so far.
    int m_nNalLengthSize = 0;
    int64_t m_nPeriod = 0;
};
