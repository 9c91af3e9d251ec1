/*
 * Holds one RGB888 image and moves it between memory, image files and a painter. Pictures enter
 * through the constructor, which converts them to RGB888, or through Create, so the pixel methods
 * and the BMP writer can rely on three bytes per pixel in the order red, green, blue. Save and
 * SaveNew both hand an opened device to WriteImage, which picks the BMP writer, the GIF writer or
 * Qt's own encoders. They differ in how the file appears: Save replaces the target on commit,
 * while SaveNew creates a name that must not exist yet. Both refuse a null image before any writer
 * runs, and the writers depend on that.
 */
#include "CImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Qt's writer name for each type; GIF has its own writer below.
QByteArray QtFormatName(EImageType eType)
{
    switch (eType)
    {
    case EImageType::Jpeg:
        return "jpeg";
    case EImageType::Png:
        return "png";
    case EImageType::Tiff:
        return "tiff";
    case EImageType::Gif:
        return "gif";
    case EImageType::Bmp:
        break;
    }
    return "bmp";
}

// Writes the bytes Qt's BMP writer makes of a 24-bit image (file header, 40-byte info header,
// bottom-up blue-green-red rows padded to four bytes). Qt's writer looks through every image
// plug-in first and converts the image to 32 bits on the way, which costs more than the writing
// itself. The rows go out in blocks of about 256 KiB that stay in the processor's cache.
bool WriteBmp(const QImage& image, QIODevice* pFile, QString* pstrError)
{
    const qint64 nWidth = image.width();
    const qint64 nHeight = image.height();
    // Rounds the row up to a multiple of four: a width of 5 gives 15 bytes of pixels, (15 + 3) &
    // ~3 = 16, while a width of 4 gives 12 and stays 12.
    const qint64 nRowBytes = (nWidth * 3 + 3) & ~qint64(3);
    constexpr int kHeaderBytes = 14 + 40;
    const qint64 nFileBytes = kHeaderBytes + nRowBytes * nHeight;
    // Checked in 64-bit arithmetic before anything is written, because the sizes are narrowed to
    // 32-bit header fields below.
    if (nFileBytes > 0x7FFFFFFF)
    {
        *pstrError = QStringLiteral("BMP cannot hold a %1 x %2 image").arg(nWidth).arg(nHeight);
        return false;
    }
    // A 1920-pixel row takes 5760 bytes, so a block holds 262144 / 5760 = 45 rows. The lower bound
    // of 1 keeps rows wider than 256 KiB working, and the upper bound needs a height of at least
    // 1.
    const qint64 nBlockRows = std::clamp<qint64>((qint64(256) << 10) / nRowBytes, 1, nHeight);
    // The same buffer serves the header first, so it must hold 54 bytes even when the pixels need
    // less: a 1 x 1 image has a single row of 4 bytes.
    std::vector<uchar> vecBlock(size_t(std::max<qint64>(kHeaderBytes, nBlockRows * nRowBytes)), 0);
    uchar* pOut = vecBlock.data();
    // Stores the lowest byte first whatever the byte order of the processor; nBytes selects a
    // 2-byte or 4-byte field.
    const auto PutLe = [pOut](int nOffset, quint32 nValue, int nBytes)
    {
        for (int i = 0; i < nBytes; ++i)
            pOut[nOffset + i] = uchar(nValue >> (8 * i));
    };
    pOut[0] = 'B';
    pOut[1] = 'M';
    PutLe(2, quint32(nFileBytes), 4);
    PutLe(10, quint32(kHeaderBytes), 4);
    PutLe(14, 40, 4);
    PutLe(18, quint32(nWidth), 4);
    // A positive height tells readers that the rows run from bottom to top, which the loop below
    // has to match.
    PutLe(22, quint32(nHeight), 4);
    PutLe(26, 1, 2);
    PutLe(28, 24, 2);
    PutLe(34, quint32(nRowBytes * nHeight), 4);
    // An image without a resolution reports 0 here, and the fixed value takes its place.
    PutLe(38, quint32(image.dotsPerMeterX() ? image.dotsPerMeterX() : 2834), 4);
    PutLe(42, quint32(image.dotsPerMeterY() ? image.dotsPerMeterY() : 2834), 4);
    bool bOk = pFile->write(reinterpret_cast<const char*>(pOut), kHeaderBytes) == kHeaderBytes;
    // The padding at the end of each row stays 0 from here on.
    std::fill_n(pOut, kHeaderBytes, uchar(0));
    for (qint64 nDone = 0; bOk && nDone < nHeight;)
    {
        const qint64 nRows = std::min(nBlockRows, nHeight - nDone);
        for (qint64 i = 0; i < nRows; ++i)
        {
            // Walks the source upwards across block borders: with 100 rows in blocks of 45, the
            // second block starts at source row 100 - 1 - 45 = 54.
            const uchar* pSource = image.constScanLine(int(nHeight - 1 - nDone - i));
            uchar* pRow = pOut + i * nRowBytes;
            for (qint64 x = 0; x < nWidth; ++x)
            {
                // RGB888 keeps red first in memory and BMP wants blue first, so bytes 0 and 2
                // change places.
                pRow[3 * x] = pSource[3 * x + 2];
                pRow[3 * x + 1] = pSource[3 * x + 1];
                pRow[3 * x + 2] = pSource[3 * x];
            }
        }
        const qint64 nBytes = nRows * nRowBytes;
        // A short write counts as a failure too, and it ends the loop through bOk.
        bOk = pFile->write(reinterpret_cast<const char*>(pOut), nBytes) == nBytes;
        nDone += nRows;
    }
    if (!bOk)
        *pstrError = pFile->errorString();
    return bOk;
}

// Output callback for giflib, which passes back the device given to EGifOpen as UserData. The
// count is returned as it is, so that giflib sees a short write or -1 as an error.
int GifWrite(GifFileType* pGif, const GifByteType* pData, int nLength)
{
    auto* pFile = static_cast<QIODevice*>(pGif->UserData);
    return int(pFile->write(reinterpret_cast<const char*>(pData), nLength));
}

struct LiqAttrDeleter
{
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct LiqImageDeleter
{
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct LiqResultDeleter
{
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// Reduces the image to at most 256 colours with libimagequant (default speed, quality and
// dithering) and writes one GIF image with giflib.
bool WriteGif(const QImage& image, QIODevice* pFile, QString* pstrError)
{
    const int nWidth = image.width();
    const int nHeight = image.height();
    // GIF stores width and height in 16-bit fields, so 65535 is the largest side.
    if (nWidth > 0xFFFF || nHeight > 0xFFFF)
    {
        *pstrError = QStringLiteral("GIF cannot hold a %1 x %2 image").arg(nWidth).arg(nHeight);
        return false;
    }

    // Must outlive pLiqImage, as must rows: libimagequant reads the pixels through these pointers
    // instead of copying them. Locals are destroyed in reverse order, so declaring both first is
    // enough.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<void*> rows(nHeight);
    for (int y = 0; y < nHeight; ++y)
        rows[y] = const_cast<uchar*>(rgba.constScanLine(y));

    std::unique_ptr<liq_attr, LiqAttrDeleter> pAttr(liq_attr_create());
    // The final 0 is the gamma and selects the library's default, sRGB.
    std::unique_ptr<liq_image, LiqImageDeleter> pLiqImage(
        liq_image_create_rgba_rows(pAttr.get(), rows.data(), nWidth, nHeight, 0));
    liq_result* pRawResult = nullptr;
    if (!pAttr || !pLiqImage ||
        liq_image_quantize(pLiqImage.get(), pAttr.get(), &pRawResult) != LIQ_OK)
    {
        *pstrError = QStringLiteral("the colours could not be reduced to 256");
        return false;
    }
    std::unique_ptr<liq_result, LiqResultDeleter> pResult(pRawResult);

    // One palette index per pixel, rows packed without padding, which is why row y starts at y *
    // nWidth when the lines are written.
    std::vector<unsigned char> indices(size_t(nWidth) * nHeight);
    if (liq_write_remapped_image(pResult.get(), pLiqImage.get(), indices.data(), indices.size()) !=
        LIQ_OK)
    {
        *pstrError = QStringLiteral("the colours could not be reduced to 256");
        return false;
    }
    // Fetched after remapping because remapping can still refine the palette. It belongs to
    // pResult and must not be freed here.
    const liq_palette* pPalette = liq_get_palette(pResult.get());

    // giflib wants a colour table whose size is a power of two; the unused tail stays black.
    const int nBits = GifBitSize(int(pPalette->count));
    std::vector<GifColorType> colours(size_t(1) << nBits, GifColorType{0, 0, 0});
    for (unsigned i = 0; i < pPalette->count; ++i)
        colours[i] =
            GifColorType{pPalette->entries[i].r, pPalette->entries[i].g, pPalette->entries[i].b};
    ColorMapObject* pMap = GifMakeMapObject(int(colours.size()), colours.data());

    int nError = 0;
    GifFileType* pGif = EGifOpen(pFile, GifWrite, &nError);
    if (!pGif || !pMap)
    {
        GifFreeMapObject(pMap);
        *pstrError = QString::fromUtf8(GifErrorString(nError));
        return false;
    }
    // The palette goes out as the global colour table; the image descriptor passes no table of its
    // own and therefore uses that one. Interlacing is off, so lines follow from top to bottom.
    bool bOk = EGifPutScreenDesc(pGif, nWidth, nHeight, nBits, 0, pMap) == GIF_OK &&
               EGifPutImageDesc(pGif, 0, 0, nWidth, nHeight, false, nullptr) == GIF_OK;
    for (int y = 0; bOk && y < nHeight; ++y)
        bOk = EGifPutLine(pGif, indices.data() + size_t(y) * nWidth, nWidth) == GIF_OK;
    // Has to be read before EGifCloseFile, which frees pGif.
    if (!bOk)
        *pstrError = QString::fromUtf8(GifErrorString(pGif->Error));
    GifFreeMapObject(pMap);
    // Closing runs after a failure as well, since it releases the encoder. It also writes the end
    // of the file and so can fail by itself; an earlier error message is kept in that case.
    if (EGifCloseFile(pGif, &nError) != GIF_OK && bOk)
    {
        *pstrError = QString::fromUtf8(GifErrorString(nError));
        bOk = false;
    }
    return bOk;
}

// Common exit of Save and SaveNew to the encoders. On false, *pstrError has been set; bytes
// already written stay on the device, and the caller has to discard them.
bool WriteImage(const QImage& image, EImageType eType, QIODevice* pFile, QString* pstrError)
{
    if (eType == EImageType::Gif)
        return WriteGif(image, pFile, pstrError);
    if (eType == EImageType::Bmp)
        return WriteBmp(image, pFile, pstrError);
    QImageWriter writer(pFile, QtFormatName(eType));
    if (writer.write(image))
        return true;
    *pstrError = writer.errorString();
    return false;
}
} // namespace

EImageType ImageTypeFromCode(int nCode)
{
    switch (nCode)
    {
    case 1:
        return EImageType::Jpeg;
    case 2:
        return EImageType::Png;
    case 3:
        return EImageType::Gif;
    case 4:
        return EImageType::Tiff;
    default:
        return EImageType::Bmp;
    }
}

QString ImageTypeExtension(EImageType eType)
{
    switch (eType)
    {
    case EImageType::Jpeg:
        return QStringLiteral("jpg");
    case EImageType::Png:
        return QStringLiteral("png");
    case EImageType::Gif:
        return QStringLiteral("gif");
    case EImageType::Tiff:
        return QStringLiteral("tif");
    case EImageType::Bmp:
        break;
    }
    return QStringLiteral("bmp");
}

CImage::CImage(QImage image) : m_image(std::move(image))
{
    // A null image is left null, so that IsNull still reports it; any other format is converted
    // once here and not at each access.
    if (!m_image.isNull() && m_image.format() != QImage::Format_RGB888)
        m_image.convertTo(QImage::Format_RGB888);
}

bool CImage::Create(int nWidth, int nHeight)
{
    m_image = QImage(nWidth, nHeight, QImage::Format_RGB888);
    // QImage comes back null for a size it cannot hold or allocate. The previous picture is gone
    // by then in either case.
    if (m_image.isNull())
        return false;
    // QImage leaves new pixel memory uninitialised.
    m_image.fill(Qt::black);
    return true;
}

void CImage::Destroy()
{
    m_image = QImage();
}

// The caller keeps x and y inside the image, as neither is checked. scanLine detaches, so if a
// copy taken through GetQImage still shares the pixels, the first call duplicates them all and
// that copy stays unchanged. The alpha of rgb is dropped.
void CImage::SetPixel(int x, int y, QRgb rgb)
{
    uchar* p = m_image.scanLine(y) + 3 * x;
    p[0] = uchar(qRed(rgb));
    p[1] = uchar(qGreen(rgb));
    p[2] = uchar(qBlue(rgb));
}

QRgb CImage::GetPixel(int x, int y) const
{
    // The const access avoids a detach. Pixel x = 2 occupies bytes 6 to 8 of its row, and qRgb
    // adds an alpha of 255.
    const uchar* p = m_image.constScanLine(y) + 3 * x;
    return qRgb(p[0], p[1], p[2]);
}

bool CImage::Load(const QString& strPath)
{
    QImageReader reader(strPath);
    // Makes the reader ignore the extension, so a PNG named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
    {
        Destroy();
        return false;
    }
    *this = CImage(std::move(image));
    return true;
}

bool CImage::Save(const QString& strPath, EImageType eType, QString* pstrError) const
{
    QString strError;
    bool bOk = false;
    // Written beside the target and renamed over it, so a failed save leaves no partial file
    // and an earlier file of that name intact.
    QSaveFile file(strPath);
    if (m_image.isNull())
        strError = QStringLiteral("there is no image to save");
    else if (!file.open(QIODevice::WriteOnly))
        strError = file.errorString();
    else
    {
        bOk = WriteImage(m_image, eType, &file, &strError);
        // The target name is only touched by commit. When WriteImage fails, commit is skipped and
        // the destructor of file discards the temporary file.
        if (bOk && !file.commit())
        {
            bOk = false;
            strError = file.errorString();
        }
    }
    if (!bOk && pstrError)
        *pstrError = strError;
    return bOk;
}

// An empty strError stands for success throughout: each step runs or is skipped by it, and it
// decides both the clean-up and the result. NameTaken returns early and leaves *pstrError alone.
CImage::ENewFile CImage::SaveNew(const QString& strPath, EImageType eType, QString* pstrError) const
{
    QString strError;
    if (m_image.isNull())
        strError = QStringLiteral("there is no image to save");
    const QByteArray path = QFile::encodeName(strPath);
    // O_EXCL also refuses a symbolic link of that name, dangling or not, so nothing outside
    // the folder can be reached through one.
    const int fd =
        strError.isEmpty()
            ? ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)
            : -1;
    if (fd < 0 && strError.isEmpty())
    {
        if (errno == EEXIST)
            return ENewFile::NameTaken;
        strError = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (fd >= 0)
    {
        QFile file;
        // With AutoCloseHandle the QFile closes fd once open has succeeded; after a failed open it
        // is still ours to close.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        {
            strError = file.errorString();
            ::close(fd);
        }
        else if (WriteImage(m_image, eType, &file, &strError))
        {
            // QFile buffers its output, so a full disk may show only at the flush or the close.
            // Both are checked before the file counts as written.
            if (!file.flush())
                strError = file.errorString();
            file.close();
            if (strError.isEmpty() && file.error() != QFileDevice::NoError)
                strError = file.errorString();
        }
        // The file is this call's own: a partial one goes.
        if (!strError.isEmpty())
            ::unlink(path.constData());
    }
    if (strError.isEmpty())
        return ENewFile::Written;
    if (pstrError)
        *pstrError = strError;
    return ENewFile::Failed;
}

void CImage::PrepareEncoder(EImageType eType)
{
    if (eType == EImageType::Bmp || eType == EImageType::Gif)
        return; // our own writers
    QBuffer buffer;
    // canWrite needs a writable device to look for a handler. That search is what loads the
    // plug-ins; the answer itself is not used.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, QtFormatName(eType)).canWrite();
}

void CImage::Draw(QPainter* pDC, const QRect& rcDest) const
{
    if (!m_image.isNull())
        pDC->drawImage(rcDest, m_image);
}
