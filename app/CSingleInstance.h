#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running Pictavo per user and data folder. The first start holds a lock file until it has
// saved at exit and listens on a local server; a later start connects, hands over what it was
// asked to open, waits for the answer and ends. While the first one closes (it no longer
// answers), a later start waits for the lock and then starts, reading the file just saved. A
// lock and server name left by a crashed instance are taken over. User-interface thread only.
class CSingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit CSingleInstance(QObject* pParent = nullptr);
    ~CSingleInstance() override;

    // "QBM Pictavo-<uid>-<hash of strDataPath>": separate data folders (tests, a portable copy
    // beside an installed one) have separate settings files and may run side by side.
    static QString ServerName(const QString& strDataPath);

    enum class EResult
    {
        First,      // this instance holds the lock and listens now
        HandedOver, // another instance runs and took strOpenPath
        NoAnswer,   // another instance holds the lock but neither answered nor ended in a
                    // minute, or the name could not be listened on
    };
    // Becomes the first instance, or hands strOpenPath (may be empty: only raise) to the one
    // that runs; waits while that one is closing.
    EResult Claim(const QString& strServerName, const QString& strOpenPath);
    // At the start of shutdown: later starts are no longer answered and wait for the lock,
    // which goes with this object.
    void StopListening();

signals:
    // Another start asked this instance to come to the front and open strOpenPath if not empty.
    void activationRequested(const QString& strOpenPath);

private:
    void OnNewConnection();

    QLocalServer* m_pServer = nullptr; // owned through QObject parenthood
    std::unique_ptr<QLockFile> m_pLock;
};
