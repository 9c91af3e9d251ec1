/*
 * Gives the tests two independent views of a library: a tree built with AddNode and AddClip, and
 * the bytes it should become, put together from Hex and WideShort without going through CArchive.
 * A test builds a tree, saves and loads it, and hands both trees to ExpectSameTree, which walks
 * them in step and passes each pair of entries to ExpectSameClip. The helpers allocate folders,
 * entries and thumbnails with new and hand them to the list or entry that receives them, so the
 * returned pointers are only borrowed.
 */
#pragma once

#include "CClipObj.h"
#include "CNodeObj.h"
#include "CSetObj.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Helpers shared by the library tests: building trees, comparing them, file bytes.

inline QByteArray Hex(const char* pszHex)
{
    return QByteArray::fromHex(pszHex);
}

// UTF-16LE code units, spelled out independently of the archive.
inline QByteArray Utf16Le(const QString& str)
{
    QByteArray bytes;
    for (QChar ch : str)
    {
        // Low byte first: U+20AC gives AC 20. A character outside the Basic Multilingual Plane is
        // two QChars and so gives four bytes.
        bytes += char(ch.unicode() & 0xFF);
        bytes += char(ch.unicode() >> 8);
    }
    return bytes;
}

inline QByteArray LE32(quint32 n)
{
    // The shifts make the result independent of the host's byte order: 300 gives 2C 01 00 00.
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((n >> (8 * i)) & 0xFF);
    return bytes;
}

// The wide string form, for names shorter than 255 code units.
inline QByteArray WideShort(const QString& str)
{
    // A length byte of FF announces the 16-bit form, so 254 is the longest name that fits here.
    Q_ASSERT(str.size() < 255);
    return Hex("FFFEFF") + char(str.size()) + Utf16Le(str);
}

inline QByteArray ReadAll(const QString& strPath)
{
    // A file that cannot be opened and an empty one both give an empty array.
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A thumbnail block whose every byte depends on nSeed and its offset.
inline quint8* MakeThumb(int nWidth, int nHeight, int nSeed)
{
    // 40 bytes plus 3 per pixel, rows unpadded: 80 x 60 gives 14440.
    const int nBytes = 40 + nWidth * nHeight * 3;
    auto* pBlock = new quint8[nBytes];
    for (int i = 0; i < nBytes; ++i)
        pBlock[i] = quint8(i * 7 + nSeed * 31);
    return pBlock;
}

inline CClipObj* AddClip(CNodeObj* pNode, const QString& strPath, const QString& strName,
                         int nThumbWidth = 0, int nThumbHeight = 0, int nSeed = 0)
{
    auto* pClip = new CClipObj;
    pClip->SetPath(strPath);
    pClip->SetName(strName);
    if (nThumbWidth > 0)
        pClip->SetThumb(MakeThumb(nThumbWidth, nThumbHeight, nSeed), nThumbWidth, nThumbHeight);
    pNode->m_lstClips.AddTail(pClip);
    return pClip;
}

inline CNodeObj* AddNode(CNodeObj* pParent, const QString& strName)
{
    auto* pNode = new CNodeObj;
    pNode->SetName(strName);
    pNode->m_pParent = pParent;
    pParent->m_lstNodes.AddTail(pNode);
    return pNode;
}

inline void ExpectSameClip(const CClipObj* pA, const CClipObj* pB)
{
    EXPECT_EQ(pA->m_strPath, pB->m_strPath);
    EXPECT_EQ(pA->m_strSource, pB->m_strSource);
    EXPECT_EQ(pA->m_strName, pB->m_strName);
    EXPECT_EQ(pA->m_nSourceType, pB->m_nSourceType);
    EXPECT_EQ(pA->m_nFrame, pB->m_nFrame);
    EXPECT_EQ(pA->m_nThumbWidth, pB->m_nThumbWidth);
    EXPECT_EQ(pA->m_nThumbHeight, pB->m_nThumbHeight);
    // Stops here when only one side has a block, so memcmp never gets a null pointer.
    ASSERT_EQ(pA->m_pThumb == nullptr, pB->m_pThumb == nullptr);
    if (pA->m_pThumb)
    {
        const int nBytes = 40 + pA->m_nThumbWidth * pA->m_nThumbHeight * 3;
        EXPECT_EQ(0, memcmp(pA->m_pThumb, pB->m_pThumb, nBytes));
    }
}

// Same names, order, nesting, parents and entries.
inline void ExpectSameTree(const CNodeObj* pA, const CNodeObj* pB)
{
    EXPECT_EQ(pA->GetName(), pB->GetName());
    // The loops index both trees by pA's counts, so the counts must match first.
    ASSERT_EQ(pA->m_lstNodes.GetCount(), pB->m_lstNodes.GetCount()) << pA->GetName().toStdString();
    ASSERT_EQ(pA->m_lstClips.GetCount(), pB->m_lstClips.GetCount()) << pA->GetName().toStdString();
    for (int i = 0; i < pA->m_lstNodes.GetCount(); ++i)
    {
        const auto* pChildB = pB->m_lstNodes.GetAtIndex<CNodeObj>(i);
        EXPECT_EQ(pChildB->m_pParent, pB);
        ExpectSameTree(pA->m_lstNodes.GetAtIndex<CNodeObj>(i), pChildB);
    }
    for (int i = 0; i < pA->m_lstClips.GetCount(); ++i)
        ExpectSameClip(pA->m_lstClips.GetAtIndex<CClipObj>(i),
                       pB->m_lstClips.GetAtIndex<CClipObj>(i));
}
