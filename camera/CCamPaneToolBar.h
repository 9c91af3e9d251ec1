#pragma once

#include <QToolBar>

#include <map>
#include <span>

class QAction;

// Command ids of the camera pane's toolbar (toolbar resources 323 and 324).
enum ECamCommand : int
{
    ID_CAM_FORMAT = 32808,
    ID_CAM_PROPERTY = 32809,
    ID_CAM_PREVIEW = 32810,
    ID_CAM_STOP = 32811,
    ID_CAM_GRAB = 32812,
};

// The five buttons of a camera pane, fixed in place (no gripper, not movable, not floatable):
// Property, Format | Preview, Stop | Grab Image. It decides nothing: the owning pane connects
// the actions and sets their enable state. User-interface thread only.
class CCamPaneToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit CCamPaneToolBar(QWidget* pParent = nullptr);

    // Null for an id that is not on this bar.
    QAction* GetAction(int nId) const;
    // In button order.
    static std::span<const int> GetCommandIds();

private:
    std::map<int, QAction*> m_mapActions;
};
