#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running Pictavo per user and data folder. The first start listens on a local server; a
// later start connects, hands over what it was asked to open and ends. A server name left by
// a crashed instance is detected (nobody answers) and taken over. User-interface thread only.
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
        First,      // this instance listens now
        HandedOver, // another instance runs and got strOpenPath
    };
    // Becomes the first instance, or hands strOpenPath (may be empty: only raise) to the one
    // that runs. Listening can fail only if the name cannot be taken at all; that is treated
    // as another instance running, as the platform's mutex failure was.
    EResult Claim(const QString& strServerName, const QString& strOpenPath);

signals:
    // Another start asked this instance to come to the front and open strOpenPath if not empty.
    void activationRequested(const QString& strOpenPath);

private:
    void OnNewConnection();

    QLocalServer* m_pServer = nullptr; // owned through QObject parenthood
};
