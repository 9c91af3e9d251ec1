#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Shows the about box modally on the user-interface thread. nKind and nReserved are the
// caller's tags (the program passes 2 and 0); strExePath is shown so a user can tell which
// build runs; clrBack (0x00BBGGRR) is the dialog's background. Returns the dialog's result.
int QBMAbout(int nKind, const QString& strExePath, quint32 clrBack, int nReserved,
             QWidget* pParent = nullptr);
