/*
 * Draws one centred line of text in a fixed-size sunken box. The setters store a new text or
 * colour and call update(), so painting comes later from the event loop, and paintEvent builds the
 * whole picture from those two fields. The size depends on the font alone, which is why the
 * constructor sets the font before asking for sizeHint().
 */
#include "CTimecodectrlctrl.h"

#include "ColorRef.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace
{
constexpr int kPadX = 8;
constexpr int kPadY = 3;
} // namespace

CTimecodectrlctrl::CTimecodectrlctrl(QWidget* pParent)
    : QWidget(pParent), m_strText(QStringLiteral("00:00:00:00")), m_clrBack(0x00FFFFFF)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

int CTimecodectrlctrl::SetTimecodeText(const QString& strText)
{
    if (strText != m_strText)
    {
        m_strText = strText;
        update();
    }
    return 0;
}

int CTimecodectrlctrl::SetBackColor(quint32 clrBack)
{
    // The top byte is dropped: 0xFF123456 is kept, and returned by GetBackColor, as 0x00123456.
    m_clrBack = clrBack & 0x00FFFFFF;
    update();
    return 0;
}

QSize CTimecodectrlctrl::sizeHint() const
{
    const QFontMetrics fm(font());
    // Wide enough for any hour count the conversions produce without resizing as it plays.
    const int nTextWidth = fm.horizontalAdvance(QStringLiteral("000:00:00:00"));
    return {nTextWidth + 2 * kPadX, fm.height() + 2 * kPadY};
}

void CTimecodectrlctrl::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QColor clrBack = ColorFromRef(m_clrBack);
    dc.fillRect(rect(), clrBack);

    QStyleOptionFrame opt;
    opt.initFrom(this);
    opt.frameShape = QFrame::Panel;
    opt.state |= QStyle::State_Sunken;
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    style()->drawPrimitive(QStyle::PE_Frame, &opt, &dc, this);

    // Lightness is the mean of the largest and smallest channel: 0x008D8D8D gives about 0.55, so
    // black text.
    dc.setPen(clrBack.lightnessF() < 0.5 ? Qt::white : Qt::black);
    dc.drawText(rect(), Qt::AlignCenter, m_strText);
}
