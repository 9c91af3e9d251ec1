#pragma once

#include <QColor>
#include <QtGlobal>

// Colours are kept as 0x00BBGGRR references (g_SetObj.m_clrBack and the cell colours).
inline QColor ColorFromRef(quint32 clrRef)
{
    return QColor(int(clrRef & 0xFF), int((clrRef >> 8) & 0xFF), int((clrRef >> 16) & 0xFF));
}
