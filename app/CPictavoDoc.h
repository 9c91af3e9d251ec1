#pragma once

#include <QObject>
#include <QString>

// The document of one library window. It holds no data: every library window shows the one
// library of g_SetObj, whatever .pvo file it was opened for. Never modified, so closing a
// library window never prompts.
class CPictavoDoc : public QObject
{
    Q_OBJECT

public:
    explicit CPictavoDoc(QObject* pParent = nullptr);

    // "Pictavo1", "Pictavo2", ... for new documents; the file name for opened ones.
    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& strTitle) { m_strTitle = strTitle; }
    // Absolute path of the .pvo file; empty for a new document.
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& strPathName);

private:
    QString m_strTitle;
    QString m_strPathName;
};
