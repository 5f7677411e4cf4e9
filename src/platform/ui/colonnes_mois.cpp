/*
 * Draws two monthly series as paired columns in a strip that scrolls sideways, with a colour
 * legend under it. The column heights are computed once, when the chart is built, and painting
 * only places them, so new values need a new widget. Widths follow the room available at each
 * painting.
 */
#include "platform/ui/colonnes_mois.h"

#include "platform/graphiques.h"
#include "base/theme.h"
#include "platform/ui/style.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The paired columns of all months, side by side, bottom-aligned.
class ColonnesPaires : public QWidget
{
public:
    ColonnesPaires(QStringList mois, QList<double> a, QList<double> b, QWidget *parent)
        : QWidget(parent), m_mois(std::move(mois)), m_hauteurs(graphiques::hauteursColonnes(a, b))
    {
        // Narrower months in a narrow window, down to the two columns and a
        // little room; only below that does the chart scroll.
        setMinimumSize(int(m_mois.size()) * largeurMin, 112);
        setMaximumHeight(112);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {int(m_mois.size()) * largeurGroupe, 112}; }

protected:
    static constexpr int largeurGroupe = 5 + 9 + 2 + 9 + 5 + 8; // margins, columns and room for the label
    // Twelve months ask for 12 × 38 = 456 pixels and can shrink to 12 × 26 = 312 before the strip
    // scrolls.
    static constexpr int largeurMin = 9 + 2 + 9 + 6;

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = ui::police(0.72);
        p.setFont(f);
        const int hauteurTexte = QFontMetrics(f).height();
        // The foot of the columns, leaving the label's height and a gap of 3 under it; y grows
        // downwards, so a column's top is base minus its height.
        const int base = height() - hauteurTexte - 3;
        // The months share the whole width; the columns widen with them, up
        // to a width that still reads as a column.
        const int g = m_mois.isEmpty() ? largeurGroupe : std::max(width() / int(m_mois.size()), largeurMin);
        // With 500 pixels for 12 months, g is 41 and c is (41 - 16) / 2 = 12. At the narrowest, g
        // = 26 would give 5, raised to 9; from g = 72 on, c stays at 28.
        const int c = std::clamp((g - 16) / 2, 9, 28);
        for (qsizetype i = 0; i < m_mois.size(); ++i) {
            // Centres the pair and its gap of 2 in the month: for g = 41 and c = 12, it starts (41
            // - 26) / 2 = 7 pixels in.
            const int x = int(i) * g + (g - 2 * c - 2) / 2;
            // Past the end of a shorter series, value() gives 0, for which colonne() draws
            // nothing.
            colonne(p, QRectF(x, base - m_hauteurs.a.value(i), c, m_hauteurs.a.value(i)), theme::em());
            colonne(p, QRectF(x + c + 2, base - m_hauteurs.b.value(i), c, m_hauteurs.b.value(i)), theme::dore());
            p.setPen(theme::gris());
            p.drawText(
                QRect(int(i) * g, base + 3, g, hauteurTexte), Qt::AlignHCenter, graphiques::libelleMois(m_mois[i]));
        }
    }

private:
    static void colonne(QPainter &p, const QRectF &r, const QColor &c)
    {
        if (r.height() <= 0)
            return;
        // Top corners rounded (radius 3), bottom square.
        QPainterPath chemin;
        // Held to the column's height, so that the curve of a column 2 pixels high does not start
        // below its foot.
        const double rayon = std::min(3.0, r.height());
        chemin.moveTo(r.bottomLeft());
        chemin.lineTo(r.left(), r.top() + rayon);
        chemin.quadTo(r.topLeft(), QPointF(r.left() + rayon, r.top()));
        chemin.lineTo(r.right() - rayon, r.top());
        chemin.quadTo(r.topRight(), QPointF(r.right(), r.top() + rayon));
        chemin.lineTo(r.bottomRight());
        chemin.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(chemin);
    }

    QStringList m_mois;
    graphiques::Hauteurs m_hauteurs;
};

QWidget *carre(const QColor &c, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedSize(10, 10);
    // A plain widget paints no background of its own without this; the colour comes from the
    // palette's Window role.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    return w;
}

} // namespace

ColonnesMois::ColonnesMois(
    QStringList mois, QList<double> serieA, QList<double> serieB, QString legendeA, QString legendeB, QWidget *parent)
    : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *defilement = new QScrollArea(this);
    defilement->setFrameShape(QFrame::NoFrame);
    // The chart's 112 pixels plus 16 of room for the horizontal scroll bar.
    defilement->setFixedHeight(112 + 16);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the chart widen with the strip, which is what spreads the months; its minimum size
    // still holds and brings the scrolling.
    defilement->setWidgetResizable(true);
    defilement->setWidget(new ColonnesPaires(std::move(mois), std::move(serieA), std::move(serieB), defilement));
    defilement->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    v->addWidget(defilement);
    auto *legende = new QHBoxLayout;
    // The gaps between squares and names come from the spaces written in the labels.
    legende->setSpacing(0);
    const auto texte = [this](const QString &t) {
        auto *l = new QLabel(t, this);
        l->setFont(ui::police(0.79));
        return l;
    };
    legende->addWidget(carre(theme::em(), this));
    legende->addWidget(texte(QStringLiteral(" ") + legendeA + QStringLiteral("   ")));
    legende->addWidget(carre(theme::dore(), this));
    legende->addWidget(texte(QStringLiteral(" ") + legendeB));
    legende->addStretch(1);
    v->addLayout(legende);
}
