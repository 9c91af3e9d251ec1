#pragma once

#include <QProxyStyle>

// The Qt style of an application look (a QStyleFactory key), with disabled icons that every
// look draws the same way: grey and faded towards the bar behind them, so they are dimmer
// than the enabled ones on light and dark bars alike. User-interface thread only.
class CLookStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit CLookStyle(const QString& strBaseKey);

    // The QStyleFactory key this style was made from.
    QString GetBaseKey() const { return m_strBaseKey; }

    QPixmap generatedIconPixmap(QIcon::Mode eMode, const QPixmap& pixmap,
                                const QStyleOption* pOption) const override;

private:
    QString m_strBaseKey;
};
