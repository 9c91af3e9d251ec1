#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

class CSetObj;

// Saves the settings root to its file a short time after each change, so that a crash, a
// power cut or kill -9 loses at most the last few seconds. The user-interface thread takes a
// snapshot (CSetObj::CopyForSave: strings and thumbnails shared, not copied) and a worker
// thread writes it with SaveSettings (atomically) and destroys it. One write at a time; a
// change during a write is saved after it. Used on the user-interface thread only; the worker
// touches nothing but its snapshot and its result.
class CAutoSave : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultDelay{2000};

    // pSet (not owned) outlives this object.
    CAutoSave(const QString& strPath, const CSetObj* pSet,
              std::chrono::milliseconds nDelay = kDefaultDelay, QObject* pParent = nullptr);
    // Waits for a write in progress; a change not written yet is left to the caller's
    // SaveNow.
    ~CAutoSave() override;

    // Something of pSet changed: it is written after the delay.
    void MarkChanged();
    // True while a change has not reached the file.
    bool HasUnsavedChanges() const { return m_nChanges != m_nSavedChanges; }
    // Waits for a write in progress, then writes pSet whole on this thread (the exit save).
    // False, with the reason, when the file could not be written; the previous one is intact.
    bool SaveNow(QString* pstrError);
    // The longest time the user-interface thread spent taking a snapshot so far.
    std::chrono::microseconds GetLongestSnapshot() const { return m_nLongestSnapshotUs; }

signals:
    // A save after a change failed; the next change (or SaveNow) tries again.
    void saveFailed(const QString& strReason);

private:
    struct SWrite;

    void OnTimer();
    // Joins the finished (or finishing) worker and takes its result.
    void FinishWrite();

    QString m_strPath;
    const CSetObj* m_pSet;
    QTimer m_timer;
    quint64 m_nChanges = 0;
    quint64 m_nSavedChanges = 0;
    std::unique_ptr<SWrite> m_pWrite; // the write in progress, if any
    std::thread m_worker;
    std::chrono::microseconds m_nLongestSnapshotUs{0};
};
