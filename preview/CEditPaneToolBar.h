#pragma once

#include "CPaneToolBar.h"

// Command ids of the preview pane.
inline constexpr int ID_ZOOM_IN = 32771;
inline constexpr int ID_ZOOM_OUT = 32801;
inline constexpr int ID_ORIGINAL_SIZE = 32803;
inline constexpr int ID_FIT_SIZE = 32804;
inline constexpr int ID_JUMP_EXPLORER = 32806;
inline constexpr int ID_JUMP_MSPAINT = 32807;

// The preview pane's toolbar: Zoom In, Zoom Out | Original Size, Fit Size |
// Jump to explorer, Jump to mspaint. Its owner, the pane, connects the actions and decides
// their enable and check states. User-interface thread only.
class CEditPaneToolBar : public CPaneToolBar
{
    Q_OBJECT

public:
    explicit CEditPaneToolBar(QWidget* pOwner);
};
