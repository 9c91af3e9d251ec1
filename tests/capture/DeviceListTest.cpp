/*
 * Covers the way from device nodes to channels: how nodes are probed, ordered, named and given
 * identities, and how a source refuses a node that is no camera and reacts to a stop request.
 * CDeviceList::Build takes its probe as a parameter, so TableProbe can put a table of cards and
 * buses in place of hardware. The other tests use paths that are no cameras or the generated test
 * pattern, so no camera has to be attached.
 */
#include "CDeviceList.h"
#include "CFrameSource.h"
#include "CV4l2Device.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace
{
// A probe over a table of nodes: card and bus of each capture node; the others are refused.
CDeviceList::Probe TableProbe(std::map<std::string, CV4l2Device::SCapInfo> lstNodes)
{
    // The table is captured by value, because the returned probe is called after this function's
    // parameter is gone.
    return [lstNodes](const std::string& strPath) -> std::optional<CV4l2Device::SCapInfo>
    {
        const auto it = lstNodes.find(strPath);
        if (it == lstNodes.end())
            return std::nullopt;
        return it->second;
    };
}

// Keeps the list order, so that one comparison checks both order and naming.
std::vector<QString> Names(const std::vector<SDeviceInfo>& lstDevices)
{
    std::vector<QString> lstNames;
    for (const SDeviceInfo& dev : lstDevices)
        lstNames.push_back(dev.strName);
    return lstNames;
}

TEST(DeviceListTest, UnusableDeviceIsSkippedAndLaterOnesAreKept)
{
    // /dev/video2 is broken or no capture node (metadata, output, radio).
    const auto probe = TableProbe({{"/dev/video10", {"Capture Card", "pci-0000:03:00.0"}},
                                   {"/dev/video0", {"Integrated Camera", "usb-0000:00:14.0-5"}},
                                   {"/dev/video4", {"", "usb-0000:00:14.0-2"}}});
    // FFmpeg lists nodes in directory order; channels follow the node numbers.
    const auto lstDevices = CDeviceList::Build(
        {{"/dev/video10"}, {"/dev/video2"}, {"/dev/video0"}, {"/dev/video4"}}, probe, 2);
    // Node numbers are compared as numbers: 10 comes after 4, where text order would put it first.
    // The empty card name of /dev/video4 falls back to its path, the refused /dev/video2 leaves no
    // gap, and the test cameras come last.
    EXPECT_EQ(Names(lstDevices),
              (std::vector<QString>{"Integrated Camera", "/dev/video4", "Capture Card",
                                    "Test Pattern 1", "Test Pattern 2"}));
    EXPECT_EQ(lstDevices[0].eKind, SDeviceInfo::EKind::V4l2);
    EXPECT_EQ(lstDevices[1].strPath, "/dev/video4");
    EXPECT_EQ(lstDevices[3].eKind, SDeviceInfo::EKind::TestPattern);
}

TEST(DeviceListTest, AlikeCardsAreNumberedByBusPositionWhateverTheirNodes)
{
    // Two of the same webcam, and a laptop camera with a colour and an infrared node.
    const std::map<std::string, CV4l2Device::SCapInfo> lstNodes = {
        {"/dev/video0", {"USB Camera", "usb-0000:00:14.0-3"}},
        {"/dev/video2", {"USB Camera", "usb-0000:00:14.0-1"}},
        {"/dev/video4", {"Integrated Camera", "usb-0000:00:14.0-5"}},
        {"/dev/video6", {"Integrated Camera", "usb-0000:00:14.0-5"}},
        {"/dev/video8", {"Other Camera", "usb-0000:00:14.0-6"}}};
    const auto lstDevices = CDeviceList::Build(
        {{"/dev/video0"}, {"/dev/video2"}, {"/dev/video4"}, {"/dev/video6"}, {"/dev/video8"}},
        TableProbe(lstNodes), 0);
    // The order follows the node numbers but the suffix follows the bus. Port 1 precedes port 3,
    // so /dev/video2 gets the plain name and /dev/video0 the (2). Two nodes at the same bus
    // position are numbered in node order.
    EXPECT_EQ(Names(lstDevices),
              (std::vector<QString>{"USB Camera (2)", "USB Camera", "Integrated Camera",
                                    "Integrated Camera (2)", "Other Camera"}));
    std::set<QString> lstIdentities;
    for (const SDeviceInfo& dev : lstDevices)
        lstIdentities.insert(dev.strIdentity);
    // A set drops duplicates, so equal sizes mean that no two devices share an identity, not even
    // the two nodes on port 5.
    EXPECT_EQ(lstIdentities.size(), lstDevices.size());

    // Plugged in the other order next time: names and identities stay with the ports.
    const auto lstAgain =
        CDeviceList::Build({{"/dev/video2"}, {"/dev/video0"}},
                           TableProbe({{"/dev/video2", lstNodes.at("/dev/video0")},
                                       {"/dev/video0", lstNodes.at("/dev/video2")}}),
                           0);
    // The cards have swapped nodes: /dev/video0 is now the one on port 1. It is listed first and
    // must match entry 1 of the earlier list, which was on that port as /dev/video2.
    EXPECT_EQ(lstAgain[0].strName, "USB Camera");
    EXPECT_EQ(lstAgain[0].strIdentity, lstDevices[1].strIdentity);
    EXPECT_EQ(lstAgain[1].strName, "USB Camera (2)");
    EXPECT_EQ(lstAgain[1].strIdentity, lstDevices[0].strIdentity);
}

TEST(DeviceListTest, CardNameCutByTheDriverIsCompletedFromTheLongerName)
{
    const QString strCut = QStringLiteral("Integrated RGB Camera: Integrat"); // 31 characters
    // The first candidate starts with the cut name and goes on, so it is taken. The second has 21
    // characters, fewer than the cut name, and cannot complete it.
    EXPECT_EQ(CV4l2Device::FullCardName(
                  strCut, {QStringLiteral("Integrated RGB Camera: Integrated RGB Camera"),
                           QStringLiteral("Integrated RGB Camera")}),
              QStringLiteral("Integrated RGB Camera: Integrated RGB Camera"));
    // Names that do not continue it are not taken.
    EXPECT_EQ(CV4l2Device::FullCardName(strCut, {QStringLiteral("Another Camera Name Entirely!")}),
              strCut);
}

TEST(DeviceListTest, NodesThatAreNotCaptureDevicesAreRefused)
{
    // /dev/null exists but answers no V4L2 request, and the other path does not exist. Both kinds
    // of failure must end in a plain refusal or an empty list.
    EXPECT_FALSE(CV4l2Device::IsCaptureDevice("/dev/null"));
    EXPECT_FALSE(CV4l2Device::IsCaptureDevice("/nonexistent/video0"));
    EXPECT_TRUE(CV4l2Device("/nonexistent/video0").QueryControls().empty());
    EXPECT_TRUE(CV4l2Device("/dev/null").QueryFormats().empty());
}
TEST(DeviceListTest, NodeThatIsNotACameraFailsToStreamWithoutAFrame)
{
    // No stop is requested in this test, so the negative result comes from the node and not from
    // the token.
    std::stop_source stop;
    CFrameSource source(stop.get_token());
    EXPECT_LT(source.Open({SDeviceInfo::EKind::V4l2, "/dev/null", "Gone"}, {}), 0);
}

TEST(DeviceListTest, StopEndsAPacedWaitAtOnce)
{
    std::stop_source stop;
    // The stopper thread below ends the wait through this token, so both must belong to the same
    // stop_source.
    CFrameSource source(stop.get_token());
    // One frame a second: the second read is still waiting when the stop request comes.
    ASSERT_EQ(source.Open({SDeviceInfo::EKind::TestPattern, "", "Test Pattern 1"}, {"", 64, 48, 1}),
              0);
    SFrame frame;
    ASSERT_EQ(source.ReadFrame(frame), 0);
    EXPECT_EQ(frame.nWidth, 64);
    // Three bytes per pixel without row padding: 64 x 48 x 3 = 9216.
    EXPECT_EQ(frame.lstData.size(), 64u * 48u * 3u);
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.request_stop();
        });
    // The next frame is due about a second after the first and the stop comes after 50 ms, so the
    // read has to return a negative value instead of a frame.
    EXPECT_LT(source.ReadFrame(frame), 0);
    // A std::thread must be joined before its destructor runs, or the process terminates.
    stopper.join();
}
} // namespace
