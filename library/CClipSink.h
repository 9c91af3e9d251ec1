#pragma once

#include <QString>

class CClipObj;

// Where the grab store hands a finished grab: the main frame implements it and files the
// entry into the selected folder of the active library window (or the root folder).
// Both calls arrive on the user-interface thread; the grab store marshals calls from other
// threads and blocks the caller until the call has returned (the full contract is in
// CGrabStore.h).
class CClipSink
{
public:
    virtual ~CClipSink() = default;
    // Ownership of pClip passes to the sink.
    virtual void OnAddClip(CClipObj* pClip) = 0;
    // A grab made no entry; strReason is for the status bar.
    virtual void OnGrabFailed(const QString& strReason) = 0;
};
