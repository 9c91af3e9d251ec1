#pragma once

// Base of every object a CMyList owns: the list deletes its elements through this destructor.
class CObject
{
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;
};
