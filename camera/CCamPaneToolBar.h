#pragma once

#include "CPaneToolBar.h"

#include <span>

// Command ids of the camera pane's toolbar (toolbar resources 323 and 324).
enum ECamCommand : int
{
    ID_CAM_FORMAT = 32808,
    ID_CAM_PROPERTY = 32809,
    ID_CAM_PREVIEW = 32810,
    ID_CAM_STOP = 32811,
    ID_CAM_GRAB = 32812,
    // After the five: the time-lapse toggle.
    ID_CAM_TIMEDGRAB = 32821,
};

// The buttons of a camera pane: Property, Format | Preview, Stop | Grab Image, then Timed Grab. The
// owning pane connects the actions and sets their enable state. User-interface thread only.
class CCamPaneToolBar : public CPaneToolBar
{
    Q_OBJECT

public:
    explicit CCamPaneToolBar(QWidget* pParent = nullptr);

    // In button order; the same as a bar's GetCommandIds, for callers without a bar.
    static std::span<const int> GetCommandIds();
};
