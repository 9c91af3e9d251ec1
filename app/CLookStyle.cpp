#include "CLookStyle.h"

#include <QStyleFactory>

namespace
{
// How much of a disabled icon shows over the bar: grey, and a third of its opacity.
constexpr double kDisabledOpacity = 0.35;
} // namespace

CLookStyle::CLookStyle(const QString& strBaseKey)
    : QProxyStyle(QStyleFactory::create(strBaseKey)), m_strBaseKey(strBaseKey)
{
}

QPixmap CLookStyle::generatedIconPixmap(QIcon::Mode eMode, const QPixmap& pixmap,
                                        const QStyleOption* pOption) const
{
    // The base styles shift a disabled icon towards the window colour, which on a dark bar
    // makes it brighter than an enabled one.
    if (eMode != QIcon::Disabled)
        return QProxyStyle::generatedIconPixmap(eMode, pixmap, pOption);
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const int nGrey = qGray(pLine[x]);
            pLine[x] = qRgba(nGrey, nGrey, nGrey, int(qAlpha(pLine[x]) * kDisabledOpacity));
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}
