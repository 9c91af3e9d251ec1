#include "CClipObj.h"

#include "CArchive.h"

#include <atomic>

namespace
{
// Entries are made on the user-interface thread and on grab threads.
std::atomic<quint64> s_nNextSerial{1};
} // namespace

CClipObj::CClipObj()
    : m_nFrame(0), m_nSourceType(0), m_bSelected(0), m_nOffset(4), m_pThumb(nullptr),
      m_nThumbWidth(0), m_nThumbHeight(0),
      m_nSerial(s_nNextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

CClipObj::~CClipObj() = default;

CClipObj* CClipObj::CopyForSave() const
{
    auto* pCopy = new CClipObj;
    pCopy->m_strSource = m_strSource;
    pCopy->m_nFrame = m_nFrame;
    pCopy->m_nSourceType = m_nSourceType;
    pCopy->m_strName = m_strName;
    pCopy->m_strPath = m_strPath;
    pCopy->m_spThumb = m_spThumb;
    pCopy->m_pThumb = m_pThumb;
    pCopy->m_nThumbWidth = m_nThumbWidth;
    pCopy->m_nThumbHeight = m_nThumbHeight;
    return pCopy;
}

void CClipObj::SetPath(const QString& strPath)
{
    m_strPath = strPath;
    m_Image = CImage();
    m_bImageLoaded = false;
}

void CClipObj::SetThumb(quint8* pBlock, int nWidth, int nHeight)
{
    if (pBlock && nWidth > 0 && nHeight > 0)
    {
        m_spThumb.reset(pBlock);
        m_pThumb = pBlock;
        m_nThumbWidth = nWidth;
        m_nThumbHeight = nHeight;
        return;
    }
    delete[] pBlock;
    m_spThumb.reset();
    m_pThumb = nullptr;
    m_nThumbWidth = 0;
    m_nThumbHeight = 0;
}

void CClipObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Width and height say whether a block follows, so they are written from the block
        // itself: a record can never announce a block it lacks.
        const bool bThumb = m_pThumb && m_nThumbWidth > 0 && m_nThumbHeight > 0;
        ar.WriteString(m_strPath);
        ar.WriteString(m_strSource);
        ar.WriteString(m_strName);
        ar.WriteInt32(m_nSourceType);
        ar.WriteUInt32(m_nFrame);
        ar.WriteInt32(bThumb ? m_nThumbWidth : 0);
        ar.WriteInt32(bThumb ? m_nThumbHeight : 0);
        if (bThumb)
            ar.WriteBytes(m_pThumb, kThumbHeaderBytes + qint64(m_nThumbWidth) * m_nThumbHeight * 3);
        return;
    }

    const QString strPath = ar.ReadString();
    m_strSource = ar.ReadString();
    m_strName = ar.ReadString();
    m_nSourceType = ar.ReadInt32();
    m_nFrame = ar.ReadUInt32();
    SetPath(strPath);
    const qint32 nWidth = ar.ReadInt32();
    const qint32 nHeight = ar.ReadInt32();
    SetThumb(nullptr, 0, 0);
    if (!ar.IsOK() || nWidth <= 0 || nHeight <= 0)
        return;
    // Bound the block by the bytes left before multiplying out, so neither the product
    // overflows nor a damaged size allocates more than the file holds.
    const qint64 nRowBytes = qint64(nWidth) * 3;
    if (nHeight > (ar.BytesLeft() - kThumbHeaderBytes) / nRowBytes)
    {
        ar.Fail(QStringLiteral("a %1 x %2 thumbnail does not fit in the %3 bytes left")
                    .arg(nWidth)
                    .arg(nHeight)
                    .arg(ar.BytesLeft()));
        return;
    }
    const qint64 nBytes = kThumbHeaderBytes + nRowBytes * nHeight;
    auto* pBlock = new quint8[nBytes];
    if (!ar.ReadBytes(pBlock, nBytes))
    {
        delete[] pBlock;
        return;
    }
    SetThumb(pBlock, nWidth, nHeight);
}
