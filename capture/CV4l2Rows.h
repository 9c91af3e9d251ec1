#pragma once

#include <QString>
#include <linux/videodev2.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A capture format a channel is built with. Empty strInput with zero sizes means the device's
// current format.
struct SCaptureFormat
{
    std::string strInput; // FFmpeg's name of the pixel or codec format ("yuyv422", "mjpeg")
    int nWidth = 0;
    int nHeight = 0;
    int nFps = 0; // frames per second; 0 = the device's choice
    bool operator==(const SCaptureFormat&) const = default;
};

// One row of the controls dialog.
struct SControlRow
{
    enum class EKind
    {
        Slider,
        CheckBox,
        List,
        Button
    };
    quint32 nId = 0;
    QString strName;
    EKind eKind = EKind::Slider;
    int nMin = 0;
    int nMax = 0;
    int nStep = 1;
    int nDefault = 0;
    int nValue = 0;
    std::vector<std::pair<int, QString>> lstItems; // List: value and text, in menu order
    bool bEnabled = true;                          // false while read-only or inactive
};

// One row of the format dialog.
struct SFormatRow
{
    SCaptureFormat fmt;
    QString strText;
};

// Everything a device tells about one pixel format: the description, then each frame size with
// its frame intervals, as VIDIOC_ENUM_FMT, ENUM_FRAMESIZES and ENUM_FRAMEINTERVALS give them.
struct SFormatDesc
{
    struct SSize
    {
        v4l2_frmsizeenum size{};
        std::vector<v4l2_frmivalenum> lstIntervals;
    };
    v4l2_fmtdesc desc{};
    std::vector<SSize> lstSizes;
};

// Maps V4L2's descriptions to dialog rows. Pure: no device is touched.
class CV4l2Rows
{
public:
    // The row of a control, or none for what the dialog does not show (disabled controls,
    // control classes, 64-bit and string controls).
    static std::optional<SControlRow> ControlRow(const v4l2_queryctrl& query, int nValue,
                                                 const std::vector<v4l2_querymenu>& lstMenu);
    // Rows of every size and frame rate of the formats FFmpeg can read, in the device's order.
    static std::vector<SFormatRow> FormatRows(const std::vector<SFormatDesc>& lstFormats);
    // FFmpeg's input format name of a V4L2 pixel format; empty when FFmpeg cannot read it.
    static std::string InputName(quint32 nPixelFormat);
    // Frames per second of an interval in seconds, rounded; 0 for a broken interval.
    static int Fps(const v4l2_fract& interval);
    static QString FormatText(const QString& strFormat, int nWidth, int nHeight, int nFps);
};
