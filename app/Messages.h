#pragma once

// The program's private window messages. Here they are direct calls on the user-interface
// thread (CClipSink, CPreviewTarget, the player's queued notification); the numbers name them
// in logs and tests.
constexpr int WM_USER = 0x0400;
constexpr int WM_PLAYBACKEVENT = WM_USER + 1; // playback library -> CSourceDlg
constexpr int WM_ADDCLIP = WM_USER + 11;      // grab store -> CMainFrame::OnAddClip
constexpr int WM_PREVIEWCLIP = WM_USER + 12;  // library window -> CMainFrame::OnPreviewClip
