#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace quorvel {

class ElidedLabel;

// One tile of the Dashboard's numbers: a small title with its symbol, a big one-line value
// and a one-line detail under it, on a rounded background that fills its grid cell. A
// value too wide for the tile first shrinks, down to 70 % of its size, and only then is
// cut. A tile without a detail keeps the detail's line, so every tile is as tall as the
// others. Assistive tools read the tile as one element. GUI thread.
class StatCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 12;
    static constexpr int lineSpacing = 4;
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal minimumValueScale = 0.7;

    explicit StatCard(QWidget *parent = nullptr);

    // Shows the texts, all as plain text; line breaks in them show as spaces.
    void setTile(
        const QString &title, const QString &value, const std::optional<QString> &detail, const QString &systemImage);

    QString title() const;
    QString value() const { return m_value; }
    std::optional<QString> detail() const { return m_detail; }
    QString systemImage() const { return m_systemImage; }
    // The value as drawn: all of it, or cut with "…" when even 70 % of its size is too wide.
    QString shownValue() const;
    // The pixel size the value is drawn at now.
    int valuePixelSize() const;

    // The largest pixel size from the font's own down to 70 % of it at which the text fits
    // in `width`; 70 % of it when none does.
    static int fittedPixelSize(const QString &text, const QFont &font, int width);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    void fitValue();

    QString m_systemImage;
    QString m_value;
    std::optional<QString> m_detail;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_valueLabel;
    ElidedLabel *m_detailLabel;
};

} // namespace quorvel
