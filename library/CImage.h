#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QRect;

// Encoder of a grab, by the settings' type code (never by a file's extension).
enum class EImageType
{
    Bmp = 0,
    Jpeg = 1,
    Png = 2,
    Gif = 3,
    Tiff = 4,
};

// Any code outside 0-4 means BMP.
EImageType ImageTypeFromCode(int nCode);
// "bmp", "jpg", "png", "gif", "tif".
QString ImageTypeExtension(EImageType eType);

// A 24-bit image over QImage: create, pixels, load, save by encoder, draw scaled.
// Not shared between threads while one of them changes it.
class CImage
{
public:
    CImage() = default;
    explicit CImage(QImage image);

    bool Create(int nWidth, int nHeight); // 24-bit, black
    void Destroy();
    bool IsNull() const { return m_image.isNull(); }
    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }

    // (x, y) counts rows from the top. Colours are QRgb (0xAARRGGBB).
    void SetPixel(int x, int y, QRgb rgb);
    QRgb GetPixel(int x, int y) const;

    // BMP, JPEG, PNG, GIF, TIFF by content. False (and an empty image) when unreadable.
    bool Load(const QString& strPath);
    // Replaces a file of that name. False, with the reason, when it was not written.
    bool Save(const QString& strPath, EImageType eType, QString* pstrError = nullptr) const;

    enum class ENewFile
    {
        Written,
        NameTaken, // something (a file, folder or link) has that name; nothing was written
        Failed,    // the reason is in pstrError; no file is left behind
    };
    // Creates a new regular file and writes it: never replaces anything and never writes
    // through a symbolic link.
    ENewFile SaveNew(const QString& strPath, EImageType eType, QString* pstrError = nullptr) const;

    void Draw(QPainter* pDC, const QRect& rcDest) const;

    // Loads what the encoder of eType needs (Qt's image plug-ins) so that a first Save does not
    // wait for it; a batch starts this on a worker while it decodes. Any thread.
    static void PrepareEncoder(EImageType eType);

    const QImage& GetQImage() const { return m_image; }

private:
    QImage m_image;
};
