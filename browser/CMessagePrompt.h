#pragma once

#include <QString>

#include <functional>

class QWidget;

// The library windows' message boxes. Tests replace the person answering them with
// SetAnswerer; user-interface thread only.
class CMessagePrompt
{
public:
    enum class EButtons
    {
        Ok,
        YesNo,
    };
    enum class EAnswer
    {
        Ok,
        Yes,
        No,
    };
    using Answerer = std::function<EAnswer(const QString& strText, EButtons eButtons)>;

    static EAnswer Ask(QWidget* pParent, const QString& strText, EButtons eButtons);
    // An empty answerer restores the real message box.
    static void SetAnswerer(Answerer answerer);
};
