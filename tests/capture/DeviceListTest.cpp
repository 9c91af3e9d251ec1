#include "CDeviceList.h"
#include "CFrameSource.h"
#include "CV4l2Device.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace
{
TEST(DeviceListTest, UnusableDeviceIsSkippedAndLaterOnesAreKept)
{
    const std::set<std::string> lstBroken = {"/dev/video2"};
    const auto probe = [&](const std::string& strPath) { return !lstBroken.count(strPath); };
    // FFmpeg lists nodes in directory order; channels follow the node numbers.
    const auto lstDevices = CDeviceList::Build({{"/dev/video10", "Capture Card"},
                                                {"/dev/video2", "Broken Cam"},
                                                {"/dev/video0", "Integrated Camera"},
                                                {"/dev/video4", ""}},
                                               probe, 2);
    std::vector<QString> lstNames;
    for (const SDeviceInfo& dev : lstDevices)
        lstNames.push_back(dev.strName);
    EXPECT_EQ(lstNames, (std::vector<QString>{"Integrated Camera", "/dev/video4", "Capture Card",
                                              "Test Pattern 1", "Test Pattern 2"}));
    EXPECT_EQ(lstDevices[0].eKind, SDeviceInfo::EKind::V4l2);
    EXPECT_EQ(lstDevices[1].strPath, "/dev/video4");
    EXPECT_EQ(lstDevices[3].eKind, SDeviceInfo::EKind::TestPattern);
}

TEST(DeviceListTest, NodesThatAreNotCaptureDevicesAreRefused)
{
    EXPECT_FALSE(CV4l2Device::IsCaptureDevice("/dev/null"));
    EXPECT_FALSE(CV4l2Device::IsCaptureDevice("/nonexistent/video0"));
    EXPECT_TRUE(CV4l2Device("/nonexistent/video0").QueryControls().empty());
    EXPECT_TRUE(CV4l2Device("/dev/null").QueryFormats().empty());
}
TEST(DeviceListTest, NodeThatIsNotACameraFailsToStreamWithoutAFrame)
{
    std::stop_source stop;
    CFrameSource source(stop.get_token());
    EXPECT_LT(source.Open({SDeviceInfo::EKind::V4l2, "/dev/null", "Gone"}, {}), 0);
}

TEST(DeviceListTest, StopEndsAPacedWaitAtOnce)
{
    std::stop_source stop;
    CFrameSource source(stop.get_token());
    // One frame a second: the second read is still waiting when the stop request comes.
    ASSERT_EQ(source.Open({SDeviceInfo::EKind::TestPattern, "", "Test Pattern 1"}, {"", 64, 48, 1}),
              0);
    SFrame frame;
    ASSERT_EQ(source.ReadFrame(frame), 0);
    EXPECT_EQ(frame.nWidth, 64);
    EXPECT_EQ(frame.lstData.size(), 64u * 48u * 3u);
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.request_stop();
        });
    EXPECT_LT(source.ReadFrame(frame), 0);
    stopper.join();
}
} // namespace
