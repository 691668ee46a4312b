#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

namespace quorvel::ClaudeAdvice {

// A prompt written line by line into one text: lines joined by single line feeds, none
// after the last. Each line is appended from its pieces, so a prompt of many thousand
// lines costs no text per line.
class PromptText {
public:
    void line(std::initializer_list<QStringView> pieces)
    {
        if (m_started)
            m_text.append(QLatin1Char('\n'));
        m_started = true;
        for (const QStringView piece : pieces)
            m_text.append(piece);
    }
    void line(QStringView text) { line({text}); }
    void lines(const QStringList &texts)
    {
        for (const QString &text : texts)
            line(text);
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    bool m_started = false;
};

} // namespace quorvel::ClaudeAdvice
