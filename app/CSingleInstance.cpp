#include "CSingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace
{
constexpr int ConnectTimeoutMs = 2000;

// Sends strOpenPath to a running instance; false when nobody listens under the name.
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
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return true;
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
    // Two starts at the same moment must not both find no server and both listen.
    QLockFile claimLock(QDir::tempPath() + QStringLiteral("/") + strServerName +
                        QStringLiteral(".lock"));
    claimLock.lock();

    if (HandOver(strServerName, strOpenPath))
        return EResult::HandedOver;

    // Nobody answered: a name left behind by an instance that was killed is removed.
    QLocalServer::removeServer(strServerName);
    auto* pServer = new QLocalServer(this);
    pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!pServer->listen(strServerName))
    {
        delete pServer;
        return EResult::HandedOver;
    }
    m_pServer = pServer;
    connect(m_pServer, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return EResult::First;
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
            if (in.commitTransaction())
                emit activationRequested(strOpenPath);
        };
        connect(pSocket, &QLocalSocket::readyRead, this, readRequest);
        if (pSocket->bytesAvailable() > 0)
            readRequest();
    }
}
