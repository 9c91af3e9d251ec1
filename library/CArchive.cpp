/*
 * Reads and writes little-endian numbers and length-prefixed strings on a QIODevice. The typed
 * methods pass through ReadBytes or WriteBytes, which advance m_nPos and turn device errors into a
 * failure. A failure sticks: the first reason and position are kept, later reads give 0 or an
 * empty string and later writes do nothing, so a caller can process a run of fields and test IsOK
 * afterwards. Lengths from the file are checked against the bytes left before memory is reserved
 * for them.
 */
#include "CArchive.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

namespace
{
// Read as a 16-bit length after a first byte of 0xFF, it announces that the real length follows
// and that the text is UTF-16.
constexpr quint32 kWideMarker = 0xFFFE;

// Windows-1252 bytes 0x80-0x9F; the rest of the code page is Latin-1. The five bytes the code
// page leaves undefined become the control characters of the same value, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Narrow strings come from programs of either world: UTF-8 when they are valid UTF-8, else the
// Windows code page the settings file was first written under.
QString DecodeNarrow(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString str = utf8.decode(bytes);
    if (!utf8.hasError())
        return str;
    // Each byte becomes exactly one character, replacing whatever the failed decoding left: 0x80
    // becomes U+20AC through the table, 0xE9 stays U+00E9.
    str.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
    {
        const uchar c = uchar(bytes[i]);
        str[i] = QChar(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
    }
    return str;
}
} // namespace

CArchive::CArchive(QIODevice* pDevice, EMode eMode) : m_pDevice(pDevice), m_eMode(eMode)
{
    // Counts from the device's current position, so an archive may start in the middle of a
    // device.
    if (IsLoading())
        m_nSize = qMax<qint64>(0, m_pDevice->size() - m_pDevice->pos());
}

QString CArchive::GetError() const
{
    if (IsOK())
        return QString();
    return QStringLiteral("at byte %1: %2").arg(m_nErrorOffset).arg(m_strError);
}

// Only the first failure is recorded, as later ones are usually its consequences.
void CArchive::Fail(const QString& strReason)
{
    if (!IsOK())
        return;
    m_strError = strReason.isEmpty() ? QStringLiteral("failed") : strReason;
    m_nErrorOffset = m_nPos;
}

// Consumes nothing. Called before ReadBytes, it lets the error name the item that was cut off,
// since the more general message there then comes too late to be recorded.
bool CArchive::Need(qint64 nBytes, const char* pszWhat)
{
    if (!IsOK())
        return false;
    if (nBytes <= BytesLeft())
        return true;
    Fail(QStringLiteral("the file ends inside %1 (%2 bytes needed, %3 left)")
             .arg(QLatin1String(pszWhat))
             .arg(nBytes)
             .arg(BytesLeft()));
    return false;
}

bool CArchive::ReadBytes(void* pData, qint64 nBytes)
{
    if (!IsOK())
        return false;
    if (nBytes > BytesLeft())
    {
        Fail(QStringLiteral("the file ends early (%1 bytes needed, %2 left)")
                 .arg(nBytes)
                 .arg(BytesLeft()));
        return false;
    }
    const qint64 nRead = m_pDevice->read(static_cast<char*>(pData), nBytes);
    // A short read leaves m_nPos at the start of the item, and that is the offset reported.
    if (nRead != nBytes)
    {
        Fail(QStringLiteral("read error: %1").arg(m_pDevice->errorString()));
        return false;
    }
    m_nPos += nBytes;
    return true;
}

// 0 is also the result of a failure, so only IsOK tells the two apart; the wider reads behave
// alike.
quint8 CArchive::ReadUInt8()
{
    quint8 n = 0;
    return Need(1, "a string length") && ReadBytes(&n, 1) ? n : 0;
}

quint16 CArchive::ReadUInt16()
{
    uchar buf[2];
    return Need(2, "a string length") && ReadBytes(buf, 2) ? qFromLittleEndian<quint16>(buf) : 0;
}

quint32 CArchive::ReadUInt32()
{
    uchar buf[4];
    return Need(4, "a 4-byte number") && ReadBytes(buf, 4) ? qFromLittleEndian<quint32>(buf) : 0;
}

qint32 CArchive::ReadInt32()
{
    return static_cast<qint32>(ReadUInt32());
}

// The length grows by escapes: one byte, after 0xFF two bytes, after 0xFFFF four. A wide string of
// 300 characters starts FF FE FF, then FF 2C 01. A failed read gives 0, which matches no escape,
// so a cut-off prefix ends at the IsOK test.
QString CArchive::ReadString()
{
    const qint64 nStart = m_nPos;
    bool bWide = false;
    quint64 nLength = ReadUInt8();
    if (nLength == 0xFF)
    {
        nLength = ReadUInt16();
        if (nLength == kWideMarker)
        {
            bWide = true;
            nLength = ReadUInt8();
            if (nLength == 0xFF)
                nLength = ReadUInt16();
        }
        if (nLength == 0xFFFF)
            nLength = ReadUInt32();
    }
    if (!IsOK())
        return QString();
    // Below these limits the 64-bit byte count cannot overflow. Lengths that are merely too large
    // for the file are left to Need.
    if (nLength == 0xFFFFFFFFu || (bWide && nLength >= 0x80000000u))
    {
        Fail(QStringLiteral("invalid string length %1 (string starts at byte %2)")
                 .arg(nLength)
                 .arg(nStart));
        return QString();
    }
    const qint64 nBytes = static_cast<qint64>(nLength) * (bWide ? 2 : 1);
    // Must come before the buffers are created, or a damaged length could ask for gigabytes.
    if (!Need(nBytes, bWide ? "a text string" : "a narrow text string"))
        return QString();
    if (!bWide)
    {
        QByteArray bytes(nBytes, Qt::Uninitialized);
        if (!ReadBytes(bytes.data(), nBytes))
            return QString();
        return DecodeNarrow(bytes);
    }
    QString str(static_cast<qsizetype>(nLength), Qt::Uninitialized);
    // Fills the string's UTF-16 storage directly, so only a big-endian host has to swap the units
    // afterwards.
    if (!ReadBytes(str.data(), nBytes))
        return QString();
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (QChar& ch : str)
            ch = QChar(qFromLittleEndian(ch.unicode()));
    return str;
}

// Tests an item count before the caller reserves or loops. Dividing avoids the overflow a product
// could have, and nMinBytes must not be 0. With 100 bytes left and 8 per item, 12 passes and 13
// fails. Zero and negative counts pass, so the caller has to handle them.
bool CArchive::CanHold(qint64 nCount, qint64 nMinBytes, const char* pszWhat)
{
    if (!IsOK())
        return false;
    if (nCount < 1 || nCount <= BytesLeft() / nMinBytes)
        return true;
    Fail(QStringLiteral("%1 %2 cannot fit in the %3 bytes left")
             .arg(nCount)
             .arg(QLatin1String(pszWhat))
             .arg(BytesLeft()));
    return false;
}

// Bounds the recursion that file content can cause. The depth rises only when the result is true;
// a refusal leaves it as it was.
bool CArchive::EnterNested(const char* pszWhat)
{
    if (!IsOK())
        return false;
    if (m_nDepth >= kMaxDepth)
    {
        Fail(QStringLiteral("%1 nested deeper than %2 levels")
                 .arg(QLatin1String(pszWhat))
                 .arg(kMaxDepth));
        return false;
    }
    ++m_nDepth;
    return true;
}

void CArchive::WriteBytes(const void* pData, qint64 nBytes)
{
    if (!IsOK() || nBytes <= 0)
        return;
    // A partial write is a failure too; m_nPos then stays put although some bytes may have reached
    // the device.
    if (m_pDevice->write(static_cast<const char*>(pData), nBytes) != nBytes)
    {
        Fail(QStringLiteral("write error: %1").arg(m_pDevice->errorString()));
        return;
    }
    m_nPos += nBytes;
}

void CArchive::WriteUInt8(quint8 n)
{
    WriteBytes(&n, 1);
}

void CArchive::WriteUInt16(quint16 n)
{
    uchar buf[2];
    qToLittleEndian(n, buf);
    WriteBytes(buf, 2);
}

void CArchive::WriteUInt32(quint32 n)
{
    uchar buf[4];
    qToLittleEndian(n, buf);
    WriteBytes(buf, 4);
}

void CArchive::WriteInt32(qint32 n)
{
    WriteUInt32(static_cast<quint32>(n));
}

// Writes the wide form whatever the text, so nothing depends on a code page. "abc" becomes FF FE
// FF 03 61 00 62 00 63 00.
void CArchive::WriteString(const QString& str)
{
    const quint32 nLength = static_cast<quint32>(str.size());
    WriteUInt8(0xFF);
    WriteUInt16(kWideMarker);
    if (nLength < 0xFF)
        WriteUInt8(static_cast<quint8>(nLength));
    else
    {
        WriteUInt8(0xFF);
        // 0xFFFE and 0xFFFF serve as marker and escape in 16-bit lengths, so strings of those
        // lengths already take the four-byte form.
        if (nLength < 0xFFFE)
            WriteUInt16(static_cast<quint16>(nLength));
        else
        {
            WriteUInt16(0xFFFF);
            WriteUInt32(nLength);
        }
    }
    // On a little-endian host the memory already has the file's layout and goes out in one block.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        WriteBytes(str.utf16(), static_cast<qint64>(nLength) * 2);
    else
        for (QChar ch : str)
            WriteUInt16(ch.unicode());
}
