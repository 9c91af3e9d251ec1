/*
 * Feeds hand-built V4L2 descriptions to CV4l2Rows and checks the rows that come back, so no camera
 * is opened. Query and Menu build the input for ControlRow, whose result tests false when a
 * control gets no row. Format and Discrete build the pixel format, size and interval tree that
 * FormatRows flattens into one list. The tests share no state, and the order of the input lists
 * matters because the format rows are compared by position.
 */
#include "CV4l2Rows.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
v4l2_queryctrl Query(quint32 nId, v4l2_ctrl_type eType, const char* pszName, int nMin, int nMax,
                     int nStep, int nDefault, quint32 nFlags = 0)
{
    // Value-initialisation zeroes the fields not set below. It also matters for the name: strncpy
    // writes no terminator when the text fills the field, so names here must be shorter than it.
    v4l2_queryctrl query{};
    query.id = nId;
    query.type = eType;
    std::strncpy(reinterpret_cast<char*>(query.name), pszName, sizeof query.name);
    query.minimum = nMin;
    query.maximum = nMax;
    query.step = nStep;
    query.default_value = nDefault;
    query.flags = nFlags;
    return query;
}

// The index is the value the control takes when this item is chosen, and the id ties the item to
// its control. ControlRow depends on both.
v4l2_querymenu Menu(quint32 nId, quint32 nIndex, const char* pszName)
{
    v4l2_querymenu item{};
    item.id = nId;
    item.index = nIndex;
    std::strncpy(reinterpret_cast<char*>(item.name), pszName, sizeof item.name);
    return item;
}

// As a UVC webcam describes its controls.
TEST(V4l2RowsTest, ControlsMapToSlidersCheckBoxesAndLists)
{
    using EKind = SControlRow::EKind;
    // The current value is passed beside the query, as V4L2 reports it separately. It is 12 while
    // the default is 0, so the nValue check shows which of the two reaches the row.
    const auto brightness = CV4l2Rows::ControlRow(
        Query(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0), 12, {});
    ASSERT_TRUE(brightness);
    EXPECT_EQ(brightness->eKind, EKind::Slider);
    EXPECT_EQ(brightness->strName, QStringLiteral("Brightness"));
    EXPECT_EQ(brightness->nMin, -64);
    EXPECT_EQ(brightness->nMax, 64);
    EXPECT_EQ(brightness->nValue, 12);
    EXPECT_TRUE(brightness->bEnabled);

    const auto autoWb =
        CV4l2Rows::ControlRow(Query(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN,
                                    "White Balance, Automatic", 0, 1, 1, 1),
                              1, {});
    ASSERT_TRUE(autoWb);
    EXPECT_EQ(autoWb->eKind, EKind::CheckBox);

    // Menus may skip indices; the list keeps the driver's values.
    const quint32 nPower = V4L2_CID_POWER_LINE_FREQUENCY;
    // The range 0 to 2 has a gap at 1, and the third item carries another control's id, so two of
    // the three items remain. The row is still given although the current value, 1, has no item of
    // its own.
    const auto power = CV4l2Rows::ControlRow(
        Query(nPower, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 2), 1,
        {Menu(nPower, 0, "Disabled"), Menu(nPower, 2, "60 Hz"), Menu(nPower + 1, 1, "Other")});
    ASSERT_TRUE(power);
    EXPECT_EQ(power->eKind, EKind::List);
    ASSERT_EQ(power->lstItems.size(), 2u);
    // The second entry must hold the driver's index 2, not its list position 1, as that number is
    // what selects 60 Hz on the device.
    EXPECT_EQ(power->lstItems[1], std::make_pair(2, QStringLiteral("60 Hz")));

    // The temperature is read-only while the automatic white balance is on.
    const auto temperature = CV4l2Rows::ControlRow(
        Query(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER,
              "White Balance Temperature", 2800, 6500, 10, 4600, V4L2_CTRL_FLAG_INACTIVE),
        4600, {});
    ASSERT_TRUE(temperature);
    // An inactive control keeps its row and is only greyed out, unlike one flagged as disabled,
    // which gets no row in the next test.
    EXPECT_FALSE(temperature->bEnabled);
    EXPECT_EQ(temperature->nStep, 10);
}

TEST(V4l2RowsTest, ControlsTheDialogCannotShowAreLeftOut)
{
    // The value 0 and the empty menu list are the same for every case, so the query alone decides.
    // For the menu control, that empty list is itself the reason to leave it out.
    const struct
    {
        v4l2_queryctrl query;
        const char* pszWhy;
    } lstCases[] = {
        {Query(V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0,
               V4L2_CTRL_FLAG_READ_ONLY),
         "control class header"},
        {Query(V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -40, 40, 1, 0, V4L2_CTRL_FLAG_DISABLED),
         "disabled"},
        {Query(V4L2_CID_PAN_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER64, "Pan", 0, 0, 0, 0), "64-bit"},
        {Query(V4L2_CID_SHARPNESS, V4L2_CTRL_TYPE_STRING, "Name", 0, 32, 1, 0), "string"},
        {Query(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3),
         "menu without items"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and pszWhy then
    // names the one that broke.
    for (const auto& c : lstCases)
        EXPECT_FALSE(CV4l2Rows::ControlRow(c.query, 0, {})) << c.pszWhy;
}

SFormatDesc Format(quint32 nFourcc, const char* pszName)
{
    SFormatDesc format;
    format.desc.pixelformat = nFourcc;
    std::strncpy(reinterpret_cast<char*>(format.desc.description), pszName,
                 sizeof format.desc.description);
    return format;
}

// V4L2 gives intervals in seconds per frame, so a rate of 30 is stored as the fraction 1/30. An
// empty rate list leaves lstIntervals empty for a caller that adds its own.
SFormatDesc::SSize Discrete(int nWidth, int nHeight, std::initializer_list<int> lstFps)
{
    SFormatDesc::SSize size;
    size.size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.size.discrete = {static_cast<__u32>(nWidth), static_cast<__u32>(nHeight)};
    for (int nFps : lstFps)
    {
        v4l2_frmivalenum ival{};
        ival.type = V4L2_FRMIVAL_TYPE_DISCRETE;
        ival.discrete = {1, static_cast<__u32>(nFps)};
        size.lstIntervals.push_back(ival);
    }
    return size;
}

TEST(V4l2RowsTest, FormatsGiveOneRowPerSizeAndRateInDeviceOrder)
{
    SFormatDesc yuyv = Format(V4L2_PIX_FMT_YUYV, "YUYV 4:2:2");
    // Two rates for the first size and one for the second make three rows. With one for MJPEG,
    // none for the unknown format and two for the grey range, six are expected.
    yuyv.lstSizes = {Discrete(640, 480, {30, 15}), Discrete(1280, 720, {10})};
    SFormatDesc mjpeg = Format(V4L2_PIX_FMT_MJPEG, "Motion-JPEG");
    mjpeg.lstSizes = {Discrete(1920, 1080, {30})};
    // A format FFmpeg cannot read is not offered.
    SFormatDesc unknown = Format(v4l2_fourcc('X', 'Y', 'Z', '1'), "Vendor");
    unknown.lstSizes = {Discrete(640, 480, {30})};
    // A frame size range offers its largest and smallest size at its fastest rate.
    SFormatDesc grey = Format(V4L2_PIX_FMT_GREY, "8-bit Greyscale");
    SFormatDesc::SSize range;
    range.size.type = V4L2_FRMSIZE_TYPE_STEPWISE;
    // The fields are minimum, maximum and step, first for the width and then for the height: 16 to
    // 800 and 16 to 600.
    range.size.stepwise = {16, 800, 16, 16, 600, 16};
    v4l2_frmivalenum ival{};
    ival.type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
    // The order is shortest interval, longest interval, step. The shortest, 1/60 s, is the fastest
    // rate, so both grey rows show 60 fps and the 1 fps end gives no row.
    ival.stepwise = {{1, 60}, {1, 1}, {1, 60}};
    range.lstIntervals = {ival};
    grey.lstSizes = {range};

    const std::vector<SFormatRow> lstRows = CV4l2Rows::FormatRows({yuyv, mjpeg, unknown, grey});
    const std::vector<std::pair<SCaptureFormat, QString>> lstExpected = {
        {{"yuyv422", 640, 480, 30}, "YUYV 4:2:2  640 x 480  30 fps"},
        {{"yuyv422", 640, 480, 15}, "YUYV 4:2:2  640 x 480  15 fps"},
        {{"yuyv422", 1280, 720, 10}, "YUYV 4:2:2  1280 x 720  10 fps"},
        {{"mjpeg", 1920, 1080, 30}, "Motion-JPEG  1920 x 1080  30 fps"},
        {{"gray", 800, 600, 60}, "8-bit Greyscale  800 x 600  60 fps"},
        {{"gray", 16, 16, 60}, "8-bit Greyscale  16 x 16  60 fps"},
    };
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(lstRows.size(), lstExpected.size());
    for (size_t i = 0; i < lstRows.size(); ++i)
    {
        EXPECT_EQ(lstRows[i].fmt, lstExpected[i].first) << i;
        EXPECT_EQ(lstRows[i].strText, lstExpected[i].second);
    }
}

TEST(V4l2RowsTest, NtscIntervalRoundsToItsRate)
{
    SFormatDesc yuyv = Format(V4L2_PIX_FMT_YUYV, "YUYV");
    SFormatDesc::SSize size = Discrete(720, 480, {});
    v4l2_frmivalenum ival{};
    ival.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    // 30000 / 1001 is about 29.97 frames per second. Rounding gives 30, where an integer division
    // would cut it to 29.
    ival.discrete = {1001, 30000};
    size.lstIntervals = {ival};
    yuyv.lstSizes = {size};
    const auto lstRows = CV4l2Rows::FormatRows({yuyv});
    ASSERT_EQ(lstRows.size(), 1u);
    EXPECT_EQ(lstRows[0].fmt.nFps, 30);
}
} // namespace
