/*
 * Makes an opened document's path absolute and takes the file name as title.
 */
#include "CPictavoDoc.h"

#include <QFileInfo>

CPictavoDoc::CPictavoDoc(QObject* pParent) : QObject(pParent) {}

void CPictavoDoc::SetPathName(const QString& strPathName)
{
    m_strPathName = QFileInfo(strPathName).absoluteFilePath();
    m_strTitle = QFileInfo(strPathName).fileName();
}
