#pragma once

class CClipObj;

// Receives an entry to preview (the main frame implements it). Called on the user-interface
// thread; the entry stays owned by its folder, so the receiver copies what it keeps.
class CPreviewTarget
{
public:
    virtual ~CPreviewTarget() = default;
    virtual void OnPreviewClip(CClipObj* pClip) = 0;
};
