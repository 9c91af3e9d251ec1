/*
 * Reads from each compressed packet what is needed to put its picture in presentation order,
 * without decoding it. The constructor picks a method by codec: MPEG-1/2 and MPEG-4 Part 2 give
 * coding types from their picture headers, H.264 and HEVC give an order count through libavcodec's
 * parser, and other codecs give an empty result. Read must see the packets in decode order,
 * because a held-back MPEG-4 picture and the count of order restarts carry over from one packet to
 * the next.
 */
#include "CPictureOrder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace
{
// MSB-first reader over a byte range; reads past the end give zeros.
class CBitReader
{
public:
    CBitReader(const uint8_t* pData, int nSize) : m_pData(pData), m_nBits(int64_t(nSize) * 8) {}
    unsigned Read(int nCount)
    {
        unsigned nValue = 0;
        for (int i = 0; i < nCount; ++i, ++m_nPos)
        {
            const unsigned nBit =
                m_nPos < m_nBits ? (m_pData[m_nPos >> 3] >> (7 - (m_nPos & 7))) & 1 : 0;
            nValue = (nValue << 1) | nBit;
        }
        return nValue;
    }
    // Already true once the last bit has been read, not only after a read past it.
    bool AtEnd() const { return m_nPos >= m_nBits; }

private:
    const uint8_t* m_pData;
    int64_t m_nBits;
    int64_t m_nPos = 0;
};

// The offset of the byte after the next 00 00 01 at or after nFrom, or -1.
int NextStartCode(const uint8_t* pData, int nSize, int nFrom)
{
    // The result can equal nSize when a start code ends the data, so callers check it before
    // reading the byte there.
    for (int i = nFrom; i + 3 <= nSize; ++i)
    {
        if (pData[i] == 0 && pData[i + 1] == 0 && pData[i + 2] == 1)
            return i + 3;
    }
    return -1;
}

int Mpeg12PictureType(const uint8_t* pData, int nSize)
{
    // picture_start_code 00 00 01 00, then temporal_reference (10 bits), coding type (3 bits)
    for (int i = NextStartCode(pData, nSize, 0); i >= 0 && i + 2 < nSize;
         i = NextStartCode(pData, nSize, i))
    {
        // The 10 bits of temporal_reference fill the next byte and the top two bits of the one
        // after, which leaves the type in bits 5 to 3. A byte of 0x10 gives 2, a P picture.
        if (pData[i] == 0)
            return (pData[i + 2] >> 3) & 7;
    }
    return 0;
}
} // namespace

CPictureOrder::CPictureOrder(const AVCodecParameters* pParams)
{
    switch (pParams->codec_id)
    {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
        m_eKind = EKind::Mpeg12;
        return;
    case AV_CODEC_ID_MPEG4:
        m_eKind = EKind::Mpeg4;
        if (pParams->extradata)
            ReadMpeg4Vol(pParams->extradata, pParams->extradata_size);
        return;
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
        break;
    default:
        return;
    }
    // When any step of this setup fails the kind stays None, so Read never reaches ReadPoc with a
    // missing parser. The destructor frees whatever was created.
    m_pParser = av_parser_init(pParams->codec_id);
    m_pParserCodec = avcodec_alloc_context3(nullptr);
    if (!m_pParser || !m_pParserCodec || avcodec_parameters_to_context(m_pParserCodec, pParams) < 0)
        return;
    // Each packet is taken as a whole picture, so the parser need not wait for the next one to
    // find where it ends.
    m_pParser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    m_eKind = pParams->codec_id == AV_CODEC_ID_H264 ? EKind::H264 : EKind::Hevc;
    // Length-prefixed NAL units (MP4, Matroska) have a configuration record as extradata.
    const uint8_t* pExtra = pParams->extradata;
    // A configuration record starts with version 1, while start-code extradata starts with a zero
    // byte. The low two bits of the length field hold the prefix size minus one, so 3 means four
    // bytes.
    if (pExtra && pParams->extradata_size >= 7 && pExtra[0] == 1)
    {
        if (m_eKind == EKind::H264)
            m_nNalLengthSize = (pExtra[4] & 3) + 1;
        else if (pParams->extradata_size >= 23)
            m_nNalLengthSize = (pExtra[21] & 3) + 1;
    }
}

CPictureOrder::~CPictureOrder()
{
    av_parser_close(m_pParser);
    avcodec_free_context(&m_pParserCodec);
}

CPictureOrder::SPicture CPictureOrder::Read(const AVPacket* pPacket)
{
    switch (m_eKind)
    {
    case EKind::Mpeg12:
    {
        SPicture picture;
        picture.nPictType = Mpeg12PictureType(pPacket->data, pPacket->size);
        return picture;
    }
    case EKind::Mpeg4:
        return ReadMpeg4(pPacket->data, pPacket->size);
    case EKind::H264:
    case EKind::Hevc:
        return ReadPoc(pPacket);
    case EKind::None:
        break;
    }
    return SPicture{};
}

void CPictureOrder::ReadMpeg4Vol(const uint8_t* pData, int nSize)
{
    // video_object_layer header up to vop_time_increment_resolution.
    for (int i = NextStartCode(pData, nSize, 0); i >= 0 && i < nSize;
         i = NextStartCode(pData, nSize, i))
    {
        // Start codes 0x20 to 0x2f introduce a video object layer; other headers are passed over.
        if ((pData[i] & 0xf0) != 0x20)
            continue;
        CBitReader bits(pData + i + 1, nSize - i - 1);
        bits.Read(1 + 8); // random_accessible_vol, video_object_type_indication
        unsigned nVerId = 1;
        if (bits.Read(1))
        {
            nVerId = bits.Read(4);
            bits.Read(3);
        }
        if (bits.Read(4) == 15) // extended pixel aspect
            bits.Read(16);
        if (bits.Read(1)) // vol_control_parameters
        {
            bits.Read(2 + 1);
            // These 79 bits are only skipped: the older ones are shifted out of the result, and
            // just the position matters.
            if (bits.Read(1)) // vbv_parameters
                bits.Read(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
        }
        const unsigned nShape = bits.Read(2);
        if (nShape == 3 && nVerId != 1)
            bits.Read(4);
        bits.Read(1);
        const unsigned nResolution = bits.Read(16);
        // A header that runs out here leaves the width learnt earlier unchanged.
        if (bits.AtEnd() || nResolution == 0)
            return;
        // Finds the smallest width, at least one bit, that holds 0 to nResolution - 1: a
        // resolution of 25 takes 5 bits, since 16 is too few and 32 is enough.
        int nBits = 1;
        while (nBits < 16 && (1u << nBits) < nResolution)
            ++nBits;
        m_nTimeIncrementBits = nBits;
        return;
    }
}

std::vector<CPictureOrder::SVop> CPictureOrder::Mpeg4Vops(const uint8_t* pData, int nSize) const
{
    std::vector<SVop> vecVops;
    for (int i = NextStartCode(pData, nSize, 0); i >= 0 && i < nSize;
         i = NextStartCode(pData, nSize, i))
    {
        if (pData[i] != 0xb6)
            continue;
        CBitReader bits(pData + i + 1, nSize - i - 1);
        SVop vop;
        const unsigned nCoding = bits.Read(2);
        // The coded values 0, 1, 2, 3 (I, P, B, S) become 1, 2, 3, 2.
        vop.nType = nCoding == 0 ? 1 : nCoding == 2 ? 3 : 2;
        // Without the width of the time increment the coded flag cannot be located, so the picture
        // keeps its default of coded.
        if (m_nTimeIncrementBits > 0)
        {
            int nGuard = 0;
            while (bits.Read(1) && ++nGuard < 64) // modulo_time_base
            {
            }
            bits.Read(1 + m_nTimeIncrementBits + 1);
            // A header cut short counts as coded, so damaged data is not taken for a placeholder.
            vop.bCoded = bits.Read(1) != 0 || bits.AtEnd();
        }
        vecVops.push_back(vop);
    }
    return vecVops;
}

CPictureOrder::SPicture CPictureOrder::ReadMpeg4(const uint8_t* pData, int nSize)
{
    // A layer header may come inside the packet, and Mpeg4Vops needs its width to find the coded
    // flags.
    ReadMpeg4Vol(pData, nSize);
    const std::vector<SVop> vecVops = Mpeg4Vops(pData, nSize);
    SPicture picture;
    // Describes this packet's own first picture, even where nPictType below is that of the picture
    // held from the previous packet.
    picture.bIntra = !vecVops.empty() && vecVops.front().nType == 1 && vecVops.front().bCoded;
    // The decoder of a packed stream gives out the picture held back from the last packet in
    // place of this packet's, then holds back this packet's first picture if it is I or B (the
    // placeholder's own header is dropped). Otherwise it decodes the first picture and holds
    // back an I or B picture that follows it in the packet.
    const auto Held = [](const SVop& vop)
    { return vop.bCoded && (vop.nType == 1 || vop.nType == 3); };
    // For a packet with P and B followed by a placeholder, the first call returns type 2 and keeps
    // 3; the second comes here, returns 3 and clears the held type.
    if (m_nPackedType != 0)
    {
        picture.nPictType = m_nPackedType;
        m_nPackedType = !vecVops.empty() && Held(vecVops.front()) ? vecVops.front().nType : 0;
        picture.bHoldsPicture = m_nPackedType != 0;
        return picture;
    }
    if (vecVops.empty() || !vecVops.front().bCoded)
    {
        picture.bPlaceholder = true;
        return picture;
    }
    picture.nPictType = vecVops.front().nType;
    if (vecVops.size() > 1 && Held(vecVops[1]))
        m_nPackedType = vecVops[1].nType;
    picture.bHoldsPicture = m_nPackedType != 0;
    return picture;
}

bool CPictureOrder::RestartsOrder(const uint8_t* pData, int nSize) const
{
    // The first picture NAL unit of the packet says whether it restarts the order count.
    int i = 0;
    while (i < nSize)
    {
        int nNal = -1;
        int nNext = nSize;
        if (m_nNalLengthSize > 0)
        {
            if (i + m_nNalLengthSize > nSize)
                return false;
            int64_t nLength = 0;
            for (int k = 0; k < m_nNalLengthSize; ++k)
                nLength = (nLength << 8) | pData[i + k];
            nNal = i + m_nNalLengthSize;
            // The sum is made in 64 bits, so a four-byte length cannot overflow it, and a length
            // beyond the packet is cut to its end.
            nNext = int(std::min<int64_t>(nSize, nNal + nLength));
        }
        else
        {
            nNal = NextStartCode(pData, nSize, i);
            if (nNal < 0)
                return false;
            // The end of this unit is not known, so the next search starts at its header byte.
            nNext = nNal;
        }
        if (nNal >= nSize)
            return false;
        if (m_eKind == EKind::H264)
        {
            // Types 1 to 5 carry slice data and 5 is an IDR picture. Parameter sets and other
            // units ahead of the first slice are passed over.
            const int nType = pData[nNal] & 0x1f;
            if (nType >= 1 && nType <= 5)
                return nType == 5;
        }
        else
        {
            const int nType = (pData[nNal] >> 1) & 0x3f;
            if (nType <= 31)
                return nType >= 16 && nType <= 20; // BLA, IDR
        }
        if (nNext <= i)
            return false;
        i = nNext;
    }
    return false;
}

CPictureOrder::SPicture CPictureOrder::ReadPoc(const AVPacket* pPacket)
{
    SPicture picture;
    uint8_t* pOut = nullptr;
    int nOutSize = 0;
    // This marks the number as unset, so a packet from which the parser gets no count is told
    // apart from one whose count is 0.
    m_pParser->output_picture_number = INT32_MIN;
    av_parser_parse2(m_pParser, m_pParserCodec, &pOut, &nOutSize, pPacket->data, pPacket->size,
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
    // Counted before the order is computed, because the restarting picture itself belongs to the
    // new period.
    if (RestartsOrder(pPacket->data, pPacket->size))
        ++m_nPeriod;
    // Periods lie 2^33 apart, more than the whole 32-bit range of counts, so they cannot overlap:
    // a count of 40 in period 0 stays below a count of 0 in period 1, which becomes 8589934592.
    if (m_pParser->output_picture_number != INT32_MIN)
        picture.nOrder = m_nPeriod * (int64_t(1) << 33) + m_pParser->output_picture_number;
    return picture;
}
