/*
 * Keeps CObject pointers in insertion order in a doubly linked list whose nodes are themselves the
 * POSITION handles callers hold. A handle stays usable while other elements come and go and dies
 * with its own node. Unlinking is separate from deleting an element, so DeleteAt is built on
 * RemoveAt.
 */
#include "CMyList.h"

struct CMyListNode
{
    CObject* pObj;
    CMyListNode* pPrev;
    CMyListNode* pNext;
};

CMyList::~CMyList()
{
    // A virtual call from a destructor stays in this class, so a derived DeleteAll does not run
    // here.
    DeleteAll();
}

POSITION CMyList::AddTail(CObject* pObj)
{
    auto* pNode = new CMyListNode{pObj, m_pTail, nullptr};
    if (m_pTail)
        m_pTail->pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    ++m_nCount;
    return pNode;
}

POSITION CMyList::FindIndex(int nIndex) const
{
    // With three elements, 0 to 2 pass and index 2 takes two steps from the head.
    if (nIndex < 0 || nIndex >= m_nCount)
        return nullptr;
    CMyListNode* pNode = m_pHead;
    while (nIndex-- > 0)
        pNode = pNode->pNext;
    return pNode;
}

POSITION CMyList::Find(const CObject* pObj) const
{
    for (CMyListNode* pNode = m_pHead; pNode; pNode = pNode->pNext)
        if (pNode->pObj == pObj)
            return pNode;
    return nullptr;
}

void CMyList::RemoveAt(POSITION pos)
{
    if (!pos)
        return;
    (pos->pPrev ? pos->pPrev->pNext : m_pHead) = pos->pNext;
    (pos->pNext ? pos->pNext->pPrev : m_pTail) = pos->pPrev;
    delete pos;
    --m_nCount;
}

CObject* CMyList::GetAt(POSITION pos) const
{
    return pos ? pos->pObj : nullptr;
}

CObject* CMyList::GetNext(POSITION& pos) const
{
    // pos must not be null here, unlike in GetAt.
    CObject* pObj = pos->pObj;
    pos = pos->pNext;
    return pObj;
}

void CMyList::DeleteAll()
{
    // Unlink first so an element's destructor never sees itself still listed.
    CMyListNode* pNode = m_pHead;
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    while (pNode)
    {
        CMyListNode* pNext = pNode->pNext;
        delete pNode->pObj;
        delete pNode;
        pNode = pNext;
    }
}

void CMyList::DeleteAt(POSITION pos)
{
    if (!pos)
        return;
    CObject* pObj = pos->pObj;
    RemoveAt(pos);
    delete pObj;
}
