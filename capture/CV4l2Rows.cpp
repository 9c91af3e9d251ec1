/*
 * Turns the raw structures a V4L2 device fills in into the rows the dialogs list. For formats,
 * FormatRows looks up FFmpeg's name through InputName, expands each frame size, pairs it with the
 * rates FpsOf derives through Fps and labels the result with FormatText. ControlRow stands apart
 * from that path and maps one control with its menu entries. No state is kept between calls; the
 * constant name table is the only shared data.
 */
#include "CV4l2Rows.h"

#include <algorithm>
#include <array>

namespace
{
struct SPixelName
{
    quint32 nFourcc;
    // Must not be null, because InputName builds a std::string from it. The table's size is
    // written out, so a size above the number of entries would append elements with code 0 and a
    // null name.
    const char* pszInput;
};

// The V4L2 formats of common cameras that FFmpeg's video4linux2 input decodes.
constexpr std::array<SPixelName, 14> s_lstPixelNames{{
    {V4L2_PIX_FMT_YUYV, "yuyv422"},
    {V4L2_PIX_FMT_UYVY, "uyvy422"},
    {V4L2_PIX_FMT_YUV420, "yuv420p"},
    {V4L2_PIX_FMT_YUV422P, "yuv422p"},
    {V4L2_PIX_FMT_NV12, "nv12"},
    {V4L2_PIX_FMT_RGB24, "rgb24"},
    {V4L2_PIX_FMT_BGR24, "bgr24"},
    {V4L2_PIX_FMT_RGB565, "rgb565le"},
    {V4L2_PIX_FMT_GREY, "gray"},
    {V4L2_PIX_FMT_MJPEG, "mjpeg"},
    {V4L2_PIX_FMT_JPEG, "mjpeg"},
    {V4L2_PIX_FMT_H264, "h264"},
    {V4L2_PIX_FMT_MPEG4, "mpeg4"},
    {V4L2_PIX_FMT_H263, "h263"},
}};

// Stops at the first zero byte or after nSize bytes, so a field filled to its last byte without a
// terminator is not read past its end.
QString Text(const __u8* pszText, size_t nSize)
{
    return QString::fromUtf8(
        reinterpret_cast<const char*>(pszText),
        static_cast<int>(strnlen(reinterpret_cast<const char*>(pszText), nSize)));
}

// Distinct whole rates of a size, in the device's order and never an empty list. Intervals that
// round to the same rate merge: 1/30 and 1001/30000 both give 30 and yield one entry.
std::vector<int> FpsOf(const SFormatDesc::SSize& size)
{
    std::vector<int> lstFps;
    for (const v4l2_frmivalenum& ival : size.lstIntervals)
    {
        // A range offers its fastest rate, the one a camera is usually used at.
        const int nFps = CV4l2Rows::Fps(
            ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min);
        if (nFps > 0 && std::find(lstFps.begin(), lstFps.end(), nFps) == lstFps.end())
            lstFps.push_back(nFps);
    }
    // Without this entry the rate loop in FormatRows would not run and the size would be missing
    // from the dialog. 0 stands for the device's choice.
    if (lstFps.empty())
        lstFps.push_back(0);
    return lstFps;
}
} // namespace

// lstMenu may hold entries of several controls, as they are matched by id. nValue is passed on
// without being clamped to the range.
std::optional<SControlRow> CV4l2Rows::ControlRow(const v4l2_queryctrl& query, int nValue,
                                                 const std::vector<v4l2_querymenu>& lstMenu)
{
    if (query.flags & V4L2_CTRL_FLAG_DISABLED)
        return std::nullopt;
    SControlRow row;
    row.nId = query.id;
    row.strName = Text(query.name, sizeof query.name);
    row.nMin = query.minimum;
    row.nMax = query.maximum;
    // The slider editor divides by the step when it snaps a value, so it must be at least 1.
    row.nStep = std::max(query.step, 1);
    row.nDefault = query.default_value;
    row.nValue = nValue;
    // Unlike a disabled control, one with any of these flags keeps its row, only greyed out until
    // a later query clears it.
    row.bEnabled = !(query.flags &
                     (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED));
    switch (query.type)
    {
    case V4L2_CTRL_TYPE_INTEGER:
        row.eKind = SControlRow::EKind::Slider;
        break;
    case V4L2_CTRL_TYPE_BOOLEAN:
        row.eKind = SControlRow::EKind::CheckBox;
        break;
    case V4L2_CTRL_TYPE_BUTTON:
        row.eKind = SControlRow::EKind::Button;
        break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        row.eKind = SControlRow::EKind::List;
        for (const v4l2_querymenu& item : lstMenu)
        {
            if (item.id != query.id || static_cast<int>(item.index) < query.minimum ||
                static_cast<int>(item.index) > query.maximum)
                continue;
            // The entry's own index is stored, not its position, since menus can have gaps: with
            // entries 0, 1 and 3 the third row carries 3. An integer menu has no text, so its
            // number is shown instead.
            row.lstItems.emplace_back(static_cast<int>(item.index),
                                      query.type == V4L2_CTRL_TYPE_MENU
                                          ? Text(item.name, sizeof item.name)
                                          : QString::number(item.value));
        }
        if (row.lstItems.empty())
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    return row;
}

std::vector<SFormatRow> CV4l2Rows::FormatRows(const std::vector<SFormatDesc>& lstFormats)
{
    std::vector<SFormatRow> lstRows;
    for (const SFormatDesc& format : lstFormats)
    {
        // Formats without a name are dropped whole, so a row's index says nothing about its place
        // in lstFormats.
        const std::string strInput = InputName(format.desc.pixelformat);
        if (strInput.empty())
            continue;
        const QString strName = Text(format.desc.description, sizeof format.desc.description);
        for (const SFormatDesc::SSize& size : format.lstSizes)
        {
            std::vector<std::pair<int, int>> lstSizes;
            if (size.size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                lstSizes.emplace_back(size.size.discrete.width, size.size.discrete.height);
            else
            {
                // A range offers its largest and its smallest size.
                lstSizes.emplace_back(size.size.stepwise.max_width, size.size.stepwise.max_height);
                // A range whose ends are equal adds one size only, which avoids duplicate rows.
                // With different ends and rates 30 and 15 it gives four rows: the largest size at
                // both rates, then the smallest.
                if (size.size.stepwise.min_width != size.size.stepwise.max_width ||
                    size.size.stepwise.min_height != size.size.stepwise.max_height)
                    lstSizes.emplace_back(size.size.stepwise.min_width,
                                          size.size.stepwise.min_height);
            }
            for (const auto& [nWidth, nHeight] : lstSizes)
                for (int nFps : FpsOf(size))
                    lstRows.push_back({{strInput, nWidth, nHeight, nFps},
                                       FormatText(strName, nWidth, nHeight, nFps)});
        }
    }
    return lstRows;
}

// The interval is seconds per frame, so the rate is its inverse; adding half the numerator rounds
// to nearest. 2/15 gives (15 + 1) / 2 = 8, and 3/1 gives 2 / 3 = 0, which FpsOf discards like a
// broken interval.
int CV4l2Rows::Fps(const v4l2_fract& interval)
{
    return interval.numerator ? static_cast<int>((interval.denominator + interval.numerator / 2) /
                                                 interval.numerator)
                              : 0;
}

std::string CV4l2Rows::InputName(quint32 nPixelFormat)
{
    for (const SPixelName& name : s_lstPixelNames)
        if (name.nFourcc == nPixelFormat)
            return name.pszInput;
    return {};
}

QString CV4l2Rows::FormatText(const QString& strFormat, int nWidth, int nHeight, int nFps)
{
    QString strText = QStringLiteral("%1  %2 x %3").arg(strFormat).arg(nWidth).arg(nHeight);
    if (nFps > 0)
        strText += QStringLiteral("  %1 fps").arg(nFps);
    return strText;
}
