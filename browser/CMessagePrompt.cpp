/*
 * Shows a message or a yes/no question in a modal box, unless an answerer is installed, which then
 * gives the answer without any window.
 */
#include "CMessagePrompt.h"

#include <QMessageBox>

namespace
{
CMessagePrompt::Answerer& TestAnswerer()
{
    static CMessagePrompt::Answerer s_answerer;
    return s_answerer;
}
} // namespace

CMessagePrompt::EAnswer CMessagePrompt::Ask(QWidget* pParent, const QString& strText,
                                            EButtons eButtons)
{
    if (TestAnswerer())
        return TestAnswerer()(strText, eButtons);
    if (eButtons == EButtons::Ok)
    {
        QMessageBox::information(pParent, QStringLiteral("Pictavo"), strText);
        return EAnswer::Ok;
    }
    // No is the default button, and closing the box without choosing Yes also counts as No.
    const auto nButton = QMessageBox::question(pParent, QStringLiteral("Pictavo"), strText,
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return nButton == QMessageBox::Yes ? EAnswer::Yes : EAnswer::No;
}

void CMessagePrompt::SetAnswerer(Answerer answerer)
{
    TestAnswerer() = std::move(answerer);
}
