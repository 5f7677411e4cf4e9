#pragma once
// A plain text of one or more lines (split at '\n') that never wraps: as
// tall as its lines, each line cut with an ellipsis when the room runs out
// (the whole text then in its tooltip). A list of hundreds of cards lays
// these out without measuring a single text: a wrapped label is measured
// again at every width the layout tries, and its words shaped each time.

#include <QColor>
#include <QFont>
#include <QLabel>

namespace ui {

class TexteLignes : public QLabel
{
public:
    explicit TexteLignes(const QString &texte, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    bool coupe() const;
};

// One in the application font scaled by relatif, with weight, in couleur
// (set on its own palette, as ui::texteColore does).
TexteLignes *texteLignes(
    const QString &texte, double relatif, QFont::Weight graisse, const QColor &couleur, QWidget *parent);

} // namespace ui
