#include "CAutoSave.h"

#include "CSetObj.h"
#include "SettingsFile.h"

#include <QElapsedTimer>

#include <algorithm>
#include <pthread.h>

// Made on the user-interface thread; the worker owns the snapshot and fills in the result,
// which the user-interface thread reads only after joining it.
struct CAutoSave::SWrite
{
    std::unique_ptr<CSetObj> pSnapshot;
    quint64 nChanges = 0; // the change count the snapshot holds
    bool bSaved = false;
    QString strError;
};

CAutoSave::CAutoSave(const QString& strPath, const CSetObj* pSet, std::chrono::milliseconds nDelay,
                     QObject* pParent)
    : QObject(pParent), m_strPath(strPath), m_pSet(pSet)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(nDelay);
    connect(&m_timer, &QTimer::timeout, this, &CAutoSave::OnTimer);
}

CAutoSave::~CAutoSave()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CAutoSave::MarkChanged()
{
    ++m_nChanges;
    // Not restarted by later changes: steady grabbing still saves every few seconds.
    if (!m_timer.isActive() && !m_pWrite)
        m_timer.start();
}

void CAutoSave::OnTimer()
{
    if (m_pWrite || !HasUnsavedChanges())
        return;
    QElapsedTimer clock;
    clock.start();
    m_pWrite = std::make_unique<SWrite>();
    m_pWrite->pSnapshot = m_pSet->CopyForSave();
    m_pWrite->nChanges = m_nChanges;
    m_nLongestSnapshotUs =
        std::max(m_nLongestSnapshotUs, std::chrono::microseconds(clock.nsecsElapsed() / 1000));
    SWrite* pWrite = m_pWrite.get();
    m_worker = std::thread(
        [this, pWrite]
        {
            pthread_setname_np(pthread_self(), "AutoSave");
            pWrite->bSaved = SaveSettings(m_strPath, pWrite->pSnapshot.get(), &pWrite->strError);
            pWrite->pSnapshot.reset();
            // Dropped with this object if it is destroyed first (its destructor joins).
            QMetaObject::invokeMethod(this, &CAutoSave::FinishWrite, Qt::QueuedConnection);
        });
}

void CAutoSave::FinishWrite()
{
    if (!m_pWrite)
        return;
    m_worker.join();
    const std::unique_ptr<SWrite> pWrite = std::move(m_pWrite);
    if (pWrite->bSaved)
        m_nSavedChanges = std::max(m_nSavedChanges, pWrite->nChanges);
    else
        emit saveFailed(pWrite->strError);
    if (pWrite->bSaved && HasUnsavedChanges() && !m_timer.isActive())
        m_timer.start();
}

bool CAutoSave::SaveNow(QString* pstrError)
{
    m_timer.stop();
    if (m_pWrite)
    {
        m_worker.join();
        m_pWrite.reset();
    }
    const quint64 nChanges = m_nChanges;
    if (!SaveSettings(m_strPath, m_pSet, pstrError))
        return false;
    m_nSavedChanges = nChanges;
    return true;
}
