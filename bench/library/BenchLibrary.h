/*
 * Fills a set with predictable folders, entries and thumbnails, so that the benchmarks sharing it
 * time the same data. Folders hang under the root node, and the set must already have one.
 */
#pragma once
// The library both library benchmarks time: nEntries entries with thumbnails, 100 a folder.
#include "CClipObj.h"
#include "CNodeObj.h"
#include "CSetObj.h"

inline void BuildLibrary(CSetObj* pSet, int nEntries)
{
    const int nPerFolder = 100;
    CNodeObj* pFolder = nullptr;
    for (int i = 0; i < nEntries; ++i)
    {
        // Entries 0, 100, 200 and so on open a new folder, so pFolder is set before its first use;
        // entry 250 lands in "Session 3".
        if (i % nPerFolder == 0)
        {
            pFolder = new CNodeObj;
            pFolder->SetName(QStringLiteral("Session %1").arg(i / nPerFolder + 1));
            pFolder->m_pParent = pSet->m_pRootNode;
            pSet->m_pRootNode->m_lstNodes.AddTail(pFolder);
        }
        auto* pClip = new CClipObj;
        const QString strName = QStringLiteral("holiday_%1").arg(i);
        pClip->SetName(strName);
        pClip->SetPath(pSet->m_strImageDir + '/' + strName + QStringLiteral(".jpg"));
        pClip->m_strSource = QStringLiteral("/home/user/Videos/holiday.mp4");
        pClip->m_nFrame = quint32(i * 25);
        const int nBytes = 40 + 80 * 60 * 3;
        auto* pThumb = new quint8[nBytes];
        for (int j = 0; j < nBytes; ++j)
            pThumb[j] = quint8(i + j);
        pClip->SetThumb(pThumb, 80, 60);
        pFolder->m_lstClips.AddTail(pClip);
    }
}
