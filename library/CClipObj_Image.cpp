#include "CClipObj.h"

#include <cstring>

const CImage& CClipObj::GetImage() const
{
    if (!m_bImageLoaded)
    {
        m_bImageLoaded = true;
        if (!m_strPath.isEmpty())
            m_Image.Load(m_strPath);
    }
    return m_Image;
}

CClipObj* CClipObj::Clone() const
{
    auto* pClone = new CClipObj;
    pClone->m_strSource = m_strSource;
    pClone->m_nFrame = m_nFrame;
    pClone->m_nSourceType = m_nSourceType;
    pClone->m_bSelected = m_bSelected;
    pClone->m_nOffset = m_nOffset;
    pClone->m_strName = m_strName;
    pClone->SetPath(m_strPath);
    // The clone is the preview's copy: it reads the file as it is on disk now.
    pClone->GetImage();
    if (m_pThumb && m_nThumbWidth > 0 && m_nThumbHeight > 0)
    {
        const size_t nBytes =
            kThumbHeaderBytes + size_t(m_nThumbWidth) * size_t(m_nThumbHeight) * 3;
        auto* pBlock = new quint8[nBytes];
        std::memcpy(pBlock, m_pThumb, nBytes);
        pClone->SetThumb(pBlock, m_nThumbWidth, m_nThumbHeight);
    }
    return pClone;
}
