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
    CClipObj* pClone = CopyForSave();
    pClone->m_bSelected = m_bSelected;
    pClone->m_nOffset = m_nOffset;
    // The clone is the preview's copy: it reads the file as it is on disk now.
    pClone->GetImage();
    // The preview's copy owns its thumbnail block.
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
