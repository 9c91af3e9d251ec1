/*
 * Builds the toolbar from a constant table that the constructor passes to the base class, then
 * disables each action until the owner enables it.
 */
#include "CEditPaneToolBar.h"

#include <QAction>

namespace
{
// Fields left out at the end of a row take SPaneButton's defaults. The zoom rows are Checkable
// because the pane checks them to show the viewer's state.
constexpr SPaneButton kButtons[] = {
    {ID_ZOOM_IN, "Zoom In", "Zoom In", "zoom-in", ":/preview/zoom_in.svg", EPaneButton::Checkable},
    {ID_ZOOM_OUT, "Zoom Out", "Zoom Out", "zoom-out", ":/preview/zoom_out.svg",
     EPaneButton::Checkable, EPaneAfter::Separator},
    {ID_ORIGINAL_SIZE, "Original Size", "Original Size", "zoom-original",
     ":/preview/original_size.svg"},
    {ID_FIT_SIZE, "Fit Size", "Fit Size", "zoom-fit-best", ":/preview/fit_size.svg",
     EPaneButton::Push, EPaneAfter::Separator},
    {ID_JUMP_EXPLORER, "Jump to explorer", "Jump", "folder-open", ":/preview/explore.svg"},
    {ID_JUMP_MSPAINT, "Jump to mspaint", "Edit", "document-edit", ":/preview/edit.svg"},
};
} // namespace

CEditPaneToolBar::CEditPaneToolBar(QWidget* pOwner)
    : CPaneToolBar(QStringLiteral("editPaneToolBar"), EPaneText::Prompt, pOwner)
{
    AddButtons(kButtons);
    // Nothing to act on until the pane shows an image.
    for (const int nId : GetCommandIds())
        GetAction(nId)->setEnabled(false);
}
