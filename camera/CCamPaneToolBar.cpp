/*
 * Describes the camera toolbar in one constant table, from which both the buttons and the list of
 * command ids are made, so the two cannot drift apart.
 */
#include "CCamPaneToolBar.h"

namespace
{
constexpr SPaneButton kButtons[] = {
    {ID_CAM_PROPERTY, "Set the vidoe Property", "Property", "document-properties",
     ":/camera/icons/document-properties.svg"},
    {ID_CAM_FORMAT, "Set the video format", "Format", "video-display",
     ":/camera/icons/video-display.svg", EPaneButton::Push, EPaneAfter::Separator},
    {ID_CAM_PREVIEW, "Preview", "Preview", "media-playback-start",
     ":/camera/icons/media-playback-start.svg"},
    {ID_CAM_STOP, "Stop", "Stop", "media-playback-stop", ":/camera/icons/media-playback-stop.svg",
     EPaneButton::Push, EPaneAfter::Separator},
    {ID_CAM_GRAB, "Grab Image", "Grab Image", "camera-photo", ":/camera/icons/camera-photo.svg"},
    {ID_CAM_TIMEDGRAB, "Grab an image every few seconds until pressed again", "Timed Grab",
     "pictavo-timed-grab", ":/camera/icons/pictavo-timed-grab.svg", EPaneButton::Checkable},
};

constexpr auto kCommandIds = PaneCommandIds(kButtons);
} // namespace

// Outside any namespace, because Q_INIT_RESOURCE declares a function that must be found at global
// scope.
static void InitCameraResources()
{
    Q_INIT_RESOURCE(camera);
}

CCamPaneToolBar::CCamPaneToolBar(QWidget* pParent)
    : CPaneToolBar(QStringLiteral("CamPaneToolBar"), EPaneText::Tip, pParent)
{
    // The resources are registered first, so that the icon paths in the table resolve when the
    // buttons are made.
    InitCameraResources();
    AddButtons(kButtons);
}

std::span<const int> CCamPaneToolBar::GetCommandIds()
{
    return kCommandIds;
}
