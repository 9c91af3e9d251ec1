#pragma once

#include "CObject.h"

struct CMyListNode;
// Opaque place in a CMyList; null is "no element" (past the tail or not found).
using POSITION = CMyListNode*;

// Owning list of heap-allocated CObject pointers. Elements are deleted only by DeleteAll and
// DeleteAt (and by the destructor for what is still listed); RemoveAt only unlinks.
class CMyList
{
public:
    CMyList() = default;
    CMyList(const CMyList&) = delete;
    CMyList& operator=(const CMyList&) = delete;
    virtual ~CMyList();

    POSITION AddTail(CObject* pObj);
    POSITION FindIndex(int nIndex) const;
    POSITION Find(const CObject* pObj) const;
    void RemoveAt(POSITION pos);
    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    POSITION GetHeadPosition() const { return m_pHead; }
    POSITION GetTailPosition() const { return m_pTail; }
    CObject* GetAt(POSITION pos) const;
    // Returns the element at pos and moves pos to the next one (null after the tail).
    CObject* GetNext(POSITION& pos) const;

    template <class T> T* GetAtAs(POSITION pos) const { return static_cast<T*>(GetAt(pos)); }
    template <class T> T* GetNextAs(POSITION& pos) const { return static_cast<T*>(GetNext(pos)); }
    template <class T> T* GetAtIndex(int nIndex) const
    {
        POSITION pos = FindIndex(nIndex);
        return pos ? static_cast<T*>(GetAt(pos)) : nullptr;
    }

    virtual void DeleteAll();
    virtual void DeleteAt(POSITION pos);

private:
    CMyListNode* m_pHead = nullptr;
    CMyListNode* m_pTail = nullptr;
    int m_nCount = 0;
};
