#pragma once

#include <QString>

// What the camera pane says about a channel fault of the capture library
// (CCapBase::GetChanFault): the reason in the user's words.
class CCamFault
{
public:
    // "in use by another program", "disconnected", "format not supported", or the system's
    // text for another error; empty for 0.
    static QString Reason(int nFault);
    // The picture area's text: the channel name, the reason and what to do.
    static QString Message(const QString& strChanName, int nFault);
};
