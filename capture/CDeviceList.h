#pragma once

#include "CV4l2Device.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One capture device as the channel table sees it.
struct SDeviceInfo
{
    enum class EKind
    {
        V4l2,       // a camera node, strPath "/dev/videoN"
        TestPattern // FFmpeg's testsrc2, strPath empty
    };
    EKind eKind = EKind::TestPattern;
    std::string strPath;
    QString strName;     // distinct among the channels
    QString strIdentity; // the same device gets the same one in every run: card, bus, node rank
};

// Finds the capture devices: V4L2 cameras in node order, then PICTAVO_TEST_CAMERAS test
// patterns. Called on the user-interface thread.
class CDeviceList
{
public:
    // A device node listed by FFmpeg.
    struct SSource
    {
        std::string strPath;
    };
    // Opens the node as a capture device and closes it again: its card and bus, none when it
    // cannot be used or does not capture video.
    using Probe = std::function<std::optional<CV4l2Device::SCapInfo>(const std::string& strPath)>;

    static std::vector<SDeviceInfo> Enumerate();
    // Makes FFmpeg's device inputs (video4linux2, lavfi) known; any thread, any number of times.
    static void RegisterDevices();
    // The usable sources in node order (a source the probe refuses is skipped, the later ones
    // are kept), then nTestCameras test patterns named "Test Pattern 1".. . A camera is named
    // by its card; where cards are alike, the second by bus position (then node) is "Card (2)",
    // and so on, so a name stays with its port from run to run.
    static std::vector<SDeviceInfo> Build(std::vector<SSource> lstSources, const Probe& probe,
                                          int nTestCameras);
    // PICTAVO_TEST_CAMERAS as a count; 0 when unset or not a number.
    static int TestCameraCount();
    // The video4linux2 devices FFmpeg lists, in its order.
    static std::vector<SSource> ListV4l2Sources();
};
