#pragma once
// A table heading that wraps onto a second line, between words, when its
// column is narrower than the heading on one line: "Capital restant" over a
// column of amounts reads "Capital / restant" instead of "Capital resta…".
// A column sized to its contents asks only for the wider of the two lines,
// so a long heading over short figures no longer widens the table past the
// window. Headings with a space keep room for two lines, so the heading's
// height does not change as the window is resized.

#include <QHeaderView>

class QTableView;

namespace ui {

class EnteteRepliable : public QHeaderView
{
    Q_OBJECT
public:
    explicit EnteteRepliable(QWidget *parent = nullptr);

    // Puts one on t's columns (before their sizes and modes are set: they
    // belong to the heading); gives it.
    static EnteteRepliable *installer(QTableView *t);

    // Whether the heading of that column is drawn on two lines at its
    // present width.
    bool replie(int colonne) const;
    // The heading's text split where its two lines are the narrowest (the
    // text itself when it holds no space).
    static QString enDeuxLignes(const QString &texte, const QFontMetrics &m);

protected:
    QSize sectionSizeFromContents(int colonne) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int colonne) const override;

private:
    QString texte(int colonne) const;
    QFontMetrics mesures() const;
};

} // namespace ui
