#pragma once

#include "Quorvel/MarkdownView/StyledText.h"
#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QPalette;

namespace quorvel {

// A piece of code in a rounded box that scrolls sideways; lines never wrap, and the text can
// be selected and copied. Code of up to `coloredOnTheSpot` UTF-16 units is coloured at
// once; longer code shows plain until a background task has found its tokens, whose result
// counts only while the code and language are still those it was started for. Colours
// follow the light or dark palette. GUI thread.
class CodeBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype coloredOnTheSpot = 2'000;

    CodeBlock(const QString &code, CodeLanguage language, QWidget *parent = nullptr);

    const QString &code() const { return m_key.code; }
    CodeLanguage language() const { return m_key.language; }
    // Shows other code; a colouring under way for the old code is dropped.
    void setCode(const QString &code, CodeLanguage language);

    // What the block shows now.
    StyledText text() const;
    // The code with each token's range in its kind's colour, in list order; a token that
    // ends beyond the code is skipped.
    static StyledText colored(const QString &code, const QList<SyntaxToken> &tokens, const QPalette &palette);
    // The monospaced callout font every code block uses.
    static QFont font();

signals:
    // A background colouring was stored and is shown now.
    void coloringStored();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Key {
        QString code;
        CodeLanguage language = CodeLanguage::plain;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct Coloring {
        Key key;
        QList<SyntaxToken> tokens;
    };

    void startColoring();
    void render();
    void fitHeight();

    Key m_key;
    // The last background colouring; it counts only while its key is the block's.
    std::optional<Coloring> m_colored;
    quint64 m_coloringGeneration = 0;
    QPlainTextEdit *m_view;
};

} // namespace quorvel
