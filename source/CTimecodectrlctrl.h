#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

// The timecode display above the picture: one line of "00:00:00:00" text in a sunken box.
// User-interface thread only.
class CTimecodectrlctrl : public QWidget
{
    Q_OBJECT

public:
    explicit CTimecodectrlctrl(QWidget* pParent = nullptr);

    // Both return 0; the result exists for callers that expect one and is never examined.
    int SetTimecodeText(const QString& strText);
    // clrBack is 0x00BBGGRR; the text takes black or white, whichever reads better on it.
    int SetBackColor(quint32 clrBack);

    QString GetTimecodeText() const { return m_strText; }
    quint32 GetBackColor() const { return m_clrBack; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_strText;
    quint32 m_clrBack;
};
