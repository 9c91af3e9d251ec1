#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// A little-endian stream over a device, storing or loading, with the string forms of the
// settings file. Loading is bounded: every length, count and block size is checked against the
// bytes left before anything is allocated, so a damaged file cannot make it allocate more than
// the file holds. The first failure is kept (with its offset) and later reads return zeros and
// empty strings, so readers only need to test IsOK() where they loop.
// Used on one thread at a time; the device stays the caller's.
class CArchive
{
public:
    enum class EMode
    {
        Store,
        Load,
    };

    // Loading reads from the device's current position to its end.
    CArchive(QIODevice* pDevice, EMode eMode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_eMode == EMode::Store; }
    bool IsLoading() const { return m_eMode == EMode::Load; }

    bool IsOK() const { return m_strError.isEmpty(); }
    // "at byte N: what was wrong"; empty while IsOK().
    QString GetError() const;
    qint64 GetPosition() const { return m_nPos; }
    qint64 BytesLeft() const { return m_nSize - m_nPos; }

    void WriteInt32(qint32 n);
    void WriteUInt32(quint32 n);
    // Always the wide form: FF FE FF, the length in code units, UTF-16LE text.
    void WriteString(const QString& str);
    void WriteBytes(const void* pData, qint64 nBytes);

    qint32 ReadInt32();
    quint32 ReadUInt32();
    // The wide form, or the narrow form: UTF-8 if it is valid UTF-8, else Windows-1252.
    QString ReadString();
    bool ReadBytes(void* pData, qint64 nBytes);

    // True when nCount records of at least nMinBytes each can still be in the stream;
    // otherwise fails the archive, naming pszWhat. A count below 1 always fits.
    bool CanHold(qint64 nCount, qint64 nMinBytes, const char* pszWhat);
    // Nesting guard for recursive records, storing and loading: false (and failed) past
    // kMaxDepth levels, so a damaged file cannot exhaust the stack and no file is written that
    // could not be read back. Every successful Enter is paired with a Leave.
    bool EnterNested(const char* pszWhat);
    void LeaveNested() { --m_nDepth; }

    // Marks the archive failed at the current offset (first failure wins).
    void Fail(const QString& strReason);

    static constexpr int kMaxDepth = 1000;

private:
    bool Need(qint64 nBytes, const char* pszWhat);
    quint8 ReadUInt8();
    quint16 ReadUInt16();
    void WriteUInt8(quint8 n);
    void WriteUInt16(quint16 n);

    QIODevice* m_pDevice;
    EMode m_eMode;
    qint64 m_nPos = 0;
    qint64 m_nSize = 0; // bytes readable from the start position; unused when storing
    int m_nDepth = 0;
    QString m_strError;
    qint64 m_nErrorOffset = -1;
};
