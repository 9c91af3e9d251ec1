/*
 * Describes the source pane's buttons in one constant table and hands it to the base toolbar,
 * which creates the actions. What a command does and when it is enabled is decided in CSourcePane,
 * by id.
 */
#include "CSourcePaneToolBar.h"

namespace
{
// The row order is independent of the id values: Open (32773) stands before Play (32772). Fields
// are positional, so a row that wants a separator must also spell out Push before it; shorter rows
// take the defaults. A new id needs a case in CSourcePane::OnCommand, and without a rule of its
// own it is enabled whenever a video is loaded.
constexpr SPaneButton kButtons[] = {
    {ID_SOURCE_OPEN, "Open Video Files", "Open", "document-open",
     ":/source/icons/document-open.svg", EPaneButton::Push, EPaneAfter::Separator},
    {ID_SOURCE_PLAY, "Play the clip", "Play", "media-playback-start",
     ":/source/icons/media-playback-start.svg"},
    {ID_SOURCE_PAUSE, "Pause", "Pause", "media-playback-pause",
     ":/source/icons/media-playback-pause.svg"},
    {ID_SOURCE_STOP, "Stop", "Stop", "media-playback-stop",
     ":/source/icons/media-playback-stop.svg", EPaneButton::Push, EPaneAfter::Separator},
    {ID_SOURCE_HEAD, "Head", "Head", "media-skip-backward",
     ":/source/icons/media-skip-backward.svg"},
    {ID_SOURCE_PRESEC, "Previous Second", "PreSec", "media-seek-backward",
     ":/source/icons/media-seek-backward.svg"},
    {ID_SOURCE_PREFRAME, "Previous Frame", "Previous Frame", "go-previous",
     ":/source/icons/go-previous.svg"},
    {ID_SOURCE_NEXTFRAME, "Next Frame", "Next Frame", "go-next", ":/source/icons/go-next.svg"},
    {ID_SOURCE_NEXTSEC, "Next Second", "Next Second", "media-seek-forward",
     ":/source/icons/media-seek-forward.svg"},
    {ID_SOURCE_TAIL, "Tail", "Tail", "media-skip-forward", ":/source/icons/media-skip-forward.svg",
     EPaneButton::Push, EPaneAfter::Separator},
    {ID_SOURCE_RATE, "Rate", "Rate", "pictavo-rate-normal",
     ":/source/icons/pictavo-rate-normal.svg"},
    {ID_SOURCE_RATEUP, "Rateup", "Rateup", "pictavo-rate-up", ":/source/icons/pictavo-rate-up.svg"},
    {ID_SOURCE_RATEDOWN, "Ratedown", "Ratedown", "pictavo-rate-down",
     ":/source/icons/pictavo-rate-down.svg", EPaneButton::Push, EPaneAfter::Separator},
    {ID_SOURCE_GRAB, "Grab Image", "Grab Image", "camera-photo", ":/source/icons/camera-photo.svg"},
    {ID_SOURCE_GRABRANGE, "Grab a range of frames, every N frames or every T seconds",
     "Grab Range...", "pictavo-grab-range", ":/source/icons/pictavo-grab-range.svg"},
};
} // namespace

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitSourceResources()
{
    Q_INIT_RESOURCE(source);
}

CSourcePaneToolBar::CSourcePaneToolBar(QWidget* pParent)
    : CPaneToolBar(QStringLiteral("SourcePaneToolBar"), EPaneText::Tip, pParent)
{
    // Registered before the buttons are added, so that the ":/source/icons" paths in the table can
    // be resolved.
    InitSourceResources();
    AddButtons(kButtons);
}
