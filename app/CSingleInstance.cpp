#include "CSingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace
{
constexpr int ConnectTimeoutMs = 2000;
// How long a later start waits for a running instance that neither answers nor ends (it may be
// saving a large library at exit).
constexpr int WaitForRunningMs = 60000;
constexpr int RetryMs = 100;
constexpr char kAccepted = 'A';

// Sends strOpenPath to a running instance; true only when it answered that it took it (an
// instance that is closing does not answer).
bool HandOver(const QString& strServerName, const QString& strOpenPath)
{
    QLocalSocket socket;
    socket.connectToServer(strServerName);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << strOpenPath;
    socket.write(data);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    bool bAccepted = false;
    if (socket.waitForReadyRead(ConnectTimeoutMs))
        bAccepted = socket.read(1) == QByteArray(1, kAccepted);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return bAccepted;
}
} // namespace

CSingleInstance::CSingleInstance(QObject* pParent) : QObject(pParent) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::ServerName(const QString& strDataPath)
{
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(strDataPath).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return QStringLiteral("QBM Pictavo-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

CSingleInstance::EResult CSingleInstance::Claim(const QString& strServerName,
                                                const QString& strOpenPath)
{
    // The lock is the instance: held from here until this object goes, after the exit save,
    // so a later start never reads a settings file that is being replaced. A lock left by a
    // killed instance is stale (its process is gone) and taken over.
    auto pLock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/") +
                                             strServerName + QStringLiteral(".lock"));
    pLock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    while (!pLock->tryLock(0))
    {
        // No lock can be made at all (the temporary folder is not writable): the server name
        // alone decides, as it did before there was a lock.
        if (pLock->error() != QLockFile::LockFailedError)
        {
            if (HandOver(strServerName, strOpenPath))
                return EResult::HandedOver;
            pLock.reset();
            break;
        }
        if (HandOver(strServerName, strOpenPath))
            return EResult::HandedOver;
        if (waited.elapsed() > WaitForRunningMs)
            return EResult::NoAnswer;
        // Closing: it saves, then lets go of the lock.
        if (pLock->tryLock(RetryMs))
            break;
    }
    m_pLock = std::move(pLock);

    // A name left behind by an instance that was killed is removed.
    QLocalServer::removeServer(strServerName);
    auto* pServer = new QLocalServer(this);
    pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!pServer->listen(strServerName))
    {
        delete pServer;
        return EResult::NoAnswer;
    }
    m_pServer = pServer;
    connect(m_pServer, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return EResult::First;
}

void CSingleInstance::StopListening()
{
    delete m_pServer;
    m_pServer = nullptr;
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection())
    {
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        auto readRequest = [this, pSocket]
        {
            QDataStream in(pSocket);
            in.startTransaction();
            QString strOpenPath;
            in >> strOpenPath;
            if (!in.commitTransaction())
                return;
            pSocket->write(QByteArray(1, kAccepted));
            pSocket->flush();
            emit activationRequested(strOpenPath);
        };
        connect(pSocket, &QLocalSocket::readyRead, this, readRequest);
        if (pSocket->bytesAvailable() > 0)
            readRequest();
    }
}
