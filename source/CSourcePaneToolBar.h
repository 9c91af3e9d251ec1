#pragma once

#include "CPaneToolBar.h"

// Command ids of the source pane's toolbar (toolbar resource 317).
enum ESourceCommand : int
{
    ID_SOURCE_PLAY = 32772,
    ID_SOURCE_OPEN = 32773,
    ID_SOURCE_STOP = 32774,
    ID_SOURCE_PAUSE = 32775,
    ID_SOURCE_HEAD = 32776,
    ID_SOURCE_PRESEC = 32777,
    ID_SOURCE_PREFRAME = 32778,
    ID_SOURCE_NEXTFRAME = 32779,
    ID_SOURCE_NEXTSEC = 32780,
    ID_SOURCE_TAIL = 32781,
    ID_SOURCE_RATEUP = 32782,
    ID_SOURCE_RATEDOWN = 32783,
    ID_SOURCE_RATE = 32784,
    ID_SOURCE_GRAB = 32785,
    // After the fourteen: many frames at once.
    ID_SOURCE_GRABRANGE = 32820,
};

// The buttons of the source pane: the fourteen transport and grab commands, then Grab Range. The
// owning pane connects the actions and sets their enable state. User-interface thread only.
class CSourcePaneToolBar : public CPaneToolBar
{
    Q_OBJECT

public:
    explicit CSourcePaneToolBar(QWidget* pParent = nullptr);
};
