#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the terminal or session that started the program went)
// into a Qt signal on the user-interface thread (self-pipe), so the program closes as if the
// user had closed its window and saves the library. One instance.
class CSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CSignalWatcher(QObject* pParent = nullptr);
    ~CSignalWatcher() override;

signals:
    void terminationRequested();

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
};
